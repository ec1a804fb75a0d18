// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/simulator.h"

#include "replay/input.h"

namespace dovavu::sim {

Simulator::Simulator(const SimOptions& options, PictureLoader& pictures, TraceWriter& trace)
    : options_(options),
      trace_(trace),
      flow_(*this, pictures, random_, kTickMs),
      frame_{options.frameTop, options.frameHeight} {
    if (options_.detail == TraceDetail::Full) {
        flow_.setFrameObserver([this](int n, const Level& level) {
            trace_.frame(now_, n, level.frameTicks(), level);
        });
    }
}

void Simulator::run(ScriptInput& input) {
    run(*input.play());
}

void Simulator::run(EventSource& script) {
    now_ = 0;
    trace_.start(kTickMs, options_.frameTop, options_.frameHeight);
    if (options_.startLevel != 0) {
        flow_.startAtLevel(options_.startLevel);
    } else {
        trace_.title(now_);
    }
    std::optional<ScriptEvent> next = script.next();
    for (;;) {
        // This millisecond's events in file order, then its timers.
        for (; next && next->ms == now_; next = script.next()) {
            if (next->kind == ScriptEvent::Kind::Quit) {
                return;
            }
            deliver(*next);
        }
        flow_.advanceTo(now_);
        if (flow_.ended() || !next) {
            return;
        }
        // Skip the quiet milliseconds: nothing happens before the next event or timer.
        std::int64_t until = next->ms;
        const std::int64_t due = flow_.nextDue();
        // Before a held-up clock no timer runs after the last one that ran on time.
        const bool heldUp = next->kind == ScriptEvent::Kind::Late && due > next->since;
        if (due > now_ && due < until && !heldUp) {
            until = due;
        }
        now_ = until;
    }
}

void Simulator::deliver(const ScriptEvent& event) {
    playEvent(flow_, event, now_, frame_);
}

void Simulator::showMessage(std::string_view text) {
    trace_.message(now_, text);
}

void Simulator::titleChanged(const TitleState& title) {
    if (title.visible && !titleShown_) {
        trace_.title(now_);
    }
    titleShown_ = title.visible;
}

void Simulator::levelOpened(int n, const Level&) {
    trace_.open(now_, n);
}

void Simulator::levelClosed(int n) {
    trace_.close(now_, n);
}

FrameGeometry Simulator::levelFrame(int) const {
    return frame_;
}

void Simulator::endProgram() {
    trace_.end(now_);
}

}  // namespace dovavu::sim
