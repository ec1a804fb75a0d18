// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scene_painter.h"

#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <variant>

#include "content/picture_names.h"

namespace dovavu {
namespace {

QRect rect(const PixelBox& box) {
    return {box.left, box.top, box.width, box.height};
}

// Whether a painter draws onto more device pixels than logical ones.
bool highDensity(const QPainter& painter) {
    return painter.device() != nullptr && painter.device()->devicePixelRatioF() > 1.0;
}

// One that is not stretched is drawn at its own size. On a high-density device its companion
// fills the same box.
void draw(QPainter& painter, const ImageLook& look, const QImage& picture, const QImage& dense) {
    if (look.picture == 0) {
        return;
    }
    const QRect target = rect(look.box);
    if (!dense.isNull() && highDensity(painter)) {
        painter.drawImage(target, dense);
    } else if (look.stretched) {
        painter.drawImage(target, picture);
    } else {
        painter.drawImage(target.topLeft(), picture);
    }
}

// A solid platform's one-pixel black outline is drawn on black and shows nothing. The special
// one's hatch is the classic desktop "downward diagonal", whose lines rise from bottom left to
// top right: Qt's BDiagPattern. The hatch keeps to the window's grid, so a part painted alone
// matches the whole.
void draw(QPainter& painter, const PlatformLook& look) {
    if (look.box.empty()) {
        return;
    }
    const QRect box = rect(look.box);
    if (!look.hatched) {
        painter.fillRect(box, Qt::black);
        return;
    }
    painter.fillRect(box, QBrush(Qt::black, Qt::BDiagPattern));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

void draw(QPainter& painter, const SwordLook& look) {
    if (look.bounds.empty()) {
        return;
    }
    painter.setPen(
        QPen(Qt::black, kSwordThicknessPixels, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(look.x1, look.y1), QPointF(look.x2, look.y2));
}

void drawObject(QPainter& painter, const ScenePaint& paint, std::size_t i) {
    const ObjectLook& look = paint.look[i];
    if (const auto* image = std::get_if<ImageLook>(&look)) {
        draw(painter, *image, paint.pictures[i], paint.dense[i]);
    } else if (const auto* platform = std::get_if<PlatformLook>(&look)) {
        draw(painter, *platform);
    } else {
        draw(painter, std::get<SwordLook>(look));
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

QImage loadBuiltIn(std::string_view name, bool dense) {
    const QImage picture = builtInImage(name, dense);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

// A design picture of the level windows, at 1x or as its 2x companion; each is decoded once,
// when a level window first needs one.
const QImage* designPicture(BuiltIn which, bool dense) {
    // In the order of BuiltIn after None.
    static const auto pictures = [] {
        std::array<std::array<QImage, 2>, 3> all;
        const std::array<std::string_view, 3> names = {kHeroDesign, kEnemyDesign, kKeyDesign};
        for (std::size_t i = 0; i < names.size(); ++i) {
            all[i][0] = loadBuiltIn(names[i], false);
            all[i][1] = loadBuiltIn(names[i], true);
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

ScenePaint scenePaint(const Scene& scene, const PictureLookup& picture,
                      const PictureLookup& dense) {
    ScenePaint paint;
    paint.withDense = static_cast<bool>(dense);
    for (std::size_t i = 0; i < kDrawingOrder.size(); ++i) {
        const Image* image = imageOf(kDrawingOrder[i], scene);
        PictureShown shown;
        if (image != nullptr) {
            if (const QImage* found = picture(image->picture); found != nullptr) {
                paint.pictures[i] = *found;
                shown = {.width = found->width(),
                         .height = found->height(),
                         .id = found->isNull() ? 0 : found->cacheKey()};
            }
        }
        paint.look[i] = objectLook(kDrawingOrder[i], scene, shown);
        if (paint.withDense && shown.id != 0) {
            const QImage* companion = dense(image->picture);
            if (companion != nullptr && !companion->isNull() &&
                companion->size() == paint.pictures[i].size() * 2) {
                paint.dense[i] = *companion;
            }
        }
    }
    return paint;
}

QList<QRect> changedArea(const SceneLook& before, const SceneLook& after) {
    QList<QRect> area;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!(before[i] == after[i])) {
            addBox(area, rect(bounds(before[i])));
            addBox(area, rect(bounds(after[i])));
        }
    }
    return area;
}

QImage builtInImage(std::string_view name, bool dense) {
    QString path = QStringLiteral(":/pictures/") +
                   QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    if (dense) {
        path.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
    }
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

const QImage* builtInPicture(BuiltIn which) {
    return designPicture(which, false);
}

const QImage* builtInDensePicture(BuiltIn which) {
    return designPicture(which, true);
}

void paintScene(QPainter& painter, QSize size, const ScenePaint& paint) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    for (std::size_t i = 0; i < kDrawingOrder.size(); ++i) {
        drawObject(painter, paint, i);
    }
}

void paintSceneArea(QPainter& painter, const QRegion& area, const ScenePaint& paint) {
    for (const QRect& part : area) {
        painter.setClipRect(part);
        painter.fillRect(part, Qt::white);
        for (std::size_t i = 0; i < kDrawingOrder.size(); ++i) {
            if (rect(bounds(paint.look[i])).intersects(part)) {
                drawObject(painter, paint, i);
            }
        }
    }
    painter.setClipping(false);
}

}  // namespace dovavu
