// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/play_driver.h"

#include <algorithm>

#include "replay/input.h"
#include "replay/program_edge.h"

namespace dovavu {

PlayDriver::PlayDriver(WindowHost& host, PictureLoader& pictures, RandomSource& random,
                       FrameGeometry frame, ScriptRecorder* recorder, Hooks hooks)
    : frame_(frame),
      flow_(host, *this, pictures, random),
      recorder_(recorder),
      hooks_(std::move(hooks)) {}

// The title window is shown before anything is handled: at the play's first millisecond.
void PlayDriver::begin(int level) {
    if (level == 0) {
        flow_.start();
    } else {
        enter([this, level] { flow_.startAtLevel(level); });
    }
}

void PlayDriver::hold() {
    if (holds_++ == 0) {
        heldSince_ = hooks_.clock ? hooks_.clock() : 0;
    }
}

void PlayDriver::release() {
    if (holds_ > 0 && --holds_ == 0) {
        held_ += (hooks_.clock ? hooks_.clock() : 0) - heldSince_;
    }
}

void PlayDriver::messageOpened() {
    hold();
    inMessage_ = true;
}

void PlayDriver::messageClosed() {
    inMessage_ = false;
    release();
}

bool PlayDriver::quitsInMessage() const {
    return script_ != nullptr && script_->endsInMessage(now_);
}

bool PlayDriver::messageEndsPlay() {
    quitInMessage_ = quitInMessage_ || quitsInMessage();
    return quitInMessage_;
}

bool PlayDriver::showMessage(const std::function<void()>& show) {
    if (stopped_ || messageEndsPlay()) {
        return false;
    }
    messageOpened();
    show();
    messageClosed();
    return !stopped_;
}

std::int64_t PlayDriver::flowClock() const {
    if (!hooks_.clock) {
        return 0;
    }
    return (holds_ > 0 ? heldSince_ : hooks_.clock()) - held_;
}

// Within a millisecond the script's events come before the timers due in it: an input comes
// after every timer that has run, and the timers due at its millisecond run after it.
std::int64_t PlayDriver::inputMs() const {
    return std::max({flowClock(), lastRun_ + 1, lastInput_});
}

template <typename Action>
void PlayDriver::step(std::int64_t at, Action&& action) {
    if (stopped_ || busy_) {
        return;
    }
    struct Busy {
        bool& busy;
        explicit Busy(bool& b) : busy(b) { busy = true; }
        ~Busy() { busy = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };
    {
        const Busy busy(busy_);
        now_ = at;
        action();
    }
    if (hooks_.stepped) {
        hooks_.stepped();
    }
}

void PlayDriver::enter(const std::function<void()>& action) {
    step(inputMs(), action);
}

void PlayDriver::playerInput(ScriptEvent event) {
    // A replay plays only its script; while a reaction's message box is open its step is still
    // under way.
    if (script_ != nullptr || stopped_ || busy_) {
        return;
    }
    // A level reacts to a few letters only; a character a script cannot hold (Enter, a blank,
    // anything beyond ASCII) does nothing, and is not recorded either.
    if (event.kind == ScriptEvent::Kind::Press && (event.value < '!' || event.value > '~')) {
        return;
    }
    event.ms = inputMs();
    catchUpTo(event.ms - 1);
    if (stopped_) {
        return;
    }
    measure(event.ms);
    lastInput_ = event.ms;
    record(event);
    step(event.ms, [this, &event] { playEvent(flow_, event, now_, frame_); });
}

void PlayDriver::catchUp() {
    if (script_ == nullptr && !stopped_ && !busy_) {
        catchUpTo(flowClock());
    }
}

// Runs the timers due by upTo as the simulator would, each at its own millisecond, while the
// clock keeps up within a tick. Further behind, every due timer fires once, at upTo, not in a
// burst; the recording says so, since the simulator cannot know it.
void PlayDriver::catchUpTo(std::int64_t upTo) {
    while (!stopped_ && !flow_.ended()) {
        const std::int64_t due = flow_.nextDue();
        if (due < 0 || due > upTo) {
            return;
        }
        if (upTo - due < kTickMs) {
            measure(due);
            runTimers(due);
        } else {
            // The frame is measured at the next step: a frame line before this one would hide
            // from the simulator that the clock was held up.
            record({.ms = upTo,
                    .kind = ScriptEvent::Kind::Late,
                    .since = std::max<std::int64_t>(lastRun_, 0)});
            runTimers(upTo);
        }
    }
}

void PlayDriver::runTimers(std::int64_t at) {
    lastRun_ = at;
    step(at, [this, at] { flow_.advanceTo(at); });
}

// Every level window is shown maximised, so one frame serves them all, as in the simulator.
void PlayDriver::measure(std::int64_t at) {
    if (!hooks_.measureFrame) {
        return;
    }
    const std::optional<FrameGeometry> now = hooks_.measureFrame();
    if (now && (now->outerTop != frame_.outerTop || now->outerHeight != frame_.outerHeight)) {
        frame_ = *now;
        record({.ms = at,
                .kind = ScriptEvent::Kind::Frame,
                .frameTop = now->outerTop,
                .frameHeight = now->outerHeight});
    }
}

void PlayDriver::record(const ScriptEvent& event) {
    if (recorder_ == nullptr) {
        return;
    }
    try {
        recorder_->record(event);
    } catch (const RecordError& error) {
        // The game goes on; the player learns where the recording stops.
        recorder_ = nullptr;
        say(error.what());
    }
}

bool PlayDriver::stop() {
    if (stopped_) {
        return false;
    }
    // Right after the last thing the flow did, so that the simulator stops where the game did;
    // or in the message box the game ended in.
    if (inMessage_) {
        record({.ms = now_, .kind = ScriptEvent::Kind::Quit, .inMessage = true});
    } else {
        record({.ms = std::max(lastInput_, lastRun_ + 1), .kind = ScriptEvent::Kind::Quit});
    }
    stopped_ = true;
    return true;
}

void PlayDriver::startScript(ScriptPlayback& script) {
    script_ = &script;
    stop_ = 0;
}

bool PlayDriver::held(std::int64_t due) const {
    return script_->holds(due);
}

bool PlayDriver::playScript(std::int64_t upTo) {
    while (!stopped_ && !busy_) {
        if (stop_ > upTo) {
            return true;
        }
        const std::int64_t at = stop_;
        bool quit = false;
        step(at, [this, at, &quit] {
            for (const ScriptEvent* next = script_->peek(); next != nullptr && next->ms == at;
                 next = script_->peek()) {
                // The game ended in a message box of this millisecond: its timers run first,
                // for the box may be theirs.
                if (next->kind == ScriptEvent::Kind::Quit && next->inMessage) {
                    break;
                }
                // Taken before it plays: a message box it shows may be where the game ended.
                const ScriptEvent event = *script_->next();
                if (event.kind == ScriptEvent::Kind::Quit) {
                    quit = true;
                    return;
                }
                playEvent(flow_, event, now_, frame_);
                if (quitInMessage_) {
                    quit = true;
                    return;
                }
            }
            // Every timer due before this millisecond has run at its own, but those a late line
            // ahead holds.
            if (!held(at)) {
                flow_.advanceTo(at);
            }
            // Ended in a message box, or said to end in one that never showed: nothing comes
            // after this millisecond.
            quit = quitInMessage_ || script_->endsInMessage(at);
        });
        if (stopped_ || quit || script_->peek() == nullptr || flow_.ended()) {
            return false;
        }
        stop_ = nextStop(at);
    }
    return !stopped_;
}

// The next stop after 'after': the next event, or a timer due before it that no late line holds.
std::int64_t PlayDriver::nextStop(std::int64_t after) const {
    std::int64_t until = script_->peek()->ms;
    const std::int64_t due = flow_.nextDue();
    if (due > after && due < until && !held(due)) {
        until = due;
    }
    return until;
}

std::optional<std::int64_t> PlayDriver::wait() const {
    if (stopped_ || holds_ > 0) {
        return std::nullopt;
    }
    const std::int64_t due = script_ != nullptr ? stop_ : flow_.nextDue();
    if (due < 0) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(due - flowClock(), 0);
}

}  // namespace dovavu
