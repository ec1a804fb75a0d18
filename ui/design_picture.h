// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One of the title window's design pictures, filling its box at the screen's own pixel density:
// on a screen with more device pixels than logical ones it is drawn from its companion twice its
// size, where there is one, and scaled smoothly to the device's pixels either way.

#include <QImage>
#include <QWidget>
#include <optional>
#include <string_view>

namespace dovavu {

class DesignPicture : public QWidget {
    Q_OBJECT
  public:
    explicit DesignPicture(QWidget* parent);
    // The built-in picture of that name (content/picture_names.h), with its companion.
    void setPicture(std::string_view name);
    // The 1x picture; null until one is set.
    const QImage& picture() const { return picture_; }
    // What the box is drawn from at the given pixel ratio: the companion above 1 where it is
    // exactly twice the picture's size, otherwise the picture.
    const QImage& source(qreal devicePixelRatio);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    std::string_view name_;
    std::optional<QImage> dense_;  // decoded only when a high-density screen first needs it
    QImage shown_;                 // the source at the device's pixel size, kept for the next paint
};

}  // namespace dovavu
