// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/checks.h"

#include <optional>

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
    // The fall check sits inside the enemy loop: with every enemy dead, falling loses nothing.
    // A hidden window reacts to neither check. Its answers do not change during a tick, so they
    // are asked once, at the first live enemy.
    std::optional<bool> shown;
    bool fallen = false;
    for (int i = 0; i < kEnemyCount; ++i) {
        if (state.enemyDead[static_cast<std::size_t>(i)] != kAlive) {
            continue;
        }
        const bool contact = heroTouchesEnemy(h, scene.blib[static_cast<std::size_t>(i)].box);
        if (!shown) {
            shown = window.shown();
            fallen = h.top > fallLimit(design, window);
        }
        if (*shown && (contact || fallen)) {
            return Outcome::Defeat;
        }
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
