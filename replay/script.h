// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulator's input: one event per line, "<ms> <verb> [argument]", read as a stream one line
// at a time, so that a script of any length is played in the same memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovavu {

struct ScriptEvent {
    enum class Kind {
        Down,
        Up,
        Press,
        ClickNext,
        ClickKill,
        ClickControls,
        Quit,
        Frame,  // from now on the level windows' outer top and height are frameTop, frameHeight
        Late    // the clock was held up after the timers of 'since' ran; the due ones fire once now
    };

    std::int64_t ms = 0;  // virtual milliseconds from the start of the run
    Kind kind = Kind::Quit;
    int value = 0;          // the key code of Down and Up, the character code of Press
    std::int64_t line = 0;  // 1-based line of the script it came from
    double frameTop = 0;    // twips, of Frame
    double frameHeight = 0;
    std::int64_t since = 0;  // of Late: the last millisecond whose timers ran on time
    // Of Quit: the game ended while the message box shown in this millisecond was open.
    bool inMessage = false;
    bool operator==(const ScriptEvent&) const = default;
};

// The first line of a recording names the game that made it: "# Recorded by dovavu VERSION ...".
inline constexpr std::string_view kRecordedBy = "# Recorded by dovavu ";

// The line the reader reads back as the same event (its line number aside), without a line end.
std::string scriptLine(const ScriptEvent& event);

// The latest time a script may name; keeps every timer's due time far inside 64 bits.
inline constexpr std::int64_t kMaxScriptMs = 1'000'000'000'000'000'000;

// The longest line a script may have, not counting its "\n" or "\r\n". Far above any real event,
// it keeps a script that is not one (a binary file, an endless line) from filling the memory.
inline constexpr std::size_t kMaxLineBytes = 4096;

// How much of a bad line a message shows, in characters.
inline constexpr std::size_t kShownChars = 80;

// A line that cannot be read. what() is one line naming the line number and the line itself,
// at most its first kShownChars characters, control bytes and broken UTF-8 shown as \xNN.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(std::int64_t lineNumber, std::string_view line, std::string_view reason);
    std::int64_t lineNumber() const { return lineNumber_; }

  private:
    std::int64_t lineNumber_;
};

// The text as a message quotes it: in double quotes, at most kShownChars characters (then "..."
// after the closing quote), control characters and bytes that are not UTF-8 as \xNN.
std::string quoteLine(std::string_view text);

// Reads one line (without its line end). Nothing for a blank line or one whose first non-blank
// character is '#'; fields are separated by spaces or tabs. Throws ScriptError for a bad line.
std::optional<ScriptEvent> parseLine(std::string_view line, std::int64_t lineNumber);

// What the play of a script needs to know of its lines ahead beyond what a reading running ahead
// of it for the next late line tells: learnt by the check, which reads every line, in file order.
struct ScriptOutline {
    // A late line that holds timers further back than any late line before it: its SINCE lies
    // before an earlier late line's millisecond. Any other late line holds no more than the next
    // one ahead of it.
    struct Hold {
        std::int64_t line = 0;
        std::int64_t since = 0;
    };

    bool lateLines = false;
    // Those late lines up to the first quit line, in file order, each kept only while no later
    // one holds from further back: their SINCE increases. Empty for a recording of the game's.
    std::vector<Hold> deepHolds;
    // Where the play ends at the latest: nothing after the first quit line is played.
    std::optional<ScriptEvent> quit;

    void add(const ScriptEvent& event);

  private:
    std::int64_t lastLateMs_ = -1;
};

// A script's events in file order, one at a time: a reader, or a checked script played again.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // The next event, or nothing at the end of the script.
    virtual std::optional<ScriptEvent> next() = 0;
};

// Reads a script one line at a time from a source of bytes, checking that the times never
// decrease. Holds one chunk of input and at most one line: its memory does not grow with the
// script.
class ScriptReader final : public EventSource {
  public:
    // Fills the buffer with up to 'size' bytes and returns how many; 0 at the end of the script.
    // May throw: the reader passes its exceptions on.
    using Source = std::function<std::size_t(char* into, std::size_t size)>;

    // Which lines become events: all, or only the late and quit lines (the others are only
    // split into fields, not read), for a reading that runs ahead of the play to its late lines.
    enum class Lines { All, LateAndQuit };

    explicit ScriptReader(Source source, Lines lines = Lines::All);

    // The next event, or nothing at the end of the script. Throws ScriptError at a bad line.
    std::optional<ScriptEvent> next() override;

    // The version of the game that recorded the script, once its first line has been read; empty
    // for a script written by hand.
    const std::string& recordedBy() const { return recordedBy_; }

  private:
    bool fill();
    // The next line without its line end, valid until the next call; false at the end.
    bool nextLine(std::string_view& line);
    [[noreturn]] void tooLong(std::string_view start) const;

    Source source_;
    Lines lines_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::string partial_;  // a line that runs over the end of a chunk
    std::int64_t lineNumber_ = 0;
    std::optional<ScriptEvent> last_;
    std::string recordedBy_;
};

// A whole script held in memory, read by the same reader: for tests and short scripts.
std::vector<ScriptEvent> parseScript(std::string_view text);

}  // namespace dovavu
