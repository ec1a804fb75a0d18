// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_motion.h"

#include "level/stored.h"

namespace dovavu {
namespace {

// One platform against the hero's feet. Returns whether the hero landed on it.
bool platformTest(Scene& scene, LevelState& state, const LevelDesign& design, Platform p) {
    Rect& hero = scene.image1.box;
    const Rect& plat = scene.platform(p);
    const double feet = static_cast<double>(hero.top) + hero.height;
    const double top = plat.top;
    const double bottom = top + plat.height;

    const bool shape1 = p == Platform::Shape1;
    const bool inReach =
        shape1 ? (feet >= top && feet < bottom) : (feet < bottom && feet > top - kReachMargin);
    if (!inReach) {
        return false;
    }
    const double inset = shape1 ? kShape1Inset : kStandardInset;
    const double left = hero.left;
    const bool lands = feet >= top && left < static_cast<double>(plat.left) + plat.width - inset &&
                       left + hero.width > plat.left + inset;

    if (p == Platform::shape7 && design.shape7Rule == Shape7Rule::SendToTop) {
        // Never a landing here: back to the top edge of the window, still in the air.
        state.airborne = 1;
        if (lands) {
            state.verticalSpeed = 0;
            hero.top = 0;
        }
        return false;
    }
    if (!lands) {
        state.airborne = 1;
        return false;
    }
    state.airborne = 0;
    state.verticalSpeed = 0;
    hero.top = stored(top - hero.height);
    return true;
}

// After a landing on shape7: the platform moves, then carries the hero.
void carryOnShape7(Scene& scene, const LevelDesign& design) {
    for (const Shape7Move& move : design.shape7Moves) {
        Rect& box = move.who == Shape7Move::Who::Platform ? scene.platform(Platform::shape7)
                                                          : scene.image1.box;
        float& value = move.axis == Shape7Move::Axis::Left ? box.left : box.top;
        value = stored(static_cast<double>(value) + move.amount);
    }
}

}  // namespace

void startJump(LevelState& state) {
    if (state.airborne == 0) {
        state.airborne = 1;
        state.verticalSpeed = kJumpSpeed;
    }
}

void moveHero(Scene& scene, LevelState& state, const LevelDesign& design) {
    Rect& hero = scene.image1.box;
    if (state.airborne == 1) {
        state.verticalSpeed += kGravity;
        hero.top = stored(static_cast<double>(hero.top) + static_cast<double>(state.verticalSpeed));
    }
    if (state.rightHeld == 1) {
        hero.left = stored(hero.left + (state.airborne == 1 ? kAirStep : kGroundStep));
    }
    if (state.leftHeld == 1) {
        hero.left = stored(hero.left - (state.airborne == 1 ? kAirStep : kGroundStep));
    }
    if (state.rightHeld == 0 && state.leftHeld == 0) {
        state.walkDirection = 0;
    }
    for (const Platform p : kPlatformTestOrder) {
        if (platformTest(scene, state, design, p) && p == Platform::shape7) {
            carryOnShape7(scene, design);
        }
    }
}

}  // namespace dovavu
