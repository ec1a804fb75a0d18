// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The blibs: when they turn, how they walk, their shared jump and the platform that holds each.

#include <array>

#include "content/level_design.h"
#include "level/hero_motion.h"
#include "level/level_state.h"
#include "level/random_source.h"
#include "level/scene.h"
#include "level/timers.h"

namespace dovavu {

// Each enemy walks, is clamped to and lands on its own home platform, the same in every level.
inline constexpr std::array<Platform, kEnemyCount> kHomePlatform = {
    Platform::Shape5, Platform::Shape1, Platform::Shape4, Platform::Shape4};

// The blibs turn when the phase pick (every 750 ms) rounds draw + 1 to the other phase: 1 walks
// Blib(0) and Blib(2) left and the other two right, 2 the other way round; below 0.5 gives 1.
inline constexpr long kLeftPhaseRoll = 1;
inline constexpr long kRightPhaseRoll = 2;

// A jump starts (every 750 ms) when kJumpDrawScale * draw + 1 rounds to kJumpRoll: for draws
// strictly between 0.7 and 0.9, about one pick in five.
inline constexpr double kJumpDrawScale = 5;
inline constexpr long kJumpRoll = 5;
// Each jump tick lifts every live enemy by this many times the jump speed, then slows it by one.
inline constexpr double kJumpRisePerSpeed = 2;
inline constexpr std::int64_t kJumpSlowdown = 1;

// Timer random: picks the walking phase from one draw.
void pickWalkPhase(Scheduler& timers, RandomSource& random);

// Timers blibleft (leftPhase) and blibright: every live enemy takes one step; enemies 0 and 2
// always walk the other way from enemies 1 and 3.
void walkStep(Scene& scene, const LevelState& state, const LevelDesign& design, bool leftPhase);

// Timer randomjump: maybe starts the shared jump. A start during a jump only resets its speed.
void maybeStartJump(LevelState& state, Scheduler& timers, RandomSource& random,
                    const LevelDesign& design);

// Timer blibjump: moves the live enemies; once the design's landing probe has fallen past its
// home platform's top, every enemy, dead or alive, is put on its home platform.
void jumpTick(Scene& scene, LevelState& state, Scheduler& timers, const LevelDesign& design);

// The frame tick: every enemy, dead or alive, stays over its home platform. reach holds the
// scene's platforms as platformReaches gives them.
void platformClamp(Scene& scene, const PlatformReaches& reach);
// The same, the platforms' edges worked out afresh from the scene.
void platformClamp(Scene& scene);

}  // namespace dovavu
