// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPainter>

namespace artgen {

// The enemy, 66 x 41 on white, alive or dead.
QImage drawBlib(bool dead, int scale = 1);

// The game's icon: the live blib's face filling a size x size square from the painter's origin,
// on whatever the painter draws on (a picture, or the scalable icon's SVG).
void paintIcon(QPainter& p, double size);

// The icon as a picture, size x size on a clear ground.
QImage drawIcon(int size);

// The enemies' lord, 262 x 269 on the title window's grey.
QImage drawVillain(int scale = 1);

}  // namespace artgen
