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
    // A fall counts only while some enemy lives: with every enemy dead, falling loses nothing.
    // The window is asked once a tick, not once an enemy: its answers do not change meanwhile.
    if (window.shown()) {
        bool anyAlive = false;
        for (int i = 0; i < kEnemyCount; ++i) {
            if (state.enemyDead[static_cast<std::size_t>(i)] != kAlive) {
                continue;
            }
            anyAlive = true;
            if (heroTouchesEnemy(h, scene.blib[static_cast<std::size_t>(i)].box)) {
                return Outcome::Defeat;
            }
        }
        if (anyAlive && h.top > fallLimit(design, window)) {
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
