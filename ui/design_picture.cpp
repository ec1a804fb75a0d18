// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/design_picture.h"

#include <QPainter>

#include "ui/scene_painter.h"

namespace dovavu {

// Paints a built-in picture stretched over the whole widget, keeping the scaled image between
// paints. setPicture() drops both cached images, and paintEvent() rebuilds them when needed. The
// widget is declared opaque, so paintEvent() must cover all of it, even without a picture.
DesignPicture::DesignPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DesignPicture::setPicture(std::string_view name) {
    picture_ = builtInImage(name);
    // Only a view is kept and source() reads it later, so the characters must outlive their use
    // here.
    name_ = name;
    dense_.reset();
    shown_ = QImage();
    update();
}

const QImage& DesignPicture::source(qreal devicePixelRatio) {
    if (devicePixelRatio <= 1) {
        return picture_;
    }
    if (!dense_) {
        dense_ = builtInImage(name_, true);
    }
    return dense_->size() == picture_.size() * 2 ? *dense_ : picture_;
}

void DesignPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    // A box of 100 by 50 at ratio 1.5 needs 150 by 75 pixels.
    if (shown_.size() != device || shown_.devicePixelRatio() != ratio) {
        const QImage& from = source(ratio);
        shown_ = from.size() == device
                     ? from
                     : from.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown_.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF(0, 0), shown_);
}

}  // namespace dovavu
