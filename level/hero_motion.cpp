// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_motion.h"

#include <cstddef>
#include <utility>

#include "level/stored.h"

namespace dovavu {
namespace {

// One platform against the hero's feet. Returns whether the hero landed on it. The platform is a
// template argument: the frame tick tests all eight in a fixed order, each with its own rule.
template <Platform p>
bool platformTest(Scene& scene, LevelState& state, const LevelDesign& design) {
    Rect& hero = scene.image1.box;
    const Rect& plat = scene.platform(p);
    const double feet = static_cast<double>(hero.top) + hero.height;
    const double top = plat.top;
    const double bottom = top + plat.height;

    constexpr bool shape1 = p == Platform::Shape1;
    // Both comparisons every time: the one branch left is on a platform mostly out of reach.
    const bool inReach =
        shape1 ? (feet >= top) & (feet < bottom) : (feet < bottom) & (feet > top - kReachMargin);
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

template <Platform p>
void testPlatform(Scene& scene, LevelState& state, const LevelDesign& design) {
    if (platformTest<p>(scene, state, design) && p == Platform::shape7) {
        carryOnShape7(scene, design);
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
    const auto testInOrder = [&]<std::size_t... i>(std::index_sequence<i...>) {
        (testPlatform<kPlatformTestOrder[i]>(scene, state, design), ...);
    };
    testInOrder(std::make_index_sequence<kPlatformCount>{});
}

}  // namespace dovavu
