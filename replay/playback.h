// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A script as it is played: its events in file order, each read once for play, and what the
// lines ahead say about the time now. A late line holds every timer due after its SINCE until it
// is played, however far ahead it lies, so a second reading runs ahead of the play to the next
// late line, reading no line but the late and quit ones; the late lines beyond it that hold from
// further back, and the quit line, come from the script's check. Each reading holds one line;
// only those deeper holds are kept, and a recording of the game's has none.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "replay/script.h"
#include "replay/script_input.h"

namespace dovavu {

class ScriptPlayback {
  public:
    // A checked input, played from its start; it must outlive the playback. Throws as the
    // input's readings do.
    explicit ScriptPlayback(ScriptInput& input);
    // A script held in memory, checked first: for tests and short scripts. Throws ScriptError
    // at a bad line.
    explicit ScriptPlayback(std::string text);

    ScriptPlayback(const ScriptPlayback&) = delete;
    ScriptPlayback& operator=(const ScriptPlayback&) = delete;

    // The next event, or nothing at the end of the script; valid until next().
    const ScriptEvent* peek() const { return next_ ? &*next_ : nullptr; }
    // Takes the next event, and reads the one after it.
    std::optional<ScriptEvent> next();

    // Whether a timer due at 'due' waits for a late line not yet played.
    bool holds(std::int64_t due) const { return due > holdSince_; }
    // Whether the play ends in the message box shown at millisecond ms: the script's quit line
    // is a "quit message" of that millisecond.
    bool endsInMessage(std::int64_t ms) const { return ms == quitInMessageMs_; }

  private:
    ScriptPlayback(std::unique_ptr<EventSource> events, std::unique_ptr<EventSource> ahead,
                   ScriptOutline outline);
    void start();
    void lookAhead();

    std::string text_;  // the script held in memory, if it is
    std::unique_ptr<EventSource> events_;
    std::unique_ptr<EventSource> ahead_;  // none without late lines
    ScriptOutline outline_;
    std::optional<ScriptEvent> next_;
    std::optional<ScriptEvent> nextLate_;  // the next late line at or after next_
    std::size_t deep_ = 0;                 // the first of outline_.deepHolds not yet played
    // The earliest SINCE of a late line ahead; the end of time without one.
    std::int64_t holdSince_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t quitInMessageMs_ = -1;  // the millisecond of a "quit message" line, or -1
};

}  // namespace dovavu
