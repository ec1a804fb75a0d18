// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace artgen {

// The help picture: a keyboard from above, with the game's keys pointed out
// in red pen. 640 x 480; the game shows it a little smaller.
QImage drawControls(int scale = 1);

}  // namespace artgen
