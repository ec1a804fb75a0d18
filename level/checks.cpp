// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/checks.h"

namespace dovavu {
namespace {

bool heroTouchesEnemy(const Rect& h, const Rect& e) {
    const double heroLeft = h.left;
    const double heroTop = h.top;
    return heroLeft + h.width - kContactInset > e.left &&
           static_cast<double>(e.left) + e.width > heroLeft + kContactInset && heroTop < e.top &&
           heroTop + h.height > e.top;
}

double fallLimit(const LevelDesign& design, const LevelWindowView& window) {
    return design.fallLimit == FallLimit::OuterHeight ? window.outerHeight()
                                                      : window.outerTop() + window.outerHeight();
}

}  // namespace

void fetchKey(Scene& scene) {
    scene.key.box.top = scene.image1.box.top;
    scene.key.box.left = scene.image1.box.left;
}

Outcome checkContactFallAndKey(const Scene& scene, const LevelState& state,
                               const LevelDesign& design, const LevelWindowView& window) {
    const Rect& h = scene.image1.box;
    // The fall check belongs to the live enemies: with every enemy dead, falling loses nothing.
    // A hidden window reacts to neither check. Its answers do not change during a tick, so they
    // are asked once, and only with an enemy alive.
    bool anyAlive = false;
    bool contact = false;
#pragma GCC unroll 4
    for (int i = 0; i < kEnemyCount; ++i) {
        if (state.enemyDead[static_cast<std::size_t>(i)] == kAlive) {
            anyAlive = true;
            contact = contact || heroTouchesEnemy(h, scene.blib[static_cast<std::size_t>(i)].box);
        }
    }
    if (anyAlive && window.shown() && (contact || h.top > fallLimit(design, window))) {
        return Outcome::Defeat;
    }
    const Rect& k = scene.key.box;
    const double left = h.left;
    const double top = h.top;
    if (left + h.width > k.left && static_cast<double>(k.left) + k.width > left &&
        top + h.height > k.top && static_cast<double>(k.top) + k.height > top) {
        return Outcome::Victory;
    }
    return Outcome::None;
}

}  // namespace dovavu
