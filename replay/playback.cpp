// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/playback.h"

#include <algorithm>
#include <cstring>

namespace dovavu {
namespace {

// Plays a script's events in file order and works out, after each step, from when on timers must
// wait for a late line still to come. Construction sets up a checked outline of the script and up
// to two readings: one for play, and one running ahead over late and quit lines. next() hands out
// the event read ahead, then lookAhead() brings the second reading and the outline's deep holds
// level with the new one.
ScriptOutline outlineOf(ScriptInput& input) {
    return input.outline();
}

std::unique_ptr<EventSource> aheadOf(ScriptInput& input) {
    return input.outline().lateLines ? input.play(ScriptReader::Lines::LateAndQuit) : nullptr;
}

// A reading of a script held in memory.
ScriptReader::Source textSource(const std::string& text) {
    // The position lives in the closure, so each source reads from the start on its own; the text
    // is held by reference and must outlive it.
    return [&text, at = std::size_t{0}](char* into, std::size_t size) mutable {
        const std::size_t n = std::min(size, text.size() - at);
        if (n > 0) {
            std::memcpy(into, text.data() + at, n);
        }
        at += n;
        return n;
    };
}

ScriptOutline outlineOf(const std::string& text) {
    ScriptOutline outline;
    ScriptReader check(textSource(text));
    while (const auto event = check.next()) {
        outline.add(*event);
    }
    return outline;
}

}  // namespace

ScriptPlayback::ScriptPlayback(ScriptInput& input)
    : ScriptPlayback(input.play(), aheadOf(input), outlineOf(input)) {}

ScriptPlayback::ScriptPlayback(std::string text) : text_(std::move(text)) {
    outline_ = outlineOf(text_);
    events_ = std::make_unique<ScriptReader>(textSource(text_));
    if (outline_.lateLines) {
        ahead_ =
            std::make_unique<ScriptReader>(textSource(text_), ScriptReader::Lines::LateAndQuit);
    }
    next_ = events_->next();
    lookAhead();
}

ScriptPlayback::ScriptPlayback(std::unique_ptr<EventSource> events,
                               std::unique_ptr<EventSource> ahead, ScriptOutline outline)
    : events_(std::move(events)), ahead_(std::move(ahead)), outline_(std::move(outline)) {
    start();
}

void ScriptPlayback::start() {
    const std::optional<ScriptEvent>& quit = outline_.quit;
    if (quit && quit->inMessage) {
        quitInMessageMs_ = quit->ms;
    }
    next_ = events_->next();
    lookAhead();
}

std::optional<ScriptEvent> ScriptPlayback::next() {
    // Copied first, since reading ahead overwrites next_.
    std::optional<ScriptEvent> event = next_;
    if (next_) {
        next_ = events_->next();
        lookAhead();
    }
    return event;
}

// The late lines from the next event on: the next one, read ahead, and the deep holds beyond it,
// the first of which holds from further back than all the others.
void ScriptPlayback::lookAhead() {
    holdSince_ = std::numeric_limits<std::int64_t>::max();
    if (!next_) {
        return;
    }
    const std::int64_t line = next_->line;
    // A late line that is itself next_ is kept: it holds timers until next() takes it.
    while (ahead_ && (!nextLate_ || nextLate_->line < line)) {
        nextLate_ = ahead_->next();
        if (!nextLate_ || nextLate_->kind == ScriptEvent::Kind::Quit) {
            nextLate_.reset();
            ahead_.reset();  // no late line is played after the quit line
        }
    }
    const auto& deep = outline_.deepHolds;
    while (deep_ < deep.size() && deep[deep_].line < line) {
        ++deep_;
    }
    if (nextLate_) {
        holdSince_ = nextLate_->since;
    }
    // Deep holds have rising since values, so the first unplayed one is the earliest: with
    // nextLate_ since 120 and deep holds since 80 and 95, holdSince_ becomes 80 and a timer due at
    // 90 waits.
    if (deep_ < deep.size()) {
        holdSince_ = std::min(holdSince_, deep[deep_].since);
    }
}

}  // namespace dovavu
