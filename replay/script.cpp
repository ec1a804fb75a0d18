// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "replay/numbers.h"
#include "replay/program_edge.h"

namespace dovavu {
namespace {

// Big enough that reading costs next to nothing, small enough not to matter in memory.
constexpr std::size_t kChunkBytes = 64 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first fields of a line; no event has more than four, so a fifth only means "too many".
struct Fields {
    std::array<std::string_view, 5> field;
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return field[i]; }
    std::size_t size() const { return count; }
};

Fields splitFields(std::string_view line) {
    Fields f;
    std::size_t i = 0;
    while (i < line.size() && f.count < f.field.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            f.field[f.count++] = line.substr(start, i - start);
        }
    }
    return f;
}

// Digits only: no sign, no blanks, no fraction. Up to 18 digits cannot overflow; a longer field
// (leading zeros, say) stops as soon as its value passes max.
std::optional<std::int64_t> wholeNumber(std::string_view field, std::int64_t max) {
    if (field.empty()) {
        return std::nullopt;
    }
    const bool checked = field.size() > 18;
    std::int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (checked && (value > max / 10 || value * 10 > max - digit)) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

// The well-formed UTF-8 characters of two bytes or more, by their first byte: how many bytes
// they have, and the range of the second (no overlong forms, no surrogates, nothing above
// U+10FFFF); every later byte is 0x80 to 0xbf.
struct Utf8Lead {
    unsigned char first;
    unsigned char last;
    std::size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xc2, 0xdf, 2, 0x80, 0xbf}, {0xe0, 0xe0, 3, 0xa0, 0xbf}, {0xe1, 0xec, 3, 0x80, 0xbf},
    {0xed, 0xed, 3, 0x80, 0x9f}, {0xee, 0xef, 3, 0x80, 0xbf}, {0xf0, 0xf0, 4, 0x90, 0xbf},
    {0xf1, 0xf3, 4, 0x80, 0xbf}, {0xf4, 0xf4, 4, 0x80, 0x8f},
};

bool inRange(char c, unsigned low, unsigned high) {
    const auto u = static_cast<unsigned char>(c);
    return u >= low && u <= high;
}

// The length of the well-formed UTF-8 character of two bytes or more starting at i, or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto u = static_cast<unsigned char>(s[i]);
    const auto lead = std::find_if(std::begin(kUtf8Leads), std::end(kUtf8Leads),
                                   [u](const Utf8Lead& l) { return u >= l.first && u <= l.last; });
    if (lead == std::end(kUtf8Leads) || i + lead->length > s.size() ||
        !inRange(s[i + 1], lead->secondLow, lead->secondHigh)) {
        return 0;
    }
    for (std::size_t k = 2; k < lead->length; ++k) {
        if (!inRange(s[i + k], 0x80, 0xbf)) {
            return 0;
        }
    }
    return lead->length;
}

std::string describe(std::int64_t lineNumber, std::string_view line, std::string_view reason) {
    return "script line " + std::to_string(lineNumber) + ": " + std::string(reason) + ": " +
           quoteLine(line);
}

using Kind = ScriptEvent::Kind;

// Reads the fields after a line's verb into the event: nothing when they read, else why not.
using ReadArguments = std::string (*)(const Fields& f, ScriptEvent& event);
// Writes the event's arguments after its verb.
using WriteArguments = void (*)(const ScriptEvent& event, std::string& line);

std::string readKeyCode(const Fields& f, ScriptEvent& event) {
    const auto code = wholeNumber(f[2], 2147483647);
    if (!code) {
        return "the key code " + quoteLine(f[2]) + " is not a whole number";
    }
    event.value = static_cast<int>(*code);
    return {};
}

std::string readCharacter(const Fields& f, ScriptEvent& event) {
    const std::string_view ch = f[2];
    if (ch.size() != 1 || ch[0] < '!' || ch[0] > '~') {
        return quoteLine(ch) + " is not one printable ASCII character";
    }
    event.value = ch[0];
    return {};
}

