// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hero's sword: its rest pose, the swing ("c"), the thrust ("x") and the tip's kills.

#include <cstdint>

#include "level/level_state.h"
#include "level/pictures.h"
#include "level/scene.h"

namespace dovavu {

// The grip sits this far left of the hero's right edge, at half the hero's height.
inline constexpr double kGripInset = 300;
// At rest the tip points up and forward: this far right of and above the grip.
inline constexpr double kRestDx = 600;
inline constexpr double kRestDy = -800;

// A swing turns the tip clockwise around the grip at this radius, from this angle (radians, up
// and to the right), a step per frame tick, and ends on the first angle beyond the end: 64 ticks.
inline constexpr double kSwingRadius = 1000;
inline constexpr float kSwingStart = -1.0F;
inline constexpr double kSwingStep = 0.1;
inline constexpr float kSwingEnd = 5.3F;

// A thrust puts the tip this far right of the grip and this far below it, then shoots it on by
// a step that starts here and shrinks by one per frame tick: 51 ticks, 1275 twips further.
inline constexpr double kThrustReach = 300;
inline constexpr double kThrustDrop = 300;
inline constexpr std::int16_t kThrustStart = 50;

// "c": a swing, unless one is already under way; it ends a thrust at once.
void startSwing(LevelState& state);
// "x": a thrust, unless one is already under way; it ends a swing at once.
void startThrust(Line& sword, LevelState& state);

// The frame tick's first step: the sword follows where the hero was at the end of the previous
// tick, then its tip kills every enemy it is strictly inside, dead ones included.
void swordStep(Scene& scene, LevelState& state, PictureLoader& pictures);

}  // namespace dovavu
