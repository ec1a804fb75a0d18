// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One open level window: its scene, its timers, the opening, the keys and the dispatch of the
// timers to the rules. Every level runs this same code; what differs between levels comes from
// its LevelDesign. The rules themselves live one area a file: hero_motion, sword, enemies,
// checks and hero_animation.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "content/level_design.h"
#include "level/checks.h"
#include "level/enemies.h"
#include "level/hero_animation.h"
#include "level/hero_motion.h"
#include "level/level_state.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "level/scene.h"
#include "level/sword.h"
#include "level/timers.h"

namespace dovavu {

// The key codes of the walk arrows, and the characters of the four actions.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyRight = 39;
inline constexpr int kCharJump = 'v';
inline constexpr int kCharSwing = 'c';
inline constexpr int kCharThrust = 'x';
inline constexpr int kCharKey = 'p';

// Timer1, the frame tick: the sword first (so it follows where the hero was at the end of the
// previous tick), then the hero's motion, the enemies' platform clamp and the checks.
// reach: the scene's platforms as platformReaches gives them, kept from tick to tick.
Outcome frameTick(Scene& scene, LevelState& state, const LevelDesign& design,
                  PictureLoader& pictures, const LevelWindowView& window, PlatformReaches& reach);
// The same, the platforms' reach worked out afresh from the scene.
Outcome frameTick(Scene& scene, LevelState& state, const LevelDesign& design,
                  PictureLoader& pictures, const LevelWindowView& window);

class Level {
  public:
    // Opens the level window at time openedAt: builds the scene from the design, runs the load
    // handler and starts the timers designed to run. Throws PictureError if the enemy picture
    // fails.
    Level(const LevelDesign& design, LevelState& state, PictureLoader& pictures,
          RandomSource& random, const LevelWindowView& window, std::int64_t openedAt);

    // Keyboard events; they only write level state (and move the sword's tip or the key).
    void keyDown(int keyCode);
    void keyUp(int keyCode);
    void keyPress(int charCode);

    // Fires every timer due by now (see Scheduler::runDue). After each frame tick
    // afterFrameTick(level) is called. Stops at a frame tick that ends the level and returns what
    // it found; the caller then runs the reaction and closes this window.
    // Most calls come between two ticks and are answered here.
    template <typename AfterFrameTick>
    Outcome advanceTo(std::int64_t now, AfterFrameTick&& afterFrameTick) {
        if (!timers_.dueBy(now)) {
            return Outcome::None;
        }
        using Call = std::remove_reference_t<AfterFrameTick>;
        return advanceTo(now,
                         FrameObserver{.call =
                                           [](const void* f, const Level& level) {
                                               (*static_cast<Call*>(const_cast<void*>(f)))(level);
                                           },
                                       .context = std::addressof(afterFrameTick)});
    }
    Outcome advanceTo(std::int64_t now) {
        return timers_.dueBy(now) ? advanceTo(now, FrameObserver{}) : Outcome::None;
    }
    std::int64_t nextDue() const { return timers_.nextDue(); }

    const LevelDesign& design() const { return design_; }
    const Scene& scene() const { return scene_; }
    const LevelState& state() const { return state_; }
    const Scheduler& timers() const { return timers_; }
    // Frame ticks since the window opened; 64 bits, as a window may stay open for ever.
    std::int64_t frameTicks() const { return frameTicks_; }

  private:
    // What is called after each frame tick, if anything. The timers run in level.cpp, beside the
    // rules they call, whoever watches the ticks.
    struct FrameObserver {
        void (*call)(const void* context, const Level& level) = nullptr;
        const void* context = nullptr;
    };
    Outcome advanceTo(std::int64_t now, FrameObserver afterFrameTick);
    void load();
    Outcome frameTick();
    // Every timer but the frame tick.
    void fire(TimerId id);

    const LevelDesign& design_;
    LevelState& state_;
    PictureLoader& pictures_;
    RandomSource& random_;
    const LevelWindowView& window_;
    Scene scene_;
    PlatformReaches reach_;  // the scene's platforms, as the hero's feet meet them
    Scheduler timers_;
    std::int64_t frameTicks_ = 0;
};

}  // namespace dovavu