std::string readFrame(const Fields& f, ScriptEvent& event) {
    const auto top = realNumber(f[2]);
    const auto height = realNumber(f[3]);
    if (!top || !height) {
        return "the frame " + quoteLine(!top ? f[2] : f[3]) + " is not a number of twips";
    }
    event.frameTop = *top;
    event.frameHeight = *height;
    return {};
}

std::string readSince(const Fields& f, ScriptEvent& event) {
    const auto since = wholeNumber(f[2], event.ms);
    if (!since) {
        return "the last timer run " + quoteLine(f[2]) +
               " is not a whole number of milliseconds from 0 to the event's time";
    }
    event.since = *since;
    return {};
}

void writeValue(const ScriptEvent& event, std::string& line) {
    line += ' ';
    line += std::to_string(event.value);
}

void writeCharacter(const ScriptEvent& event, std::string& line) {
    line += ' ';
    line += static_cast<char>(event.value);
}

void writeFrame(const ScriptEvent& event, std::string& line) {
    for (const double v : {event.frameTop, event.frameHeight}) {
        char digits[32];
        line += ' ';
        // The shortest form that reads back as the same number.
        line.append(digits, writeReal(digits, v));
    }
}

void writeSince(const ScriptEvent& event, std::string& line) {
    line += ' ';
    line += std::to_string(event.since);
}

// One form of a script line after its time: the reader, the writer and the messages all go by
// these rows. A verb of several rows is told apart by the word after it.
struct Verb {
    std::string_view name;
    std::string_view word;       // the word that follows the verb in this form, if any
    std::string_view choice;     // what the word is one of, as a message calls it, if it is
    std::string_view arguments;  // the fields read after them, as a message shows them
    std::size_t fields;          // of the whole line, its time included
    Kind kind;
    bool inMessage = false;
    ReadArguments read = nullptr;
    WriteArguments write = nullptr;
};

constexpr Verb kVerbs[] = {
    {"down", "", "", "<key code>", 3, Kind::Down, false, readKeyCode, writeValue},
    {"up", "", "", "<key code>", 3, Kind::Up, false, readKeyCode, writeValue},
    {"press", "", "", "<character>", 3, Kind::Press, false, readCharacter, writeCharacter},
    {"click", "next", "button", "", 3, Kind::ClickNext},
    {"click", "kill", "button", "", 3, Kind::ClickKill},
    {"click", "controls", "button", "", 3, Kind::ClickControls},
    {"quit", "", "", "", 2, Kind::Quit},
    {"quit", "message", "", "", 3, Kind::Quit, true},
    {"frame", "", "", "<top> <height>", 4, Kind::Frame, false, readFrame, writeFrame},
    {"late", "", "", "<since>", 3, Kind::Late, false, readSince, writeSince},
};

const Verb* findVerb(const Fields& f) {
    for (const Verb& verb : kVerbs) {
        if (verb.name == f[1] && verb.fields == f.size() &&
            (verb.word.empty() || verb.word == f[2])) {
            return &verb;
        }
    }
    return nullptr;
}

// The verbs, each once; or with a name, the words of its choice.
std::vector<std::string_view> words(std::string_view name = {}) {
    std::vector<std::string_view> out;
    for (const Verb& verb : kVerbs) {
        if (name.empty() && (out.empty() || out.back() != verb.name)) {
            out.push_back(verb.name);
        } else if (!name.empty() && verb.name == name && !verb.choice.empty()) {
            out.push_back(verb.word);
        }
    }
    return out;
}

// "a, b or c", or with a separator, "a|b|c".
std::string joined(const std::vector<std::string_view>& words, std::string_view separator = {}) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            out += !separator.empty() ? separator : i + 1 < words.size() ? ", " : " or ";
        }
        out += words[i];
    }
    return out;
}

