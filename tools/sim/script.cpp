// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/script.h"

#include <charconv>
#include <optional>

namespace dovavu::sim {
namespace {

// Turns the text of a script into a list of timed events, or throws at the first line it cannot
// accept. parseScript() cuts the text into lines, splitFields() cuts a line at its blanks, and
// parseLine() checks the fields and builds one event; parseScript() then makes sure that times
// never go back. The fields are views into the caller's text, so nothing is copied until an error
// message is put together.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Runs of blanks count as one separator, and blanks at either end leave no empty field: "  10
// quit " gives "10" and "quit". Callers rely on this when they take the first character of a field
// unasked. The views last only as long as the text behind the line.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

// Digits only: no sign, no blanks, no fraction.
std::optional<std::int64_t> wholeNumber(std::string_view field, std::int64_t max) {
    if (field.empty()) {
        return std::nullopt;
    }
    // from_chars would accept "-5" and would stop quietly at the x of "5x"; this loop refuses both
    // beforehand.
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A run of digits too long for 64 bits, such as 9223372036854775808, is reported through ec,
    // so it is refused like a value above max and does not wrap round.
    if (ec != std::errc{} || end != field.data() + field.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// Control characters are shown as \xNN, so the message stays on one line.
std::string quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : s) {
        // char may be signed. Without the cast a byte of a UTF-8 letter could be negative, pass
        // for a control character and index kHex out of range.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f) {
            out += "\\x";
            // The high half of the byte comes first: 0x1b gives 1 and then b, shown as \x1b.
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string describe(int lineNumber, std::string_view line, std::string_view reason) {
    return "script line " + std::to_string(lineNumber) + ": " + std::string(reason) + ": " +
           quoted(line);
}

// Needs at least one field, which parseScript() ensures by skipping blank lines. The order of
// times is not checked here, since that takes the event before.
ScriptEvent parseLine(std::string_view line, int lineNumber,
                      const std::vector<std::string_view>& f) {
    const auto fail = [&](std::string_view reason) -> ScriptError {
        return ScriptError(lineNumber, line, reason);
    };
    ScriptEvent event;
    event.line = lineNumber;
    const auto ms = wholeNumber(f[0], kMaxScriptMs);
    if (!ms) {
        throw fail("the time " + quoted(f[0]) +
                   " is not a whole number of milliseconds from 0 to " +
                   std::to_string(kMaxScriptMs));
    }
    event.ms = *ms;
    if (f.size() < 2) {
        throw fail("an event is missing after the time");
    }
    const std::string_view verb = f[1];
    // The count must match exactly, so a comment cannot follow an event: "5 quit # done" has four
    // fields and is refused.
    const auto wantFields = [&](std::size_t n, std::string_view form) {
        if (f.size() != n) {
            throw fail("expected \"" + std::string(form) + "\"");
        }
    };
    if (verb == "down" || verb == "up") {
        wantFields(3, "<ms> " + std::string(verb) + " <key code>");
        // The limit is the largest 32-bit int, so the cast to int below loses nothing.
        const auto code = wholeNumber(f[2], 2147483647);
        if (!code) {
            throw fail("the key code " + quoted(f[2]) + " is not a whole number");
        }
        event.kind = verb == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
        event.value = static_cast<int>(*code);
    } else if (verb == "press") {
        wantFields(3, "<ms> press <character>");
        const std::string_view ch = f[2];
        // A space can never get here because it separates fields, and a letter of two UTF-8 bytes
        // fails the size test.
        if (ch.size() != 1 || ch[0] < '!' || ch[0] > '~') {
            throw fail(quoted(ch) + " is not one printable ASCII character");
        }
        event.kind = ScriptEvent::Kind::Press;
        event.value = ch[0];
    } else if (verb == "click") {
        wantFields(3, "<ms> click next|kill|controls");
        const std::string_view button = f[2];
        if (button == "next") {
            event.kind = ScriptEvent::Kind::ClickNext;
        } else if (button == "kill") {
            event.kind = ScriptEvent::Kind::ClickKill;
        } else if (button == "controls") {
            event.kind = ScriptEvent::Kind::ClickControls;
        } else {
            throw fail("no button " + quoted(button) + " (next, kill or controls)");
        }
    } else if (verb == "quit") {
        wantFields(2, "<ms> quit");
        event.kind = ScriptEvent::Kind::Quit;
    } else {
        throw fail("unknown event " + quoted(verb) + " (down, up, press, click or quit)");
    }
    return event;
}

}  // namespace

// The message holds its own copy of the line, so the error can outlive the script's text.
ScriptError::ScriptError(int lineNumber, std::string_view line, std::string_view reason)
    : std::runtime_error(describe(lineNumber, line, reason)), lineNumber_(lineNumber) {}

std::vector<ScriptEvent> parseScript(std::string_view text) {
    std::vector<ScriptEvent> events;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without a newline, end is the size of the text, so pos moves past it
        // and the loop stops.
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto fields = splitFields(line);
        if (fields.empty() || fields[0].front() == '#') {
            continue;
        }
        ScriptEvent event = parseLine(line, lineNumber, fields);
        // Equal times are allowed and keep their order in the script: 100, 100, 120 passes, while
        // 100, 90 throws. The comparison is with the last event, not the last line.
        if (!events.empty() && event.ms < events.back().ms) {
            throw ScriptError(lineNumber, line,
                              "the time goes back from " + std::to_string(events.back().ms) +
                                  " (line " + std::to_string(events.back().line) + ") to " +
                                  std::to_string(event.ms));
        }
        events.push_back(event);
    }
    return events;
}

}  // namespace dovavu::sim
