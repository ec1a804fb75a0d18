// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace artgen {

// The enemy, 66 x 41 on white, alive or dead.
QImage drawBlib(bool dead, int scale = 1);

// The game's icon: the live blib's face, size x size on a clear ground.
QImage drawIcon(int size);

// The enemies' lord, 262 x 269 on the title window's grey.
QImage drawVillain(int scale = 1);

}  // namespace artgen
