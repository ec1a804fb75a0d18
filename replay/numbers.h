// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

// The script's and the trace's real numbers, written and read the same by every build of the
// game: in their shortest form that reads back to the same value, laid out as std::to_chars lays
// it out (fixed or scientific, whichever is shorter, fixed on a tie). Where the standard library
// converts reals itself (std::to_chars, std::from_chars) that is used, as it is fast; where it
// does not (the browser's build), the portable conversion below gives the same bytes.
namespace dovavu {

// Room any real takes in its shortest form, sign and exponent included.
inline constexpr int kRealRoom = 32;

// Writes v at p (at least kRealRoom chars of room) and returns the end of what it wrote.
char* writeReal(char* p, double v);
char* writeReal(char* p, float v);

// The finite decimal number that is the whole text (an optional '-', digits with an optional
// point, an optional exponent), or nothing.
std::optional<double> readReal(std::string_view text);

// The portable conversions, built everywhere so that the desktop's tests compare them with the
// standard library's. They read and write with the C locale's point, as the browser's build has.
namespace portable {
char* writeReal(char* p, double v);
char* writeReal(char* p, float v);
std::optional<double> readReal(std::string_view text);
}  // namespace portable

}  // namespace dovavu
