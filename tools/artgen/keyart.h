// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace artgen {

// The key that opens the level's exit: 66 x 41 on white, ring to the right.
QImage drawKey(int scale = 1);

}  // namespace artgen
