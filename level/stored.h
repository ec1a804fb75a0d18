// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic every rule shares: positions are single precision, sums are formed in double
// and stored back.

#include <cmath>

namespace dovavu {

inline float stored(double v) {
    float single = static_cast<float>(v);
#if defined(__GNUC__)
    // GCC's C++ may go on with the unrounded double where the stored single is read back (it
    // keeps excess precision as it likes), and a later step would then see a position the line
    // never held. Hidden from the optimiser, every read starts from the single that was stored.
    // Where floats are computed in SSE or NEON registers a register is enough: it holds the
    // single exactly, without a trip through memory on every step.
#if defined(__SSE_MATH__)
    __asm__("" : "+x"(single));
#elif defined(__aarch64__)
    __asm__("" : "+w"(single));
#else
    __asm__("" : "+m"(single));
#endif
#endif
    return single;
}

// Rounds to the nearest integer, a half going to the even neighbour: how a random draw becomes
// a whole number.
inline long roundHalfEven(double v) {
    return std::lrint(v);
}

}  // namespace dovavu
