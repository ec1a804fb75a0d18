// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title window, Form1, as designed: its client area and every control's place in twips, as
// the level tables give the level windows'. Every number is a whole number of pixels.

#include <string_view>

#include "content/units.h"

namespace dovavu {

// The captions: the title window's and the message boxes' name, and its three buttons.
inline constexpr std::string_view kTitleCaption = "Dovavu!";
inline constexpr std::string_view kNextCaption = "NEXT >> ";
inline constexpr std::string_view kKillCaption = "KILL BLIBS";
inline constexpr std::string_view kControlsCaption = "Controls------------>>>";

struct TwipsBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TitleLayout {
    int clientWidth;
    int clientHeight;
    TwipsBox label1;        // the story
    TwipsBox image1;        // the villain, at its picture's own size: only the place counts
    TwipsBox command1;      // "NEXT >> "
    TwipsBox command2;      // "KILL BLIBS", over "NEXT >> "
    TwipsBox command3;      // "Controls------------>>>"
    TwipsBox image2;        // the controls picture, right of the client area until it is widened
    int widenedOuterWidth;  // what "Controls------------>>>" sets, frame included
};

inline constexpr TitleLayout kTitleLayout{
    .clientWidth = 5505,
    .clientHeight = 8490,
    .label1 = {600, 360, 4095, 2775},
    .image1 = {120, 3600, 0, 0},
    .command1 = {4080, 3600, 1335, 375},
    .command2 = {4080, 3600, 1335, 375},
    .command3 = {3480, 7800, 1815, 615},
    .image2 = {5760, 480, 7440, 5640},
    .widenedOuterWidth = 13350,
};

namespace title_layout_checks {
constexpr bool wholePixels(int twips) {
    return twips % kTwipsPerPixel == 0;
}
constexpr bool wholePixels(const TwipsBox& b) {
    return wholePixels(b.left) && wholePixels(b.top) && wholePixels(b.width) &&
           wholePixels(b.height);
}
// Whole pixels: no rounding can move a control by a pixel.
static_assert(wholePixels(kTitleLayout.clientWidth) && wholePixels(kTitleLayout.clientHeight) &&
              wholePixels(kTitleLayout.label1) && wholePixels(kTitleLayout.image1) &&
              wholePixels(kTitleLayout.command1) && wholePixels(kTitleLayout.command2) &&
              wholePixels(kTitleLayout.command3) && wholePixels(kTitleLayout.image2) &&
              wholePixels(kTitleLayout.widenedOuterWidth));
}  // namespace title_layout_checks

}  // namespace dovavu
