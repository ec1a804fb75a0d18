// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Twips and pixels. Every position and size of the game is in twips (1/1440 inch); a window
// shows them in pixels, 15 twips to a pixel at 96 dpi.

#include <cmath>

namespace dovavu {

inline constexpr int kTwipsPerPixel = 15;

// The whole pixel nearest to a length or position in twips, a half rounded away from zero. The
// one rounding used wherever twips become pixels: window geometry, painting and tests alike.
inline int pixelsFromTwips(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

// The twips of a whole number of pixels, exact.
constexpr double twipsFromPixels(double pixels) {
    return pixels * kTwipsPerPixel;
}

}  // namespace dovavu
