// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/trace.h"

#include <charconv>
#include <cmath>

namespace dovavu::sim {
namespace {

// Writes what happens in a run as JSON, one object per line. The append functions add single
// values to a string; the writer's event methods use them to build a line in buffer_, and
// endLine() closes it and flushes once this many bytes are waiting. frameLine() builds its text
// apart from the buffer, so it works without a writer. A failed write is remembered in failed_ and
// reported by flush(); the destructor also flushes but drops the result, so a caller who wants to
// know must call flush() first.
constexpr std::size_t kFlushAt = 64 * 1024;

// Stays a template so that a float is written as a float: 0.1f comes out as 0.1, but widened to
// double first it would be 0.10000000149011612. to_chars ignores the locale, so the decimal sign
// is always a point, as JSON requires.
template <typename Real>
void appendReal(std::string& out, Real v) {
    if (!std::isfinite(v)) {
        out += "null";  // JSON has no infinities; positions never get there
        return;
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

void appendRect(std::string& out, const Rect& r) {
    out += '[';
    appendNumber(out, r.left);
    out += ',';
    appendNumber(out, r.top);
    out += ',';
    appendNumber(out, r.width);
    out += ',';
    appendNumber(out, r.height);
    out += ']';
}

void appendPoint(std::string& out, float x, float y) {
    out += '[';
    appendNumber(out, x);
    out += ',';
    appendNumber(out, y);
    out += ']';
}

// Writes its own leading comma, so it cannot be the first member of an object. The key is not
// escaped and must be plain text. The value is an integer, so flags such as airborne appear as
// numbers.
void appendField(std::string& out, std::string_view key, std::int64_t v) {
    out += ",\"";
    out += key;
    out += "\":";
    appendNumber(out, v);
}

// Unlike appendField() it writes no comma, because it also serves as the first member of an
// object; the caller puts the commas between.
void appendBool(std::string& out, std::string_view key, bool v) {
    out += '"';
    out += key;
    out += "\":";
    out += v ? "true" : "false";
}

// Pictures that are built in all share the name "design"; the others go by their file.
std::string_view pictureName(const Picture& picture) {
    return picture.builtIn == BuiltIn::None ? std::string_view(picture.file) : "design";
}

}  // namespace

void appendNumber(std::string& out, std::int64_t v) {
    // Room enough: the longest 64-bit value, -9223372036854775808, takes 20 characters.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

void appendNumber(std::string& out, float v) {
    appendReal(out, v);
}

void appendNumber(std::string& out, double v) {
    appendReal(out, v);
}

void appendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : s) {
        // The unsigned value keeps bytes from 0x80 up out of the control character test where char
        // is signed, so UTF-8 text passes through unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The start line has no "t", so it does not go through event().
void TraceWriter::start(int tickMs, double frameTop, double frameHeight) {
    buffer_ += "{\"event\":\"start\"";
    appendField(buffer_, "tickMs", tickMs);
    buffer_ += ",\"frameTop\":";
    appendNumber(buffer_, frameTop);
    buffer_ += ",\"frameHeight\":";
    appendNumber(buffer_, frameHeight);
    buffer_ += '}';
    endLine();
}

// Leaves the object open: the caller adds its fields, the closing brace and endLine(). open(40, 2)
// thus gives {"t":40,"event":"open","level":2}. The name is not escaped.
void TraceWriter::event(std::int64_t t, std::string_view name) {
    buffer_ += "{\"t\":";
    appendNumber(buffer_, t);
    buffer_ += ",\"event\":\"";
    buffer_ += name;
    buffer_ += '"';
}

void TraceWriter::title(std::int64_t t) {
    event(t, "title");
    buffer_ += '}';
    endLine();
}

void TraceWriter::open(std::int64_t t, int level) {
    event(t, "open");
    appendField(buffer_, "level", level);
    buffer_ += '}';
    endLine();
}

void TraceWriter::message(std::int64_t t, std::string_view text) {
    event(t, "message");
    buffer_ += ",\"text\":";
    // Message text may hold quotes or line breaks; escaping them keeps the object valid and on one
    // line.
    appendString(buffer_, text);
    buffer_ += '}';
    endLine();
}

void TraceWriter::close(std::int64_t t, int level) {
    event(t, "close");
    appendField(buffer_, "level", level);
    buffer_ += '}';
    endLine();
}

void TraceWriter::end(std::int64_t t) {
    event(t, "end");
    buffer_ += '}';
    endLine();
}

std::string TraceWriter::frameLine(std::int64_t t, int levelNumber, const Level& level) {
    const Scene& scene = level.scene();
    const LevelState& state = level.state();
    std::string out;
    out.reserve(512);
    out += "{\"t\":";
    appendNumber(out, t);
    appendField(out, "level", levelNumber);
    appendField(out, "tick", level.frameTicks());
    out += ",\"hero\":";
    appendRect(out, scene.image1.box);
    out += ",\"picture\":";
    appendString(out, pictureName(scene.image1.picture));
    appendField(out, "airborne", state.airborne);
    appendField(out, "verticalSpeed", state.verticalSpeed);
    appendField(out, "walkDirection", state.walkDirection);
    appendField(out, "walkFrame", state.walkFrame);
    appendField(out, "rightHeld", state.rightHeld);
    appendField(out, "leftHeld", state.leftHeld);
    out += ",\"sword\":[";
    appendNumber(out, scene.sword.x1);
    out += ',';
    appendNumber(out, scene.sword.y1);
    out += ',';
    appendNumber(out, scene.sword.x2);
    out += ',';
    appendNumber(out, scene.sword.y2);
    out += ']';
    appendField(out, "swingActive", state.swingActive);
    out += ",\"swingAngle\":";
    appendNumber(out, state.swingAngle);
    appendField(out, "thrustActive", state.thrustActive);
    appendField(out, "thrustStep", state.thrustStep);
    out += ",\"enemies\":[";
    // Each enemy is one array of five: left, top, width, height and its enemyDead value. Dead ones
    // stay in the list, so an enemy keeps its position from line to line.
    for (int i = 0; i < kEnemyCount; ++i) {
        const Rect& box = scene.blib[static_cast<std::size_t>(i)].box;
        out += i == 0 ? "[" : ",[";
        appendNumber(out, box.left);
        out += ',';
        appendNumber(out, box.top);
        out += ',';
        appendNumber(out, box.width);
        out += ',';
        appendNumber(out, box.height);
        out += ',';
        // The explicit type picks the integer overload; a plain int would fit the integer, float
        // and double ones equally well and not compile.
        appendNumber(out, std::int64_t{state.enemyDead[static_cast<std::size_t>(i)]});
        out += ']';
    }
    out += ']';
    appendField(out, "enemyJumpSpeed", state.enemyJumpSpeed);
    out += ",\"key\":";
    appendPoint(out, scene.key.box.left, scene.key.box.top);
    const Rect& shape7 = scene.platform(Platform::shape7);
    out += ",\"shape7\":";
    appendPoint(out, shape7.left, shape7.top);
    out += ",\"timers\":{";
    const Scheduler& timers = level.timers();
    appendBool(out, "blibleft", timers.enabled(TimerId::blibleft));
    out += ',';
    appendBool(out, "blibright", timers.enabled(TimerId::blibright));
    out += ',';
    appendBool(out, "blibjump", timers.enabled(TimerId::blibjump));
    // Closes the timers and then the whole line's object.
    out += "}}";
    return out;
}

void TraceWriter::frame(std::int64_t t, int levelNumber, const Level& level) {
    buffer_ += frameLine(t, levelNumber, level);
    endLine();
}

void TraceWriter::endLine() {
    buffer_ += '\n';
    // Tested only after a whole line, so the buffer may pass the limit by part of a line but is
    // never handed over in the middle of one.
    if (buffer_.size() >= kFlushAt) {
        flush();
    }
}

bool TraceWriter::flush() {
    if (!buffer_.empty()) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
            failed_ = true;
        }
        // Emptied even after a failed write: those lines are lost, but the buffer does not grow
        // without end and nothing is written twice.
        buffer_.clear();
    }
    // Runs even with nothing buffered here, since the stream has a buffer of its own and an error
    // such as a full disk may show only now.
    if (std::fflush(out_) != 0) {
        failed_ = true;
    }
    // failed_ is never reset, so one failure makes every later flush() return false.
    return !failed_;
}

}  // namespace dovavu::sim
