// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hero's pictures, four times a second (Timer2): standing, the walk cycle, jumping, falling.

#include <cstdint>

#include "content/picture_names.h"
#include "level/level_state.h"
#include "level/pictures.h"
#include "level/scene.h"

namespace dovavu {

// The walk cycle shows the walk pictures in turn, forwards walking right and backwards walking
// left.
inline constexpr auto kWalkPictures = static_cast<std::int16_t>(kHeroWalkPictures.size());

// Shows the picture for the hero's state and steps the walk cycle in the walking direction; the
// hero's box takes the new picture's size.
void animateHero(Image& hero, LevelState& state, PictureLoader& pictures);

}  // namespace dovavu
