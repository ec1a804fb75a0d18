// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/level_design.h"

#include <stdexcept>

namespace dovavu {
namespace {

using Who = Shape7Move::Who;
using Axis = Shape7Move::Axis;

constexpr Rect kClientRect{90, 1365, 15180, 10560};
constexpr float kEnemyW = 990;
constexpr float kEnemyH = 615;
constexpr float kHeroW = 1080;
constexpr float kHeroH = 1605;

constexpr std::string_view kVictory = "You have won this battle, but the war is not over!";
constexpr std::string_view kVictoryNoComma = "You have won this battle but the war is not over!";
constexpr std::string_view kFinalVictory = "Divivar; you have defeated all of my blibz minions!";

constexpr Rect enemy(float left, float top) {
    return {left, top, kEnemyW, kEnemyH};
}

// Platforms in storage order: Shape1 to Shape6, Shape8, shape7.
const std::array<LevelDesign, kLevelCount> kLevels = {{
    {
        .number = 1,
        .window = "Form2",
        .clientRect = kClientRect,
        .image1 = {960, 5400, kHeroW, kHeroH},
        .sword = {2400, 5160, 1800, 6120},
        .key = enemy(13200, 8040),
        .blib = {enemy(6360, 8880), enemy(7560, 6480), enemy(5760, 1560), enemy(8160, 1560)},
        .platforms = {{{7440, 7200, 1335, 495},
                       {0, 10200, 3735, 375},
                       {2160, 1680, 135, 135},
                       {5040, 2280, 6255, 375},
                       {5760, 9480, 3015, 375},
                       {12840, 8760, 1935, 375},
                       {360, 3840, 135, 135},
                       {5040, 5880, 1335, 375}}},
        .blib1Stretched = false,
        .shape2Bordered = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = {{{Who::Platform, Axis::Left, -20}, {Who::Hero, Axis::Left, -20}}},
        .shape7MoveCount = 2,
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
        .key = enemy(960, 3240),
        .blib = {enemy(13560, 720), enemy(8640, 8280), enemy(480, 9240), enemy(5640, 9120)},
        .platforms = {{{7680, 9000, 2655, 495},
                       {11280, 7560, 135, 135},
                       {4320, 4800, 1935, 375},
                       {480, 9960, 6255, 375},
                       {12480, 1440, 2655, 375},
                       {600, 3960, 1935, 375},
                       {8160, 3240, 1695, 375},
                       {13080, 8400, 1335, 375}}},
        .blib1Stretched = false,
        .shape2Bordered = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = {{{Who::Platform, Axis::Top, -20}, {Who::Hero, Axis::Top, -20}}},
        .shape7MoveCount = 2,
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
        .key = enemy(14160, 9840),
        .blib = {enemy(7440, 8040), enemy(240, 9240), enemy(3240, 8040), enemy(5280, 8040)},
        .platforms = {{{120, 9960, 1335, 495},
                       {1680, 9360, 735, 375},
                       {11160, 10320, 135, 135},
                       {2760, 8760, 4095, 375},
                       {6840, 8760, 1815, 375},
                       {10680, 10320, 135, 135},
                       {10200, 10320, 135, 135},
                       {7920, 6360, 1335, 375}}},
        .blib1Stretched = false,
        .shape2Bordered = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = {{{Who::Platform, Axis::Top, -20},
                         {Who::Platform, Axis::Left, 3},
                         {Who::Hero, Axis::Top, -20}}},
        .shape7MoveCount = 3,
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
        .key = enemy(6480, 120),
        .blib = {enemy(7440, 8040), enemy(4680, 9360), enemy(600, 2520), enemy(2640, 2520)},
        .platforms = {{{4320, 10080, 1575, 495},
                       {1200, 9360, 975, 375},
                       {8160, 2160, 135, 135},
                       {120, 3240, 4095, 375},
                       {6960, 8640, 1815, 375},
                       {9600, 4080, 135, 135},
                       {6360, 5760, 135, 135},
                       {7680, 6360, 1335, 375}}},
        .blib1Stretched = false,
        .shape2Bordered = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = {{{Who::Platform, Axis::Top, -20},
                         {Who::Platform, Axis::Left, -25},
                         {Who::Hero, Axis::Left, -25},
                         {Who::Hero, Axis::Top, -20}}},
        .shape7MoveCount = 4,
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
        .key = enemy(1080, 3720),
        .blib = {enemy(2280, 2640), {5280, 7920, 1470, 975}, enemy(720, 6000), enemy(1800, 6000)},
        .platforms = {{{3480, 9000, 3495, 735},
                       {7200, 1800, 1815, 375},
                       {7440, 5760, 2175, 375},
                       {600, 6720, 2295, 375},
                       {0, 3360, 3255, 375},
                       {4320, 2640, 2295, 375},
                       {10680, 4560, 1815, 375},
                       {13560, 720, 1335, 375}}},
        .blib1Stretched = true,
        .shape2Bordered = true,
        .shape7Rule = Shape7Rule::Carry,
        .shape7Moves = {{{Who::Platform, Axis::Top, -20},
                         {Who::Platform, Axis::Left, 3},
                         {Who::Hero, Axis::Top, -20}}},
        .shape7MoveCount = 3,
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
        .key = enemy(6240, 3000),
        .blib = {enemy(10800, 8280), enemy(3240, 6120), enemy(5400, 1680), enemy(8400, 1680)},
        .platforms = {{{3120, 6840, 1335, 495},
                       {8880, 10200, 495, 375},
                       {6600, 3600, 495, 375},
                       {5400, 2400, 4095, 375},
                       {10200, 9000, 1815, 375},
                       {5880, 10200, 495, 375},
                       {4800, 8040, 495, 375},
                       {240, 3120, 5415, 375}}},
        .blib1Stretched = false,
        .shape2Bordered = false,
        .shape7Rule = Shape7Rule::SendToTop,
        .shape7Moves = {},
        .shape7MoveCount = 0,
        .enemyStep = 14,
        .enemyJumpStart = 30,
        .landingProbe = 1,
        .fallLimit = FallLimit::OuterTopPlusHeight,
        .victoryText = kFinalVictory,
        .nextLevel = 0,
    },
}};

}  // namespace

const LevelDesign& levelDesign(int n) {
    if (n < 1 || n > kLevelCount) {
        throw std::out_of_range("no such level");
    }
    return kLevels[static_cast<std::size_t>(n - 1)];
}

std::string_view platformName(Platform p) {
    static constexpr std::array<std::string_view, kPlatformCount> kNames = {
        "Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6", "Shape8", "shape7"};
    return kNames[static_cast<int>(p)];
}

}  // namespace dovavu
