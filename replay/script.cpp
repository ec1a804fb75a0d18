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

// The length of the well-formed UTF-8 character of two bytes or more starting at i, or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto u = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xbf;
    if (u >= 0xc2 && u <= 0xdf) {
        n = 2;
    } else if (u >= 0xe0 && u <= 0xef) {
        n = 3;
        lo = u == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        hi = u == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (u >= 0xf0 && u <= 0xf4) {
        n = 4;
        lo = u == 0xf0 ? 0x90 : 0x80;
        hi = u == 0xf4 ? 0x8f : 0xbf;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) {
        return 0;
    }
    for (std::size_t k = 2; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (c < 0x80 || c > 0xbf) {
            return 0;
        }
    }
    return n;
}

std::string describe(std::int64_t lineNumber, std::string_view line, std::string_view reason) {
    return "script line " + std::to_string(lineNumber) + ": " + std::string(reason) + ": " +
           quoteLine(line);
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
    const std::string_view verb = f[1];
    const auto wantFields = [&](std::size_t n, std::string_view form) {
        if (f.size() != n) {
            throw fail("expected \"" + std::string(form) + "\"");
        }
    };
    if (verb == "down" || verb == "up") {
        wantFields(3, "<ms> " + std::string(verb) + " <key code>");
        const auto code = wholeNumber(f[2], 2147483647);
        if (!code) {
            throw fail("the key code " + quoteLine(f[2]) + " is not a whole number");
        }
        event.kind = verb == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
        event.value = static_cast<int>(*code);
    } else if (verb == "press") {
        wantFields(3, "<ms> press <character>");
        const std::string_view ch = f[2];
        if (ch.size() != 1 || ch[0] < '!' || ch[0] > '~') {
            throw fail(quoteLine(ch) + " is not one printable ASCII character");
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
            throw fail("no button " + quoteLine(button) + " (next, kill or controls)");
        }
    } else if (verb == "quit") {
        if (f.size() != 2 && (f.size() != 3 || f[2] != "message")) {
            throw fail("expected \"<ms> quit\" or \"<ms> quit message\"");
        }
        event.kind = ScriptEvent::Kind::Quit;
        event.inMessage = f.size() == 3;
    } else if (verb == "frame") {
        wantFields(4, "<ms> frame <top> <height>");
        const auto top = realNumber(f[2]);
        const auto height = realNumber(f[3]);
        if (!top || !height) {
            throw fail("the frame " + quoteLine(!top ? f[2] : f[3]) + " is not a number of twips");
        }
        event.kind = ScriptEvent::Kind::Frame;
        event.frameTop = *top;
        event.frameHeight = *height;
    } else if (verb == "late") {
        wantFields(3, "<ms> late <since>");
        const auto since = wholeNumber(f[2], event.ms);
        if (!since) {
            throw fail("the last timer run " + quoteLine(f[2]) +
                       " is not a whole number of milliseconds from 0 to the event's time");
        }
        event.kind = ScriptEvent::Kind::Late;
        event.since = *since;
    } else {
        throw fail("unknown event " + quoteLine(verb) +
                   " (down, up, press, click, quit, frame or late)");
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

ScriptReader::ScriptReader(Source source) : source_(std::move(source)), chunk_(kChunkBytes) {}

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
        std::optional<ScriptEvent> event = parseLine(line, lineNumber_);
        if (!event) {
            continue;
        }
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
    const auto real = [&line](double v) {
        char digits[32];
        // The shortest form that reads back as the same number.
        line.append(digits, writeReal(digits, v));
    };
    switch (event.kind) {
        case ScriptEvent::Kind::Down:
            line += " down " + std::to_string(event.value);
            break;
        case ScriptEvent::Kind::Up:
            line += " up " + std::to_string(event.value);
            break;
        case ScriptEvent::Kind::Press:
            line += " press ";
            line += static_cast<char>(event.value);
            break;
        case ScriptEvent::Kind::ClickNext:
            line += " click next";
            break;
        case ScriptEvent::Kind::ClickKill:
            line += " click kill";
            break;
        case ScriptEvent::Kind::ClickControls:
            line += " click controls";
            break;
        case ScriptEvent::Kind::Quit:
            line += event.inMessage ? " quit message" : " quit";
            break;
        case ScriptEvent::Kind::Frame:
            line += " frame ";
            real(event.frameTop);
            line += ' ';
            real(event.frameHeight);
            break;
        case ScriptEvent::Kind::Late:
            line += " late " + std::to_string(event.since);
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
