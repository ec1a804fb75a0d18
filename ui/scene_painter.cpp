// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scene_painter.h"

#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <optional>

#include "content/units.h"

namespace dovavu {
namespace {

// The engine lets positions grow without bound (a hero that falls forever); anything this far
// out is off every screen, and the painter must never see such numbers.
constexpr double kFarTwips = 1e6;

// How thick the sword's line is drawn, in pixels.
constexpr int kSwordThicknessPixels = 5;

bool near(double twips) {
    return std::isfinite(twips) && std::abs(twips) <= kFarTwips;
}

bool near(const Line& line) {
    return near(line.x1) && near(line.y1) && near(line.x2) && near(line.y2);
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
// is drawn at its own size. On a high-density device its companion fills the same box.
void drawImage(QPainter& painter, const Image& image, const PictureLookup& lookup,
               const PictureLookup& dense) {
    const QImage* picture = lookup(image.picture);
    const std::optional<QRect> box = pixelRect(image.box);
    if (picture == nullptr || picture->isNull() || !box) {
        return;
    }
    const QRect target = image.stretch ? *box : QRect(box->topLeft(), picture->size());
    if (dense && highDensity(painter)) {
        if (const QImage* companion = dense(image.picture); pairs(companion, *picture)) {
            painter.drawImage(target, *companion);
            return;
        }
    }
    if (image.stretch) {
        painter.drawImage(*box, *picture);
    } else {
        painter.drawImage(box->topLeft(), *picture);
    }
}

ObjectLook imageLook(const Image& image, const PictureLookup& lookup) {
    const QImage* picture = lookup(image.picture);
    const std::optional<QRect> box = pixelRect(image.box);
    if (picture == nullptr || picture->isNull() || !box) {
        return {};
    }
    return {.bounds = image.stretch ? box->normalized() : QRect(box->topLeft(), picture->size()),
            .picture = picture->cacheKey(),
            .line = {}};
}

// A solid platform: a black fill. Its one-pixel black outline is drawn on black and shows nothing.
void drawPlatform(QPainter& painter, const Rect& r) {
    const std::optional<QRect> box = pixelRect(r);
    if (!box || box->isEmpty()) {
        return;
    }
    painter.fillRect(*box, Qt::black);
}

// Both kinds of platform, the solid ones and shape7, draw only inside their box.
ObjectLook platformLook(const Rect& r) {
    const std::optional<QRect> box = pixelRect(r);
    if (!box || box->isEmpty()) {
        return {};
    }
    return {.bounds = *box, .picture = 0, .line = {}};
}

// The special platform: hatched over a see-through ground, with a dashed outline. Its hatch is
// the classic desktop "downward diagonal", whose lines rise from bottom left to top right: Qt's
// BDiagPattern. The hatch keeps to the window's grid, so a part painted alone matches the whole.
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
    if (!near(sword)) {
        return;
    }
    constexpr double kScale = kTwipsPerPixel;
    painter.setPen(
        QPen(Qt::black, kSwordThicknessPixels, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(sword.x1 / kScale, sword.y1 / kScale),
                     QPointF(sword.x2 / kScale, sword.y2 / kScale));
}

// The thick line with its round caps: its ends, with half its thickness and a pixel and a half
// for antialiasing and rounding around them.
ObjectLook swordLook(const Line& sword) {
    if (!near(sword)) {
        return {};
    }
    constexpr double kScale = kTwipsPerPixel;
    constexpr double kReach = kSwordThicknessPixels / 2.0 + 1.5;
    const QRectF ends = QRectF(QPointF(sword.x1 / kScale, sword.y1 / kScale),
                               QPointF(sword.x2 / kScale, sword.y2 / kScale))
                            .normalized();
    return {.bounds = ends.adjusted(-kReach, -kReach, kReach, kReach).toAlignedRect(),
            .picture = 0,
            .line = sword};
}

QImage loadBuiltIn(const QString& path) {
    const QImage picture = builtInImage(path);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

// The image an object of the drawing order is, or null when it is none.
const Image* imageOf(DrawnObject object, const Scene& scene) {
    switch (object.kind) {
        case DrawnObject::Kind::Blib:
            return &scene.blib[static_cast<std::size_t>(object.index)];
        case DrawnObject::Kind::Key:
            return &scene.key;
        case DrawnObject::Kind::Hero:
            return &scene.image1;
        case DrawnObject::Kind::Platform:
        case DrawnObject::Kind::Sword:
            break;
    }
    return nullptr;
}

ObjectLook objectLook(DrawnObject object, const Scene& scene, const PictureLookup& picture) {
    if (const Image* image = imageOf(object, scene)) {
        return imageLook(*image, picture);
    }
    if (object.kind == DrawnObject::Kind::Platform) {
        return platformLook(scene.platforms[static_cast<std::size_t>(object.index)]);
    }
    return swordLook(scene.sword);
}

void drawObject(QPainter& painter, DrawnObject object, const Scene& scene,
                const PictureLookup& picture, const PictureLookup& dense) {
    if (const Image* image = imageOf(object, scene)) {
        drawImage(painter, *image, picture, dense);
    } else if (object.kind == DrawnObject::Kind::Platform) {
        const Rect& box = scene.platforms[static_cast<std::size_t>(object.index)];
        if (static_cast<Platform>(object.index) == Platform::shape7) {
            drawShape7(painter, box);
        } else {
            drawPlatform(painter, box);
        }
    } else {
        drawSword(painter, scene.sword);
    }
}

// Adds a box to the area, merged with every box it overlaps: the objects that moved together
// (the hero and the sword in its hand) become one rectangle to paint.
void addBox(QList<QRect>& area, QRect box) {
    if (box.isEmpty()) {
        return;
    }
    for (qsizetype i = 0; i < area.size();) {
        if (area[i].intersects(box)) {
            box |= area[i];
            area.removeAt(i);
            i = 0;  // the bigger box may now meet one already passed
        } else {
            ++i;
        }
    }
    area.push_back(box);
}

}  // namespace

SceneLook sceneLook(const Scene& scene, const PictureLookup& picture) {
    SceneLook look;
    for (std::size_t i = 0; i < kDrawingOrder.size(); ++i) {
        look[i] = objectLook(kDrawingOrder[i], scene, picture);
    }
    return look;
}

QList<QRect> changedArea(const SceneLook& before, const SceneLook& after) {
    QList<QRect> area;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!(before[i] == after[i])) {
            addBox(area, before[i].bounds);
            addBox(area, after[i].bounds);
        }
    }
    return area;
}

bool highDensity(const QPainter& painter) {
    return painter.device() != nullptr && painter.device()->devicePixelRatioF() > 1.0;
}

bool pairs(const QImage* dense, const QImage& picture) {
    return dense != nullptr && !dense->isNull() && dense->size() == picture.size() * 2;
}

QImage builtInImage(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {

// A design picture of the level windows, at 1x or as its 2x companion; each is decoded once,
// when a level window first needs one.
const QImage* designPicture(BuiltIn which, bool dense) {
    // In the order of BuiltIn after None.
    static const auto pictures = [] {
        std::array<std::array<QImage, 2>, 3> all;
        const std::array<const char*, 3> names = {"hero", "blib", "key"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString stem = QStringLiteral(":/pictures/%1").arg(QLatin1String(names[i]));
            all[i][0] = loadBuiltIn(stem + QStringLiteral(".png"));
            all[i][1] = loadBuiltIn(stem + QStringLiteral("@2x.png"));
        }
        return all;
    }();
    static_assert(static_cast<int>(BuiltIn::Blib) == static_cast<int>(BuiltIn::Hero) + 1 &&
                  static_cast<int>(BuiltIn::Key) == static_cast<int>(BuiltIn::Hero) + 2);
    if (which == BuiltIn::None) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(which) - static_cast<std::size_t>(BuiltIn::Hero);
    return &pictures.at(i)[dense ? 1 : 0];
}

}  // namespace

const QImage* builtInPicture(BuiltIn which) {
    return designPicture(which, false);
}

const QImage* builtInDensePicture(BuiltIn which) {
    return designPicture(which, true);
}

void paintScene(QPainter& painter, QSize size, const Scene& scene, const PictureLookup& picture,
                const PictureLookup& dense) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    for (const DrawnObject object : kDrawingOrder) {
        drawObject(painter, object, scene, picture, dense);
    }
}

void paintSceneArea(QPainter& painter, const QRegion& area, const Scene& scene,
                    const PictureLookup& picture, const PictureLookup& dense) {
    const SceneLook look = sceneLook(scene, picture);
    for (const QRect& part : area) {
        painter.setClipRect(part);
        painter.fillRect(part, Qt::white);
        for (std::size_t i = 0; i < kDrawingOrder.size(); ++i) {
            if (look[i].bounds.intersects(part)) {
                drawObject(painter, kDrawingOrder[i], scene, picture, dense);
            }
        }
    }
    painter.setClipping(false);
}

}  // namespace dovavu
