// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Draws an open level's scene the way its window shows it: twips to logical pixels at 15 to one,
// the objects bottom to top in the level's fixed drawing order.

#include <QImage>
#include <QRegion>
#include <functional>

#include "content/level_design.h"
#include "level/scene.h"

class QPainter;

namespace dovavu {

// The picture an image shows, or null when there is none to draw.
using PictureLookup = std::function<const QImage*(const Picture&)>;

// Paints the scene over a white ground of the given size (logical pixels).
void paintScene(QPainter& painter, QSize size, const Scene& scene, const PictureLookup& picture);

// The part of the window (logical pixels) that must be painted again when the scene goes from
// before to after: where every object that moved or changed its picture was and is now.
QRegion changedArea(const Scene& before, const Scene& after);

// The built-in design pictures of the level windows; null for BuiltIn::None.
const QImage* builtInPicture(BuiltIn which);

}  // namespace dovavu
