// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_animation.h"

#include <array>
#include <string>

namespace dovavu {
namespace {

// The names are made once: the hero changes picture four times a second for as long as it plays.
const std::string& walkPicture(std::int16_t frame) {
    static const std::array<std::string, kWalkPictures> names = {
        "keltowalk1.bmp", "keltowalk2.bmp", "keltowalk3.bmp", "keltowalk4.bmp"};
    return names[static_cast<std::size_t>(frame - 1)];
}

}  // namespace

void animateHero(Image& hero, LevelState& state, PictureLoader& pictures) {
    static const std::string standing = "keltostand.bmp";
    static const std::string jumping = "keltojump.bmp";
    static const std::string falling = "keltofall.bmp";
    if (state.airborne == 0) {
        if (state.walkDirection == -1 || state.walkDirection == 1) {
            // The walk cycle keeps the frame within 1 to kWalkPictures once the window has opened.
            if (state.walkFrame >= 1 && state.walkFrame <= kWalkPictures) {
                loadPicture(hero, walkPicture(state.walkFrame), pictures);
            } else {
                loadPicture(hero, "keltowalk" + std::to_string(state.walkFrame) + ".bmp", pictures);
            }
        } else {
            loadPicture(hero, standing, pictures);
        }
    } else {
        loadPicture(hero, state.verticalSpeed <= 0 ? jumping : falling, pictures);
    }

    state.walkFrame = static_cast<std::int16_t>(state.walkFrame + state.walkDirection);
    if (state.walkDirection == 1 && state.walkFrame > kWalkPictures) {
        state.walkFrame = 1;
    }
    if (state.walkDirection == -1 && state.walkFrame < 1) {
        state.walkFrame = kWalkPictures;
    }
}

}  // namespace dovavu
