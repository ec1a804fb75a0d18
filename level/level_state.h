// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "content/level_design.h"

namespace dovavu {

// An enemy's entry in LevelState::enemyDead.
inline constexpr std::int16_t kAlive = 0;
inline constexpr std::int16_t kKilled = -1;

// The variables a level keeps for the whole run: closing its window does not reset them, and the
// load handler renews only some of them at each opening. Flags hold 0 or 1 and are compared with
// those values, never tested for truth.
struct LevelState {
    std::int16_t rightHeld = 0;
    std::int16_t leftHeld = 0;
    std::int16_t walkDirection = 0;  // -1 left, 0 standing, 1 right
    std::int16_t walkFrame = 0;      // walk picture shown next, 1 to kWalkPictures
    std::int16_t swingActive = 0;
    float swingAngle = 0;  // radians
    std::int16_t thrustActive = 0;
    std::int16_t thrustStep = 0;
    // The hero's fall and an enemy jump that never lands both speed up without bound; 64 bits
    // keep them from ever overflowing.
    std::int64_t verticalSpeed = 0;  // twips per tick, negative upwards
    std::int16_t airborne = 0;
    std::int64_t enemyJumpSpeed = 0;
    std::array<std::int16_t, kEnemyCount> enemyDead{};  // kAlive or kKilled
};

}  // namespace dovavu
