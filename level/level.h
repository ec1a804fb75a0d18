// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One open level window: its scene, its timers and the handlers that play it. Every level runs
// this same code; what differs between levels comes from its LevelDesign.

#include <cstdint>
#include <functional>
#include <string>

#include "content/level_design.h"
#include "level/level_state.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "level/scene.h"
#include "level/timers.h"

namespace dovavu {

// Key codes and characters the level reacts to.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyRight = 39;
inline constexpr int kCharJump = 'v';
inline constexpr int kCharSwing = 'c';
inline constexpr int kCharThrust = 'x';
inline constexpr int kCharKey = 'p';

// What the frame tick found.
enum class Outcome { None, Defeat, Victory };

// What the level asks of its own window for the fall and contact checks.
class LevelWindowView {
  public:
    virtual ~LevelWindowView() = default;
    virtual bool shown() const = 0;
    virtual double outerTop() const = 0;     // twips, the frame's top edge on the screen
    virtual double outerHeight() const = 0;  // twips, title bar and frame included
};

class Level {
  public:
    // Opens the level window at time openedAt: builds the scene from the design, runs the load
    // handler and starts the timers designed to run. Throws PictureError if "blib.bmp" fails.
    Level(const LevelDesign& design, LevelState& state, PictureLoader& pictures,
          RandomSource& random, const LevelWindowView& window, std::int64_t openedAt, int tickMs);

    // Keyboard events; they only write level state (and move the sword's tip or the key).
    void keyDown(int keyCode);
    void keyUp(int keyCode);
    void keyPress(int charCode);

    // Fires every timer due by now (see Scheduler::runDue). After each frame tick afterFrameTick
    // is called. Stops at a frame tick that ends the level and returns what it found; the caller
    // then runs the reaction and closes this window.
    Outcome advanceTo(std::int64_t now,
                      const std::function<void(const Level&)>& afterFrameTick = nullptr);
    std::int64_t nextDue() const { return timers_.nextDue(); }

    // The timer events, one by one.
    Outcome frameTick();
    void animateHero();             // Timer2
    void pickWalkPhase();           // random
    void walkStep(bool leftPhase);  // blibleft, blibright
    void maybeStartJump();          // randomjump
    void jumpTick();                // blibjump

    // The four steps of the frame tick, in their order.
    void swordStep();
    void heroMotionStep();
    void platformClamp();
    Outcome checks() const;

    const LevelDesign& design() const { return design_; }
    const Scene& scene() const { return scene_; }
    Scene& scene() { return scene_; }
    const LevelState& state() const { return state_; }
    const Scheduler& timers() const { return timers_; }
    Scheduler& timers() { return timers_; }
    int frameTicks() const { return frameTicks_; }

  private:
    void load();
    void loadPicture(Image& image, const std::string& file);
    bool platformTest(Platform p);
    void carryOnShape7();
    bool heroTouchesEnemy(int i) const;
    double fallLimit() const;

    const LevelDesign& design_;
    LevelState& state_;
    PictureLoader& pictures_;
    RandomSource& random_;
    const LevelWindowView& window_;
    Scene scene_;
    Scheduler timers_;
    int frameTicks_ = 0;
};

}  // namespace dovavu
