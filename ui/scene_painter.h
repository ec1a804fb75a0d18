// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Draws an open level's scene the way its window shows it, from the scene's look
// (level/scene_look.h): the objects bottom to top in the level's fixed drawing order.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <array>
#include <functional>
#include <string_view>

#include "level/scene.h"
#include "level/scene_look.h"

class QPainter;

namespace dovavu {

// The picture an image shows, or null when there is none to draw. The same type gives a
// picture's high-density companion (twice its size), or null where it has none.
using PictureLookup = std::function<const QImage*(const Picture&)>;

// A scene's look with the pictures it draws, each found once: what one refresh paints.
struct ScenePaint {
    SceneLook look;
    // For each object of the drawing order that is an image: its picture, and its companion
    // where one was asked for and is exactly twice its size; null otherwise.
    std::array<QImage, kDrawingOrder.size()> pictures;
    std::array<QImage, kDrawingOrder.size()> dense;
    bool withDense = false;  // the companions were asked for
};

// The scene's look, its images' pictures found through picture and, where given, their
// companions through dense.
ScenePaint scenePaint(const Scene& scene, const PictureLookup& picture,
                      const PictureLookup& dense = {});

// Paints the scene over a white ground of the given size (logical pixels). Each picture fills its
// own box whatever the device's pixel ratio: above 1, from its companion where there is one,
// otherwise from the picture itself, blown up without smoothing.
void paintScene(QPainter& painter, QSize size, const ScenePaint& paint);

// Paints the area again, one of its rectangles at a time: a white ground and only the objects
// that touch the rectangle, in the drawing order, clipped to it. A clip of one rectangle keeps
// the painter on its fast path; a clip of many rectangles would cost every picture tenfold.
void paintSceneArea(QPainter& painter, const QRegion& area, const ScenePaint& paint);

// The rectangles (logical pixels) to paint again when the scene's look goes from before to
// after: where every object that changed was and is now. Overlapping ones are merged.
QList<QRect> changedArea(const SceneLook& before, const SceneLook& after);

// A picture compiled into the game (content/picture_names.h), or its "@2x" companion, read as
// the PNG it is: without a format to go by, Qt would load every image plugin installed to ask
// whether it knows the file, which holds up the start. A null image when it cannot be read.
QImage builtInImage(std::string_view name, bool dense = false);

// The built-in design pictures of the level windows; null for BuiltIn::None.
const QImage* builtInPicture(BuiltIn which);
// Their high-density companions, twice their size; null for BuiltIn::None.
const QImage* builtInDensePicture(BuiltIn which);

}  // namespace dovavu
