// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hero's pictures, four times a second (Timer2): standing, the walk cycle, jumping, falling.

#include <cstdint>

#include "level/level_state.h"
#include "level/pictures.h"
#include "level/scene.h"

namespace dovavu {

// The walk cycle shows "keltowalk1.bmp" to "keltowalk4.bmp", forwards walking right and
// backwards walking left.
inline constexpr std::int16_t kWalkPictures = 4;

// Shows the picture for the hero's state and steps the walk cycle in the walking direction; the
// hero's box takes the new picture's size.
void animateHero(Image& hero, LevelState& state, PictureLoader& pictures);

}  // namespace dovavu