// The verb's forms as a message shows them: "\"<ms> quit\" or \"<ms> quit message\"", the words
// of a choice in one: "\"<ms> click next|kill|controls\"".
std::string forms(std::string_view name) {
    std::string out;
    bool choiceShown = false;
    for (const Verb& verb : kVerbs) {
        if (verb.name != name || (choiceShown && !verb.choice.empty())) {
            continue;
        }
        std::string form = "\"<ms> " + std::string(name);
        if (!verb.choice.empty()) {
            form += " " + joined(words(name), "|");
            choiceShown = true;
        }
        for (const std::string_view part : {verb.choice.empty() ? verb.word : "", verb.arguments}) {
            if (!part.empty()) {
                form += " " + std::string(part);
            }
        }
        out += (out.empty() ? "" : " or ") + form + "\"";
    }
    return out;
}

// Why no row reads the line.
std::string whyNoVerb(const Fields& f) {
    const std::string_view name = f[1];
    const auto named = [name](const Verb& verb) { return verb.name == name; };
    const Verb* verb = std::find_if(std::begin(kVerbs), std::end(kVerbs), named);
    if (verb == std::end(kVerbs)) {
        return "unknown event " + quoteLine(name) + " (" + joined(words()) + ")";
    }
    if (!verb->choice.empty() && verb->fields == f.size()) {
        return "no " + std::string(verb->choice) + " " + quoteLine(f[2]) + " (" +
               joined(words(name)) + ")";
    }
    return "expected " + forms(name);
}

ScriptEvent parseEvent(std::int64_t lineNumber, std::string_view line, const Fields& f) {
    const auto fail = [&](std::string_view reason) -> ScriptError {
        return ScriptError(lineNumber, line, reason);
    };
    ScriptEvent event;
    event.line = lineNumber;
    const auto ms = wholeNumber(f[0], kMaxScriptMs);
    if (!ms) {
        throw fail("the time " + quoteLine(f[0]) +
                   " is not a whole number of milliseconds from 0 to " +
                   std::to_string(kMaxScriptMs));
    }
    event.ms = *ms;
    if (f.size() < 2) {
        throw fail("an event is missing after the time");
    }
    const Verb* verb = findVerb(f);
    if (verb == nullptr) {
        throw fail(whyNoVerb(f));
    }
    event.kind = verb->kind;
    event.inMessage = verb->inMessage;
    if (verb->read != nullptr) {
        const std::string why = verb->read(f, event);
        if (!why.empty()) {
            throw fail(why);
        }
    }
    return event;
}

}  // namespace

std::string quoteLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    const auto escape = [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 0xf];
    };
    std::size_t i = 0;
    for (std::size_t shown = 0; i < text.size() && shown < kShownChars; ++shown) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7f) {
            out += text[i++];
            continue;
        }
        const std::size_t n = u < 0x80 ? 0 : utf8Length(text, i);
        const bool c1Control =
            n == 2 && u == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (n == 0) {
            escape(text[i++]);
        } else if (c1Control) {
            escape(text[i++]);
            escape(text[i++]);
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    out += '"';
    if (i < text.size()) {
        out += "...";
    }
    return out;
}

ScriptError::ScriptError(std::int64_t lineNumber, std::string_view line, std::string_view reason)
    : std::runtime_error(describe(lineNumber, line, reason)), lineNumber_(lineNumber) {}

std::optional<ScriptEvent> parseLine(std::string_view line, std::int64_t lineNumber) {
    const Fields fields = splitFields(line);
    if (fields.size() == 0 || fields[0].front() == '#') {
        return std::nullopt;
    }
    return parseEvent(lineNumber, line, fields);
}

void ScriptOutline::add(const ScriptEvent& event) {
    if (quit) {
        return;
    }
    if (event.kind == ScriptEvent::Kind::Quit) {
        quit = event;
    } else if (event.kind == ScriptEvent::Kind::Late) {
        lateLines = true;
        if (event.since < lastLateMs_) {
            // An earlier hold that reaches back no further than this one holds nothing more.
            while (!deepHolds.empty() && deepHolds.back().since >= event.since) {
                deepHolds.pop_back();
            }
            deepHolds.push_back({event.line, event.since});
        }
        lastLateMs_ = event.ms;
    }
}

