// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_animation.h"

#include <string>

namespace dovavu {

void animateHero(Image& hero, LevelState& state, PictureLoader& pictures) {
    std::string file;
    if (state.airborne == 0) {
        if (state.walkDirection == -1 || state.walkDirection == 1) {
            file = "keltowalk" + std::to_string(state.walkFrame) + ".bmp";
        } else {
            file = "keltostand.bmp";
        }
    } else {
        file = state.verticalSpeed <= 0 ? "keltojump.bmp" : "keltofall.bmp";
    }
    loadPicture(hero, file, pictures);

    state.walkFrame = static_cast<std::int16_t>(state.walkFrame + state.walkDirection);
    if (state.walkDirection == 1 && state.walkFrame > kWalkPictures) {
        state.walkFrame = 1;
    }
    if (state.walkDirection == -1 && state.walkFrame < 1) {
        state.walkFrame = kWalkPictures;
    }
}

}  // namespace dovavu
