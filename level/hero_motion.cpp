// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/hero_motion.h"

#include <cstddef>
#include <utility>

#include "level/stored.h"

namespace dovavu {
namespace {

constexpr double inset(Platform p) {
    return p == Platform::Shape1 ? kShape1Inset : kStandardInset;
}

PlatformReach reachOf(Platform p, const Rect& plat) {
    const double top = plat.top;
    return {.top = top,
            .bottom = top + plat.height,
            .reachFrom = p == Platform::Shape1 ? top : top - kReachMargin,
            .leftBefore = static_cast<double>(plat.left) + plat.width - inset(p),
            .rightPast = plat.left + inset(p),
            .right = static_cast<double>(plat.left) + plat.width};
}

// One platform against the hero's feet. Returns whether the hero landed on it. The platform is a
// template argument: the frame tick tests all eight in a fixed order, each with its own rule,
// written out in one piece (six of them alike would otherwise be one called function).
template <Platform p>
[[gnu::always_inline]] inline bool platformTest(Rect& hero, LevelState& state,
                                                const LevelDesign& design, const PlatformReach& r) {
    const double feet = static_cast<double>(hero.top) + hero.height;

    constexpr bool shape1 = p == Platform::Shape1;
    // Both comparisons every time: the one branch left is on a platform mostly out of reach.
    const bool inReach = shape1 ? (feet >= r.reachFrom) & (feet < r.bottom)
                                : (feet < r.bottom) & (feet > r.reachFrom);
    if (!inReach) {
        return false;
    }
    const double left = hero.left;
    const bool lands = feet >= r.top && left < r.leftBefore && left + hero.width > r.rightPast;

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
    hero.top = stored(r.top - hero.height);
    return true;
}

// After a landing on shape7: the platform moves, then carries the hero.
void carryOnShape7(Scene& scene, const LevelDesign& design, PlatformReaches& reach) {
    for (const Shape7Move& move : design.shape7Moves) {
        Rect& box = move.who == Shape7Move::Who::Platform ? scene.platform(Platform::shape7)
                                                          : scene.image1.box;
        float& value = move.axis == Shape7Move::Axis::Left ? box.left : box.top;
        value = stored(static_cast<double>(value) + move.amount);
    }
    reach[static_cast<std::size_t>(Platform::shape7)] =
        reachOf(Platform::shape7, scene.platform(Platform::shape7));
}

template <Platform p>
void testPlatform(Scene& scene, LevelState& state, const LevelDesign& design,
                  PlatformReaches& reach) {
    if (platformTest<p>(scene.image1.box, state, design, reach[static_cast<std::size_t>(p)]) &&
        p == Platform::shape7) {
        carryOnShape7(scene, design, reach);
    }
}

}  // namespace

void startJump(LevelState& state) {
    if (state.airborne == 0) {
        state.airborne = 1;
        state.verticalSpeed = kJumpSpeed;
    }
}

PlatformReaches platformReaches(const Scene& scene) {
    PlatformReaches reach{};
    for (std::size_t i = 0; i < reach.size(); ++i) {
        reach[i] = reachOf(static_cast<Platform>(i), scene.platforms[i]);
    }
    return reach;
}

void moveHero(Scene& scene, LevelState& state, const LevelDesign& design, PlatformReaches& reach) {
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
        (testPlatform<kPlatformTestOrder[i]>(scene, state, design, reach), ...);
    };
    testInOrder(std::make_index_sequence<kPlatformCount>{});
}

void moveHero(Scene& scene, LevelState& state, const LevelDesign& design) {
    PlatformReaches reach = platformReaches(scene);
    moveHero(scene, state, design, reach);
}

}  // namespace dovavu
