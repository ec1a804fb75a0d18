// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scene_painter.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <optional>

#include "content/units.h"
#include "level/sword.h"

namespace dovavu {
namespace {

// The engine lets positions grow without bound (a hero that falls forever); anything this far
// out is off every screen, and the painter must never see such numbers.
constexpr double kFarTwips = 1e6;

bool near(double twips) {
    return std::isfinite(twips) && std::abs(twips) <= kFarTwips;
}

// A box in whole logical pixels, or nothing when it lies far outside the window.
std::optional<QRect> pixelRect(const Rect& r) {
    if (!near(r.left) || !near(r.top) || !near(r.width) || !near(r.height)) {
        return std::nullopt;
    }
    const int left = pixelsFromTwips(r.left);
    const int top = pixelsFromTwips(r.top);
    return QRect(left, top, pixelsFromTwips(static_cast<double>(r.left) + r.width) - left,
                 pixelsFromTwips(static_cast<double>(r.top) + r.height) - top);
}

// Pictures are opaque: their white ground covers what lies beneath. One that is not stretched
// is drawn at its own size.
void drawImage(QPainter& painter, const Image& image, const PictureLookup& lookup) {
    const QImage* picture = lookup(image.picture);
    const std::optional<QRect> box = pixelRect(image.box);
    if (picture == nullptr || picture->isNull() || !box) {
        return;
    }
    if (image.stretch) {
        painter.drawImage(*box, *picture);
    } else {
        painter.drawImage(box->topLeft(), *picture);
    }
}

// A solid platform: black to its edges.
void drawPlatform(QPainter& painter, const Rect& r) {
    const std::optional<QRect> box = pixelRect(r);
    if (box && !box->isEmpty()) {
        painter.fillRect(*box, Qt::black);
    }
}

// The special platform: hatched over a see-through ground, with a dashed outline. Its hatch is
// the classic desktop "downward diagonal", whose lines rise from bottom left to top right: Qt's
// BDiagPattern.
void drawShape7(QPainter& painter, const Rect& r) {
    const std::optional<QRect> box = pixelRect(r);
    if (!box || box->isEmpty()) {
        return;
    }
    painter.fillRect(*box, QBrush(Qt::black, Qt::BDiagPattern));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box->adjusted(0, 0, -1, -1));
}

void drawSword(QPainter& painter, const Line& sword) {
    if (!near(sword.x1) || !near(sword.y1) || !near(sword.x2) || !near(sword.y2)) {
        return;
    }
    constexpr double kScale = kTwipsPerPixel;
    painter.setPen(
        QPen(Qt::black, kSwordThicknessPixels, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(sword.x1 / kScale, sword.y1 / kScale),
                     QPointF(sword.x2 / kScale, sword.y2 / kScale));
}

QImage loadBuiltIn(const char* path) {
    QImage picture(QString::fromLatin1(path));
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

namespace {

void addBox(QRegion& area, const Rect& r) {
    if (const std::optional<QRect> box = pixelRect(r)) {
        area += *box;
    }
}

// The thick line with its round caps.
void addSword(QRegion& area, const Line& sword) {
    if (!near(sword.x1) || !near(sword.y1) || !near(sword.x2) || !near(sword.y2)) {
        return;
    }
    constexpr int kReach = 4;  // half the line's width, and a pixel for rounding
    const QRect ends = QRect(QPoint(pixelsFromTwips(sword.x1), pixelsFromTwips(sword.y1)),
                             QPoint(pixelsFromTwips(sword.x2), pixelsFromTwips(sword.y2)))
                           .normalized();
    area += ends.adjusted(-kReach, -kReach, kReach, kReach);
}

void addImage(QRegion& area, const Image& before, const Image& after) {
    if (!(before == after)) {
        addBox(area, before.box);
        addBox(area, after.box);
    }
}

}  // namespace

QRegion changedArea(const Scene& before, const Scene& after) {
    QRegion area;
    addImage(area, before.image1, after.image1);
    addImage(area, before.key, after.key);
    for (std::size_t i = 0; i < before.blib.size(); ++i) {
        addImage(area, before.blib[i], after.blib[i]);
    }
    for (std::size_t i = 0; i < before.platforms.size(); ++i) {
        if (!(before.platforms[i] == after.platforms[i])) {
            addBox(area, before.platforms[i]);
            addBox(area, after.platforms[i]);
        }
    }
    if (!(before.sword == after.sword)) {
        addSword(area, before.sword);
        addSword(area, after.sword);
    }
    return area;
}

const QImage* builtInPicture(BuiltIn which) {
    static const QImage hero = loadBuiltIn(":/pictures/hero.png");
    static const QImage blib = loadBuiltIn(":/pictures/blib.png");
    static const QImage key = loadBuiltIn(":/pictures/key.png");
    switch (which) {
        case BuiltIn::Hero:
            return &hero;
        case BuiltIn::Blib:
            return &blib;
        case BuiltIn::Key:
            return &key;
        case BuiltIn::None:
            break;
    }
    return nullptr;
}

void paintScene(QPainter& painter, QSize size, const Scene& scene, const PictureLookup& picture) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    for (const DrawnObject& object : kDrawingOrder) {
        const auto i = static_cast<std::size_t>(object.index);
        switch (object.kind) {
            case DrawnObject::Kind::Blib:
                drawImage(painter, scene.blib[i], picture);
                break;
            case DrawnObject::Kind::Platform:
                if (static_cast<Platform>(object.index) == Platform::shape7) {
                    drawShape7(painter, scene.platforms[i]);
                } else {
                    drawPlatform(painter, scene.platforms[i]);
                }
                break;
            case DrawnObject::Kind::Key:
                drawImage(painter, scene.key, picture);
                break;
            case DrawnObject::Kind::Hero:
                drawImage(painter, scene.image1, picture);
                break;
            case DrawnObject::Kind::Sword:
                drawSword(painter, scene.sword);
                break;
        }
    }
}

}  // namespace dovavu