ScriptReader::ScriptReader(Source source, Lines lines)
    : source_(std::move(source)), lines_(lines), chunk_(kChunkBytes) {}

bool ScriptReader::fill() {
    if (atEnd_) {
        return false;
    }
    pos_ = 0;
    end_ = source_(chunk_.data(), chunk_.size());
    atEnd_ = end_ == 0;
    return !atEnd_;
}

void ScriptReader::tooLong(std::string_view start) const {
    throw ScriptError(lineNumber_, start,
                      "longer than " + std::to_string(kMaxLineBytes) + " bytes");
}

bool ScriptReader::nextLine(std::string_view& line) {
    partial_.clear();
    bool started = false;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            if (!started) {
                return false;
            }
            line = partial_;  // the last line, without a line end
            break;
        }
        if (!started) {
            started = true;
            ++lineNumber_;
        }
        const char* begin = chunk_.data() + pos_;
        const auto* lineEnd = static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_));
        const std::size_t piece = lineEnd ? static_cast<std::size_t>(lineEnd - begin) : end_ - pos_;
        if (partial_.size() + piece > kMaxLineBytes + 1) {  // + 1: a "\r" before the "\n"
            // Enough of its start for the message: no character takes more than four bytes.
            const std::size_t keep = 4 * kShownChars;
            std::string start = partial_.substr(0, keep);
            start.append(begin, std::min(piece, keep - start.size()));
            tooLong(start);
        }
        if (lineEnd) {
            if (partial_.empty()) {
                line = std::string_view(begin, piece);
            } else {
                partial_.append(begin, piece);
                line = partial_;
            }
            pos_ += piece + 1;
            break;
        }
        partial_.append(begin, piece);
        pos_ = end_;
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.size() > kMaxLineBytes) {
        tooLong(line);
    }
    return true;
}

std::optional<ScriptEvent> ScriptReader::next() {
    std::string_view line;
    while (nextLine(line)) {
        if (lineNumber_ == 1 && line.starts_with(kRecordedBy)) {
            const std::string_view rest = line.substr(kRecordedBy.size());
            recordedBy_ = rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size()));
        }
        const Fields fields = splitFields(line);
        if (fields.size() == 0 || fields[0].front() == '#') {
            continue;
        }
        if (lines_ == Lines::LateAndQuit && fields.size() >= 2 && fields[1] != "late" &&
            fields[1] != "quit") {
            continue;
        }
        std::optional<ScriptEvent> event = parseEvent(lineNumber_, line, fields);
        if (last_ && event->ms < last_->ms) {
            throw ScriptError(lineNumber_, line,
                              "the time goes back from " + std::to_string(last_->ms) + " (line " +
                                  std::to_string(last_->line) + ") to " +
                                  std::to_string(event->ms));
        }
        last_ = event;
        return event;
    }
    return std::nullopt;
}

std::string scriptLine(const ScriptEvent& event) {
    std::string line = std::to_string(event.ms);
    for (const Verb& verb : kVerbs) {
        if (verb.kind != event.kind || verb.inMessage != event.inMessage) {
            continue;
        }
        line += ' ';
        line += verb.name;
        if (!verb.word.empty()) {
            line += ' ';
            line += verb.word;
        }
        if (verb.write != nullptr) {
            verb.write(event, line);
        }
        break;
    }
    return line;
}

std::vector<ScriptEvent> parseScript(std::string_view text) {
    ScriptReader reader([&text](char* into, std::size_t size) {
        const std::size_t n = std::min(size, text.size());
        if (n > 0) {
            std::memcpy(into, text.data(), n);
        }
        text.remove_prefix(n);
        return n;
    });
    std::vector<ScriptEvent> events;
    while (auto event = reader.next()) {
        events.push_back(*event);
    }
    return events;
}

}  // namespace dovavu
