// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hero's fall, walk and jump, and its feet on the platforms: how high the hero jumps, how
// fast it falls and where it can stand.

#include <array>
#include <cstdint>

#include "content/level_design.h"
#include "level/level_state.h"
#include "level/scene.h"

namespace dovavu {

// The speed a jump starts with, twips per frame tick upwards. With the gravity below the hero
// rises 74 + 73 + ... + 1 = 2775 twips and is back at its height after 149 ticks.
inline constexpr std::int64_t kJumpSpeed = -75;
// What gravity adds to the falling speed at every frame tick in the air, without bound.
inline constexpr std::int64_t kGravity = 1;
// The falling speed a level window opens with: the hero starts in the air, falling.
inline constexpr std::int64_t kOpeningFallSpeed = 1;

// How far the hero walks per frame tick while an arrow is held, on the ground and in the air.
inline constexpr double kGroundStep = 10;
inline constexpr double kAirStep = 15;

// Feet up to this far above a standard platform's top are caught by it; Shape1 catches only
// feet at or below its top.
inline constexpr double kReachMargin = 300;
// The hero lands only when it overlaps the platform by more than this at either end.
inline constexpr double kStandardInset = 250;
inline constexpr double kShape1Inset = 300;

// The hero's feet meet the platforms in this order, in every level: where two are in reach in
// one tick, the later one decides.
inline constexpr std::array<Platform, kPlatformCount> kPlatformTestOrder = {
    Platform::Shape1, Platform::Shape4, Platform::Shape2, Platform::Shape3,
    Platform::Shape5, Platform::Shape6, Platform::Shape8, Platform::shape7};

// "v": a jump, taken only from the ground.
void startJump(LevelState& state);

// A platform's edges as the hero's feet and the enemies meet them, in double as the rules compare
// them. The platforms stand still but shape7, so an open level works them out once and again only
// for shape7 when it moves.
struct PlatformReach {
    double top;         // a landing puts the feet here
    double bottom;      // feet at or below it are out of reach
    double reachFrom;   // feet must be above it (at or below for Shape1) to be caught
    double leftBefore;  // the hero's left must be before this to land
    double rightPast;   // and its right past this
    double right;       // the platform's right edge, past which no enemy goes
};
using PlatformReaches = std::array<PlatformReach, kPlatformCount>;
PlatformReaches platformReaches(const Scene& scene);

// The frame tick's hero step: gravity, the walk, then the eight platforms in kPlatformTestOrder,
// each meeting the hero where the earlier ones left it; a landing on shape7 applies its moves.
// reach holds the scene's platforms as platformReaches gives them; a move of shape7 renews its.
void moveHero(Scene& scene, LevelState& state, const LevelDesign& design, PlatformReaches& reach);
// The same, the platforms' reach worked out afresh from the scene.
void moveHero(Scene& scene, LevelState& state, const LevelDesign& design);

}  // namespace dovavu
