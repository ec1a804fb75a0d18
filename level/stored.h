// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic every rule shares: positions are single precision, sums are formed in double
// and stored back.

#include <cmath>

namespace dovavu {

inline float stored(double v) {
    return static_cast<float>(v);
}

// Rounds to the nearest integer, a half going to the even neighbour: how a random draw becomes
// a whole number.
inline long roundHalfEven(double v) {
    return std::lrint(v);
}

}  // namespace dovavu
