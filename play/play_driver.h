// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's time model, the same for the windows and the simulator: which millisecond every
// input and every timer is handled at, what a recording must say so that a replay can tell, and
// how a script is played. The windows feed it real time and their callbacks; the simulator plays
// a script through it on a virtual clock; a replay in the windows plays the same script through
// the same code in real time.
//
// - The flow's clock is the real one less the time it was held (a message box open, a level
//   minimised), so that a reaction takes no time, as in the simulator.
// - An input is handled after every timer that has run: within a millisecond the script's events
//   come first, then the timers due in it.
// - Timers run each at its own millisecond while the clock keeps up within a tick. Further behind,
//   every due timer fires once, and the recording gets a late line saying so.
// - A late line holds every timer due after its SINCE until it is played.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "replay/playback.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "shell/game_flow.h"

namespace dovavu {

// It makes and owns the window flow, and is the flow's time: a host only answers for its windows.
class PlayDriver final : private PlayTime {
  public:
    struct Hooks {
        // Milliseconds on a steady clock; without one the clock stands at 0 (the simulator).
        std::function<std::int64_t()> clock = nullptr;
        // The frame of the level window that is open, measured now; without one, the frame is
        // only what the script's frame lines say.
        std::function<std::optional<FrameGeometry>()> measureFrame = nullptr;
        // After every step of the flow, e.g. to repaint what moved.
        std::function<void()> stepped = nullptr;
    };

    // No millisecond is too late for a script played all at once.
    static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

    PlayDriver(WindowHost& host, PictureLoader& pictures, RandomSource& random, FrameGeometry frame,
               ScriptRecorder* recorder, Hooks hooks);

    GameFlow& flow() { return flow_; }
    const GameFlow& flow() const { return flow_; }
    // Play begins: on the title window (level 0), or at level n, as a step of its own.
    void begin(int level = 0);

    // The millisecond the step under way is handled at (the last one's between steps).
    std::int64_t now() const override { return now_; }
    // The frame the fall check sees: measured before every step, or the script's.
    FrameGeometry frame() const override { return frame_; }
    // A step of the flow is under way (perhaps inside a message box): nothing else may start.
    bool busy() const { return busy_; }
    bool stopped() const { return stopped_; }

    // The flow's clock stands still from hold() to release(), e.g. while a message box is open.
    // Holds may overlap: the clock goes on when the last is released.
    void hold();
    void release();
    std::int64_t flowClock() const;

    // A message box of the flow's, which 'show' opens and returns from once it is closed: the
    // clock stands still meanwhile, and a play that stops while it is open is recorded as ended
    // in it. False, and nothing shown, when play has stopped or the script says the game ended in
    // this box; false too when play stopped while it was open: nothing more of the step shows.
    bool showMessage(const std::function<void()>& show);

    // Runs one step of the flow (e.g. the start of play) at the millisecond an input would be
    // handled at.
    void enter(const std::function<void()>& action);

    // A key or a click of the player's, handled at the next millisecond an input can be: the
    // timers due before it run first, then it is recorded and reaches the flow. Ignored while a
    // step is under way or play has stopped.
    void playerInput(ScriptEvent event);

    // Every timer due by the flow's clock, as a real timer's firing finds them.
    void catchUp();

    // Plays a script instead of the player from now on; it must outlive the driver's play.
    void startScript(ScriptPlayback& script);
    // Plays every stop of the script due by upTo: its events in file order, then the timers due.
    // False when the script is over (its quit line, its end, or the end of the game).
    bool playScript(std::int64_t upTo);

    // How long until something is due, in milliseconds of the flow's clock; nothing when nothing
    // is, or while the clock is held.
    std::optional<std::int64_t> wait() const;

    // Play ends: the recording gets its quit line, right after the last thing the flow did, and
    // nothing runs any more. False when it had stopped already.
    bool stop();

  private:
    void messageOpened();
    void messageClosed();
    // Asked as a message box shows: whether the script says the game ended in it.
    bool messageEndsPlay();
    std::int64_t inputMs() const;
    void catchUpTo(std::int64_t upTo);
    void runTimers(std::int64_t at);
    // Any callable: a step is taken at every frame tick, and a lambda too big for std::function's
    // own room would cost an allocation each time.
    template <typename Action>
    void step(std::int64_t at, Action&& action);
    void measure(std::int64_t at);
    void record(const ScriptEvent& event);
    std::int64_t nextStop(std::int64_t after) const;
    bool held(std::int64_t due) const;
    bool quitsInMessage() const;

    FrameGeometry frame_;
    GameFlow flow_;
    ScriptRecorder* recorder_;
    Hooks hooks_;

    bool busy_ = false;
    bool stopped_ = false;
    std::int64_t now_ = 0;
    std::int64_t lastRun_ = -1;  // the last millisecond whose timers ran
    std::int64_t lastInput_ = 0;
    std::int64_t held_ = 0;  // how long the flow's clock has stood still, before the hold now
    int holds_ = 0;
    bool inMessage_ = false;
    bool quitInMessage_ = false;  // a script's play ended in a message box
    std::int64_t heldSince_ = 0;

    ScriptPlayback* script_ = nullptr;  // the script played instead of the player, if any
    std::int64_t stop_ = 0;             // the script's next stop
};

}  // namespace dovavu
