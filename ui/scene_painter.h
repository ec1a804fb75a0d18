// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Draws an open level's scene the way its window shows it: twips to logical pixels at 15 to one,
// the objects bottom to top in the level's fixed drawing order.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <functional>

#include "content/level_design.h"
#include "level/scene.h"

class QPainter;

namespace dovavu {

// The picture an image shows, or null when there is none to draw. The same type gives a
// picture's high-density companion (twice its size), or null where it has none.
using PictureLookup = std::function<const QImage*(const Picture&)>;

// One object of the scene as the window draws it: Blib(index), the platform stored at index,
// or the key, the hero or the sword (index 0).
struct DrawnObject {
    enum class Kind : std::uint8_t { Blib, Platform, Key, Hero, Sword };
    Kind kind;
    int index;
};

namespace drawn {
constexpr DrawnObject blib(int i) {
    return {DrawnObject::Kind::Blib, i};
}
constexpr DrawnObject platform(Platform p) {
    return {DrawnObject::Kind::Platform, static_cast<int>(p)};
}
}  // namespace drawn

// Everything a level window draws, bottom to top, the same in every level: Blib(0) lies under
// the platforms, shape7 under Shape8, and the other three enemies over the hero and the sword.
inline constexpr std::array<DrawnObject, kEnemyCount + kPlatformCount + 3> kDrawingOrder = {{
    drawn::blib(0),
    drawn::platform(Platform::Shape1),
    drawn::platform(Platform::Shape2),
    drawn::platform(Platform::Shape3),
    drawn::platform(Platform::Shape4),
    drawn::platform(Platform::Shape5),
    drawn::platform(Platform::Shape6),
    drawn::platform(Platform::shape7),
    drawn::platform(Platform::Shape8),
    {DrawnObject::Kind::Key, 0},
    {DrawnObject::Kind::Hero, 0},
    {DrawnObject::Kind::Sword, 0},
    drawn::blib(1),
    drawn::blib(3),
    drawn::blib(2),
}};

// How one object of the drawing order shows: the box of every pixel it may touch (empty when it
// draws nothing) and what else decides those pixels. Two equal looks paint the same pixels.
struct ObjectLook {
    QRect bounds;
    qint64 picture = 0;  // the cache key of the picture drawn; 0 for none
    Line line;           // the sword's exact ends: its pixels follow them, not a rounded box
    bool operator==(const ObjectLook&) const = default;
};
using SceneLook = std::array<ObjectLook, kDrawingOrder.size()>;

// Every object's look, in the drawing order.
SceneLook sceneLook(const Scene& scene, const PictureLookup& picture);

// Paints the scene over a white ground of the given size (logical pixels). Each picture fills its
// own box whatever the device's pixel ratio: above 1, from its companion in dense where that is
// exactly twice its size, otherwise from the picture itself, blown up without smoothing.
void paintScene(QPainter& painter, QSize size, const Scene& scene, const PictureLookup& picture,
                const PictureLookup& dense = {});

// Paints the area again, one of its rectangles at a time: a white ground and only the objects
// that touch the rectangle, in the drawing order, clipped to it. A clip of one rectangle keeps
// the painter on its fast path; a clip of many rectangles would cost every picture tenfold.
void paintSceneArea(QPainter& painter, const QRegion& area, const Scene& scene,
                    const PictureLookup& picture, const PictureLookup& dense = {});

// The rectangles (logical pixels) to paint again when the scene's look goes from before to
// after: where every object that changed was and is now. Overlapping ones are merged.
QList<QRect> changedArea(const SceneLook& before, const SceneLook& after);

// A picture compiled into the game, read as the PNG it is: without a format to go by, Qt would
// load every image plugin installed to ask whether it knows the file, which holds up the start.
// A null image when it cannot be read.
QImage builtInImage(const QString& path);

// The built-in design pictures of the level windows; null for BuiltIn::None.
const QImage* builtInPicture(BuiltIn which);
// Their high-density companions, twice their size; null for BuiltIn::None.
const QImage* builtInDensePicture(BuiltIn which);

// Whether a painter draws onto more device pixels than logical ones.
bool highDensity(const QPainter& painter);

// A companion that can stand in for the picture: exactly twice its size.
bool pairs(const QImage* dense, const QImage& picture);

}  // namespace dovavu
