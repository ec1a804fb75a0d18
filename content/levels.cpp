// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/level_design.h"

#include <stdexcept>
#include <string>

namespace dovavu {
namespace {

using Who = Shape7Move::Who;
using Axis = Shape7Move::Axis;

// Positions and sizes here are in twips, 15 to a pixel, so this is a 1012 x 704 pixel client area.
// Five levels share it; level 4 writes out its own rectangle, with the same size but another
// position.
constexpr Rect kClientRect{90, 1365, 15180, 10560};
// The 66 pixel picture width times 15.
constexpr float kEnemyW = 990;
// The 41 pixel picture height times 15. Added to an enemy's top it gives the bottom edge: level
// 1's blib[1] starts at 6480 and ends at 7095, which is 105 above shape1's top of 7200.
constexpr float kEnemyH = 615;
// The 72 pixel picture width times 15.
constexpr float kHeroW = 1080;
// The 107 pixel picture height times 15. Tops grow downwards, so in level 1 the hero's lower edge
// starts at 5400 + 1605 = 7005.
constexpr float kHeroH = 1605;

// LevelDesign holds only a view of its text, which stays valid because string literals live as
// long as the program.
constexpr std::string_view kVictory = "You have won this battle, but the war is not over!";
// Level 3 alone shows this wording; it differs from kVictory by the one comma, so the two can't be
// merged without changing what that level displays.
constexpr std::string_view kVictoryNoComma = "You have won this battle but the war is not over!";
// Goes with level 6, whose nextLevel of 0 marks the game as won.
constexpr std::string_view kFinalVictory = "Divivar; you have defeated all of my blibz minions!";

// Gives an enemy the common picture size at a designed position. Level 5's blib[1] bypasses it
// with a written-out 1470 x 975 rectangle, which belongs with that level's blib1Stretched flag.
constexpr Rect blibAt(float left, float top) {
    return {left, top, kEnemyW, kEnemyH};
}

// The key's picture is the size of an enemy's.
constexpr Rect keyAt(float left, float top) {
    // Shares the enemy constants, so changing kEnemyW or kEnemyH resizes every key as well.
    return {left, top, kEnemyW, kEnemyH};
}

// The platforms of one level by name, in any row order the reader likes to check.
struct PlatformRows {
    // C++20 wants designated initialisers in declaration order, so the rows of each level follow
    // this order, shape8 before shape7. A row left out would still compile and leave that platform
    // as an empty rectangle at 0, 0.
    Rect shape1, shape2, shape3, shape4, shape5, shape6, shape8, shape7;
};

// In storage order, as indexed by Platform.
constexpr std::array<Rect, kPlatformCount> platforms(const PlatformRows& r) {
    // Must match the Platform enum position by position: shape8 goes to index 6 and shape7 to
    // index 7. All elements have the same type, so a swap would compile and quietly exchange two
    // platforms.
    return {r.shape1, r.shape2, r.shape3, r.shape4, r.shape5, r.shape6, r.shape8, r.shape7};
}

// What a landing on shape7 does in levels 1 to 5, applied in order.
constexpr Shape7Move kDriftLeft[] = {{Who::Platform, Axis::Left, -20},
                                     {Who::Hero, Axis::Left, -20}};
// A negative Top amount moves up. Platform and hero rise by the same 20, so the hero keeps his
// height above it: level 2's shape7 goes from 8400 to 8380 in one pass.
constexpr Shape7Move kRise[] = {{Who::Platform, Axis::Top, -20}, {Who::Hero, Axis::Top, -20}};
// The platform drifts right, but only lifts the hero: the hero slides back along it.
constexpr Shape7Move kRiseDriftingRight[] = {
    {Who::Platform, Axis::Top, -20}, {Who::Platform, Axis::Left, 3}, {Who::Hero, Axis::Top, -20}};
// Both axes move platform and hero alike, so he keeps his place on it. One pass takes level 4's
// shape7 from (7680, 6360) to (7655, 6340).
constexpr Shape7Move kRiseDriftingLeft[] = {{Who::Platform, Axis::Top, -20},
                                            {Who::Platform, Axis::Left, -25},
                                            {Who::Hero, Axis::Left, -25},
                                            {Who::Hero, Axis::Top, -20}};

// Level n sits at index n - 1, so the entries must stay in number order. In each level the sword's
// tip starts 1440 right of and 240 above image1's corner, and its grip 840 right of and 720 below
// it; move image1 and sword together to keep that. landingProbe counts from 0, as an index into
// blib. shape7Moves is a span that owns nothing, so the arrays it names must have static storage.
const std::array<LevelDesign, kLevelCount> kLevels = {{
    {
        .number = 1,
        .window = "Form2",
        .clientRect = kClientRect,
        .image1 = {960, 5400, kHeroW, kHeroH},
        .sword = {2400, 5160, 1800, 6120},
        .key = keyAt(13200, 8040),
        .blib = {blibAt(6360, 8880), blibAt(7560, 6480), blibAt(5760, 1560), blibAt(8160, 1560)},
        .platforms = platforms({
            .shape1 = {7440, 7200, 1335, 495},
            .shape2 = {0, 10200, 3735, 375},
            .shape3 = {2160, 1680, 135, 135},
            .shape4 = {5040, 2280, 6255, 375},
            .shape5 = {5760, 9480, 3015, 375},
            .shape6 = {12840, 8760, 1935, 375},
            .shape8 = {360, 3840, 135, 135},
            .shape7 = {5040, 5880, 1335, 375},
        }),
        .blib1Stretched = false,
        .loadReleasesArrows = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = kDriftLeft,
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 3,
        .fallLimit = FallLimit::OuterHeight,
        .victoryText = kVictory,
        .nextLevel = 2,
    },
    {
        .number = 2,
        .window = "Form3",
        .clientRect = kClientRect,
        .image1 = {3120, 6960, kHeroW, kHeroH},
        .sword = {4560, 6720, 3960, 7680},
        .key = keyAt(960, 3240),
        .blib = {blibAt(13560, 720), blibAt(8640, 8280), blibAt(480, 9240), blibAt(5640, 9120)},
        .platforms = platforms({
            .shape1 = {7680, 9000, 2655, 495},
            .shape2 = {11280, 7560, 135, 135},
            .shape3 = {4320, 4800, 1935, 375},
            .shape4 = {480, 9960, 6255, 375},
            .shape5 = {12480, 1440, 2655, 375},
            .shape6 = {600, 3960, 1935, 375},
            .shape8 = {8160, 3240, 1695, 375},
            .shape7 = {13080, 8400, 1335, 375},
        }),
        .blib1Stretched = false,
        .loadReleasesArrows = false,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = kRise,
        .enemyStep = 16,
        .enemyJumpStart = 35,
        .landingProbe = 0,
        .fallLimit = FallLimit::OuterHeight,
        .victoryText = kVictory,
        .nextLevel = 3,
    },
    {
        .number = 3,
        .window = "Form4",
        .clientRect = kClientRect,
        .image1 = {0, 6360, kHeroW, kHeroH},
        .sword = {1440, 6120, 840, 7080},
        .key = keyAt(14160, 9840),
        .blib = {blibAt(7440, 8040), blibAt(240, 9240), blibAt(3240, 8040), blibAt(5280, 8040)},
        .platforms = platforms({
            .shape1 = {120, 9960, 1335, 495},
            .shape2 = {1680, 9360, 735, 375},
            .shape3 = {11160, 10320, 135, 135},
            .shape4 = {2760, 8760, 4095, 375},
            .shape5 = {6840, 8760, 1815, 375},
            .shape6 = {10680, 10320, 135, 135},
            .shape8 = {10200, 10320, 135, 135},
            .shape7 = {7920, 6360, 1335, 375},
        }),
        .blib1Stretched = false,
        .loadReleasesArrows = false,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = kRiseDriftingRight,
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 0,
        .fallLimit = FallLimit::OuterTopPlusHeight,
        .victoryText = kVictoryNoComma,
        .nextLevel = 4,
    },
    {
        .number = 4,
        .window = "Form5",
        .clientRect = {60, -45, 15180, 10560},
        .image1 = {240, 6360, kHeroW, kHeroH},
        .sword = {1680, 6120, 1080, 7080},
        .key = keyAt(6480, 120),
        .blib = {blibAt(7440, 8040), blibAt(4680, 9360), blibAt(600, 2520), blibAt(2640, 2520)},
        .platforms = platforms({
            .shape1 = {4320, 10080, 1575, 495},
            .shape2 = {1200, 9360, 975, 375},
            .shape3 = {8160, 2160, 135, 135},
            .shape4 = {120, 3240, 4095, 375},
            .shape5 = {6960, 8640, 1815, 375},
            .shape6 = {9600, 4080, 135, 135},
            .shape8 = {6360, 5760, 135, 135},
            .shape7 = {7680, 6360, 1335, 375},
        }),
        .blib1Stretched = false,
        .loadReleasesArrows = false,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = kRiseDriftingLeft,
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 2,
        .fallLimit = FallLimit::OuterTopPlusHeight,
        .victoryText = kVictory,
        .nextLevel = 5,
    },
    {
        .number = 5,
        .window = "Form6",
        .clientRect = kClientRect,
        .image1 = {240, 360, kHeroW, kHeroH},
        .sword = {1680, 120, 1080, 1080},
        .key = keyAt(1080, 3720),
        .blib =
            {blibAt(2280, 2640), {5280, 7920, 1470, 975}, blibAt(720, 6000), blibAt(1800, 6000)},
        .platforms = platforms({
            .shape1 = {3480, 9000, 3495, 735},
            .shape2 = {7200, 1800, 1815, 375},
            .shape3 = {7440, 5760, 2175, 375},
            .shape4 = {600, 6720, 2295, 375},
            .shape5 = {0, 3360, 3255, 375},
            .shape6 = {4320, 2640, 2295, 375},
            .shape8 = {10680, 4560, 1815, 375},
            .shape7 = {13560, 720, 1335, 375},
        }),
        .blib1Stretched = true,
        .loadReleasesArrows = false,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = kRiseDriftingRight,
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 2,
        .fallLimit = FallLimit::OuterTopPlusHeight,
        .victoryText = kVictory,
        .nextLevel = 6,
    },
    {
        .number = 6,
        .window = "Form7",
        .clientRect = kClientRect,
        .image1 = {6840, 0, kHeroW, kHeroH},
        .sword = {8280, -240, 7680, 720},
        .key = keyAt(6240, 3000),
        .blib = {blibAt(10800, 8280), blibAt(3240, 6120), blibAt(5400, 1680), blibAt(8400, 1680)},
        .platforms = platforms({
            .shape1 = {3120, 6840, 1335, 495},
            .shape2 = {8880, 10200, 495, 375},
            .shape3 = {6600, 3600, 495, 375},
            .shape4 = {5400, 2400, 4095, 375},
            .shape5 = {10200, 9000, 1815, 375},
            .shape6 = {5880, 10200, 495, 375},
            .shape8 = {4800, 8040, 495, 375},
            .shape7 = {240, 3120, 5415, 375},
        }),
        .blib1Stretched = false,
        .loadReleasesArrows = false,
        .shape7Rule = Shape7Rule::SendToTop,
        .shape7Moves = {},
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 1,
        .fallLimit = FallLimit::OuterTopPlusHeight,
        .victoryText = kFinalVictory,
        .nextLevel = 0,
    },
}};

}  // namespace

// The reference points into the constant table, so callers may keep it without copying. A
// nextLevel of 0 has no design: test for it before passing it here, or this throws.
const LevelDesign& levelDesign(int n) {
    // Has to come before the conversion below, where n = 0 would turn -1 into a huge unsigned
    // index.
    if (n < 1 || n > kLevelCount) {
        throw std::out_of_range("no such level: " + std::to_string(n));
    }
    // Level 1 reads index 0 and level 6 index 5. The subscript itself promises no bounds check, so
    // it relies on the test above.
    return kLevels[static_cast<std::size_t>(n - 1)];
}

}  // namespace dovavu
