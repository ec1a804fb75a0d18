// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_animation.h"

#include <algorithm>
#include <array>
#include <string>

namespace dovavu {
namespace {

// The names are made once: the hero changes picture four times a second for as long as it plays.
const std::string& walkPicture(std::int16_t frame) {
    static const auto names = [] {
        std::array<std::string, kWalkPictures> made;
        std::copy(kHeroWalkPictures.begin(), kHeroWalkPictures.end(), made.begin());
        return made;
    }();
    return names[static_cast<std::size_t>(frame - 1)];
}

// A frame outside the cycle still names a walk picture by its number: a file the game does not
// have, so reading it fails.
std::string walkPictureOutsideTheCycle(std::int16_t frame) {
    std::string name(kHeroWalkPictures[0]);
    name.replace(name.find('1'), 1, std::to_string(frame));
    return name;
}

}  // namespace

void animateHero(Image& hero, LevelState& state, PictureLoader& pictures) {
    static const std::string standing{kHeroStandingPicture};
    static const std::string jumping{kHeroJumpingPicture};
    static const std::string falling{kHeroFallingPicture};
    if (state.airborne == 0) {
        if (state.walkDirection == -1 || state.walkDirection == 1) {
            // The walk cycle keeps the frame within 1 to kWalkPictures once the window has opened.
            if (state.walkFrame >= 1 && state.walkFrame <= kWalkPictures) {
                loadPicture(hero, walkPicture(state.walkFrame), pictures);
            } else {
                loadPicture(hero, walkPictureOutsideTheCycle(state.walkFrame), pictures);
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
