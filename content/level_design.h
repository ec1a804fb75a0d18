// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The designed content of the six levels: where every object starts, and the few constants in
// which the levels' handlers differ. One engine reads these tables; no level has code of its own.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "content/units.h"

namespace dovavu {

// The levels are numbered 1 to kLevelCount.
inline constexpr int kLevelCount = 6;
inline constexpr int kEnemyCount = 4;

// The outer height of a level window maximised on a 1024 x 768 screen, frame included: what the
// simulator and the tests take for the fall check when no real window is at hand.
inline constexpr double kDefaultOuterHeightTwips = 11520;

struct Rect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const Rect&) const = default;
};

// (x1, y1) is the sword's tip, (x2, y2) its grip.
struct Line {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    bool operator==(const Line&) const = default;
};

// The platforms by design name; the enum's order is the storage order, not the test order.
enum class Platform : std::uint8_t {
    Shape1,
    Shape2,
    Shape3,
    Shape4,
    Shape5,
    Shape6,
    Shape8,
    shape7
};
inline constexpr int kPlatformCount = 8;

// What landing on shape7 does.
enum class Shape7Rule : std::uint8_t {
    Carry,      // land, then apply the moves: the platform carries the hero along
    SendToTop,  // never land: put the hero back at the top edge of the window, still airborne
};

struct Shape7Move {
    enum class Who : std::uint8_t { Platform, Hero };
    enum class Axis : std::uint8_t { Left, Top };
    Who who;
    Axis axis;
    float amount;
};

// The fall check compares the hero's Top with the window's outer frame.
enum class FallLimit : std::uint8_t { OuterHeight, OuterTopPlusHeight };

struct LevelDesign {
    int number;               // 1 to kLevelCount
    std::string_view window;  // design name of the level's window, "Form2" to "Form7"
    Rect clientRect;          // designed client rectangle before the window is maximised

    Rect image1;
    Line sword;
    Rect key;
    std::array<Rect, kEnemyCount> blib;
    std::array<Rect, kPlatformCount> platforms;  // indexed by Platform

    bool blib1Stretched;      // Blib(1) keeps its designed size and stretches its pictures
    bool loadReleasesArrows;  // the load handler also clears rightHeld and leftHeld

    Shape7Rule shape7Rule;
    std::span<const Shape7Move> shape7Moves;  // after a landing, in order; none for SendToTop

    float enemyStep;     // how far an enemy walks per step
    int enemyJumpStart;  // start speed of the enemies' shared jump
    int landingProbe;    // the enemy whose fall past its home platform's top ends a jump

    FallLimit fallLimit;
    std::string_view victoryText;
    int nextLevel;  // the level a victory opens; 0 after the last level: the game is won

    const Rect& platform(Platform p) const { return platforms[static_cast<int>(p)]; }
};

// Level n. The one place a level number is checked: throws std::out_of_range naming a number
// outside 1 to kLevelCount.
const LevelDesign& levelDesign(int n);

}  // namespace dovavu
