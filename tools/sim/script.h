// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulator's input: one event per line, "<ms> <verb> [argument]". The whole script is read
// before anything is played, so a bad line never leaves half a run behind.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovavu::sim {

struct ScriptEvent {
    enum class Kind { Down, Up, Press, ClickNext, ClickKill, ClickControls, Quit };

    std::int64_t ms = 0;  // virtual milliseconds from the start of the run
    Kind kind = Kind::Quit;
    int value = 0;  // the key code of Down and Up, the character code of Press
    int line = 0;   // 1-based line of the script it came from
    bool operator==(const ScriptEvent&) const = default;
};

// The latest time a script may name; keeps every timer's due time far inside 64 bits.
inline constexpr std::int64_t kMaxScriptMs = 1'000'000'000'000'000'000;

// A line that cannot be read. what() is one line naming the line number and the line itself.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(int lineNumber, std::string_view line, std::string_view reason);
    int lineNumber() const { return lineNumber_; }

  private:
    int lineNumber_;
};

// Reads a whole script. Blank lines and lines whose first non-blank character is '#' are skipped;
// fields are separated by spaces or tabs; a line may end in "\r\n". Throws ScriptError at the
// first bad line.
std::vector<ScriptEvent> parseScript(std::string_view text);

}  // namespace dovavu::sim
