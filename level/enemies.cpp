// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/enemies.h"

#include "level/stored.h"

namespace dovavu {
namespace {

// Moves the enemies by changing their boxes in the scene, with one jump speed in LevelState shared
// by them all. The two random picks only switch timers in the Scheduler; the movement comes when
// those timers lead to walkStep and jumpTick. Neither looks at a platform's sides, so
// platformClamp has to follow in the frame tick to bring back an enemy that walked too far.
const Rect& home(const Scene& scene, int i) {
    return scene.platform(kHomePlatform[static_cast<std::size_t>(i)]);
}

bool alive(const LevelState& state, int i) {
    return state.enemyDead[static_cast<std::size_t>(i)] == kAlive;
}

}  // namespace

void pickWalkPhase(Scheduler& timers, RandomSource& random) {
    const long n = roundHalfEven(random.draw() + 1);
    // Each roll sets both timers, so one phase runs while the other rests; with both on, the steps
    // left and right would cancel out.
    if (n == kLeftPhaseRoll) {
        timers.setEnabled(TimerId::blibleft, true);
        timers.setEnabled(TimerId::blibright, false);
    }
    if (n == kRightPhaseRoll) {
        timers.setEnabled(TimerId::blibleft, false);
        timers.setEnabled(TimerId::blibright, true);
    }
}

void walkStep(Scene& scene, const LevelState& state, const LevelDesign& design, bool leftPhase) {
#pragma GCC unroll 4
    for (int i = 0; i < kEnemyCount; ++i) {
        if (!alive(state, i)) {
            continue;
        }
        // Enemy 1 in the left phase: it is odd, so false == true gives false and it goes right.
        const bool goesLeft = (i % 2 == 0) == leftPhase;
        Rect& e = scene.blib[static_cast<std::size_t>(i)].box;
        e.left =
            stored(static_cast<double>(e.left) + (goesLeft ? -design.enemyStep : design.enemyStep));
    }
}

void maybeStartJump(LevelState& state, Scheduler& timers, RandomSource& random,
                    const LevelDesign& design) {
    // A draw of 0.8 gives 5 and starts a jump; 0.95 gives 5.75, which rounds to 6 and starts none.
    const long n = roundHalfEven(kJumpDrawScale * random.draw() + 1);
    if (n == kJumpRoll) {
        state.enemyJumpSpeed = design.enemyJumpStart;
        timers.setEnabled(TimerId::blibjump, true);
    }
}

void jumpTick(Scene& scene, LevelState& state, Scheduler& timers, const LevelDesign& design) {
    for (int i = 0; i < kEnemyCount; ++i) {
        if (alive(state, i)) {
            Rect& e = scene.blib[static_cast<std::size_t>(i)].box;
            // Tops count downwards, so a speed of 3 lifts by 6, the next ticks by 4, 2 and 0, and
            // from -1 on the same line lowers.
            e.top = stored(static_cast<double>(e.top) -
                           kJumpRisePerSpeed * static_cast<double>(state.enemyJumpSpeed));
        }
    }
    state.enemyJumpSpeed -= kJumpSlowdown;

    const int probe = design.landingProbe;
    const Rect& p = scene.blib[static_cast<std::size_t>(probe)].box;
    if (static_cast<double>(p.top) + p.height > home(scene, probe).top) {
        state.enemyJumpSpeed = 0;
        for (int i = 0; i < kEnemyCount; ++i) {
            Rect& e = scene.blib[static_cast<std::size_t>(i)].box;
            e.top = stored(static_cast<double>(home(scene, i).top) - e.height);
        }
        timers.setEnabled(TimerId::blibjump, false);
    }
}

void platformClamp(Scene& scene, const PlatformReaches& reach) {
#pragma GCC unroll 4
    for (int i = 0; i < kEnemyCount; ++i) {
        Rect& e = scene.blib[static_cast<std::size_t>(i)].box;
        const Platform home = kHomePlatform[static_cast<std::size_t>(i)];
        const float left = scene.platform(home).left;
        // The right edge is the platform's left plus its width, in double, either way round.
        const double right = reach[static_cast<std::size_t>(home)].right;
        // Left edge first, right edge second: an enemy wider than its platform ends flush with the
        // right edge and hangs over the left.
        if (e.left < left) {
            e.left = left;
        }
        if (right < static_cast<double>(e.left) + e.width) {
            e.left = stored(right - e.width);
        }
    }
}

void platformClamp(Scene& scene) {
    platformClamp(scene, platformReaches(scene));
}

}  // namespace dovavu
