// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/sword.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "content/picture_names.h"
#include "level/stored.h"

namespace dovavu {
namespace {

bool tipInside(const Line& sword, const Rect& e) {
    const double x = sword.x1;
    const double y = sword.y1;
    return x > e.left && y > e.top && static_cast<double>(e.left) + e.width > x &&
           static_cast<double>(e.top) + e.height > y;
}

// Every swing takes the same angles, from the first step after kSwingStart to the first beyond
// kSwingEnd, so the cosines and sines of its tip are worked out once. Another angle (a level
// state set by hand) is worked out where it is met.
struct SwingPoint {
    float angle;
    double cos;
    double sin;
};
constexpr std::size_t kSwingSteps = 64;

struct SwingPoints {
    std::array<SwingPoint, kSwingSteps> points{};
    std::size_t count = 0;

    SwingPoints() {
        float angle = kSwingStart;
        while (count < points.size()) {
            angle = stored(angle + kSwingStep);
            points[count++] = {angle, std::cos(static_cast<double>(angle)),
                               std::sin(static_cast<double>(angle))};
            if (angle > kSwingEnd) {
                break;
            }
        }
    }

    // The same angle to the bit (std::bit_cast, which the browser's library lacks).
    static std::uint32_t bits(float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }

    // The step that reaches this angle, if it is one of a swing's.
    const SwingPoint* find(float angle) const {
        const double steps = (static_cast<double>(angle) - kSwingStart) / kSwingStep;
        if (!(steps >= 0.5 && steps < static_cast<double>(count) + 0.5)) {
            return nullptr;
        }
        const SwingPoint& p = points[static_cast<std::size_t>(steps + 0.5) - 1];
        return bits(p.angle) == bits(angle) ? &p : nullptr;
    }
};

}  // namespace

void startSwing(LevelState& state) {
    if (state.swingActive == 0) {
        state.swingAngle = kSwingStart;
        state.swingActive = 1;
        state.thrustActive = 0;
    }
}

void startThrust(Line& sword, LevelState& state) {
    if (state.thrustActive == 0) {
        state.swingActive = 0;
        state.thrustActive = 1;
        state.thrustStep = kThrustStart;
        sword.x1 = stored(sword.x2 + kThrustReach);
    }
}

void swordStep(Scene& scene, LevelState& state, PictureLoader& pictures) {
    Line& sword = scene.sword;
    const Rect& hero = scene.image1.box;
    sword.x2 = stored(static_cast<double>(hero.width) + hero.left - kGripInset);
    sword.y2 = stored(static_cast<double>(hero.height) / 2 + hero.top);
    // Every pose below reads the grip back from the line: far out, where a float misses twips,
    // the tip follows the rounded grip, not the exact sum.

    if (state.swingActive == 0 && state.thrustActive == 0) {
        sword.x1 = stored(sword.x2 + kRestDx);
        sword.y1 = stored(sword.y2 + kRestDy);
    }
    if (state.swingActive == 1) {
        const float angle = stored(state.swingAngle + kSwingStep);
        state.swingAngle = angle;
        static const SwingPoints swing;
        const SwingPoint* p = swing.find(angle);
        const double cos = p != nullptr ? p->cos : std::cos(static_cast<double>(angle));
        const double sin = p != nullptr ? p->sin : std::sin(static_cast<double>(angle));
        sword.x1 = stored(cos * kSwingRadius + sword.x2);
        sword.y1 = stored(sin * kSwingRadius + sword.y2);
        if (angle > kSwingEnd) {
            state.swingActive = 0;
        }
    }
    if (state.thrustActive == 1) {
        sword.y1 = stored(sword.y2 + kThrustDrop);
        // The tip's x does not follow the hero during a thrust: it shoots on from where it was.
        sword.x1 = stored(static_cast<double>(sword.x1) + state.thrustStep);
        state.thrustStep = static_cast<std::int16_t>(state.thrustStep - 1);
        if (state.thrustStep < 0) {
            state.thrustActive = 0;
        }
    }

    // Read again on every tick the tip stays inside, so the name is made once.
    static const std::string dead{kDeadEnemyPicture};
#pragma GCC unroll 4
    for (int i = 0; i < kEnemyCount; ++i) {
        Image& enemy = scene.blib[static_cast<std::size_t>(i)];
        if (tipInside(sword, enemy.box)) {
            loadPicture(enemy, dead, pictures);
            state.enemyDead[static_cast<std::size_t>(i)] = kKilled;
        }
    }
}

}  // namespace dovavu
