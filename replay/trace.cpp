// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/trace.h"

#include "level/timers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dovavu {
namespace {

// Written out in one go when full: a few hundred frame lines.
constexpr std::size_t kBufferBytes = 256 * 1024;
// Room any one number may take: an int64 has at most 20 characters, a double's shortest form 24.
constexpr std::size_t kNumberRoom = 32;
// Room a frame line may take, besides its picture's name: its text and about 50 numbers.
constexpr std::size_t kFrameRoom = 512 + 64 * kNumberRoom;

// Formats into a buffer that reserve() has made big enough.
struct Put {
    char* p;

    template <std::size_t N>
    void operator()(const char (&literal)[N]) {
        std::memcpy(p, literal, N - 1);
        p += N - 1;
    }
    void text(std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    void number(std::int64_t v) { p = std::to_chars(p, p + kNumberRoom, v).ptr; }

    template <typename Real>
    void real(Real v) {
        if (!std::isfinite(v)) {
            (*this)("null");  // JSON has no infinities; positions never get there
            return;
        }
        // Most positions are whole twips. Below 100000 a whole value's shortest form is its
        // digits (an exponent is never shorter), so they skip the general conversion; -0 keeps it.
        if (v > Real(-100000) && v < Real(100000)) {
            const auto whole = static_cast<std::int32_t>(v);
            if (static_cast<Real>(whole) == v && (whole != 0 || !std::signbit(v))) {
                number(whole);
                return;
            }
        }
        p = std::to_chars(p, p + kNumberRoom, v).ptr;
    }

    // 2^53: every whole double below it is exact as an int64.
    void whole(double v) {
        if (std::fabs(v) < 9007199254740992.0 && v == std::trunc(v)) {
            number(static_cast<std::int64_t>(v));
        } else {
            real(v);
        }
    }

    void string(std::string_view s) {
        static constexpr char kHex[] = "0123456789abcdef";
        *p++ = '"';
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            switch (c) {
                case '"':
                    (*this)("\\\"");
                    break;
                case '\\':
                    (*this)("\\\\");
                    break;
                case '\n':
                    (*this)("\\n");
                    break;
                case '\r':
                    (*this)("\\r");
                    break;
                case '\t':
                    (*this)("\\t");
                    break;
                default:
                    if (u < 0x20) {
                        (*this)("\\u00");
                        *p++ = kHex[u >> 4];
                        *p++ = kHex[u & 0xf];
                    } else {
                        *p++ = c;
                    }
            }
        }
        *p++ = '"';
    }

    void rect(const Rect& r) {
        *p++ = '[';
        real(r.left);
        *p++ = ',';
        real(r.top);
        *p++ = ',';
        real(r.width);
        *p++ = ',';
        real(r.height);
        *p++ = ']';
    }

    void point(float x, float y) {
        *p++ = '[';
        real(x);
        *p++ = ',';
        real(y);
        *p++ = ']';
    }
};

// The room a string takes at worst: every byte as \u00NN, and the quotes.
std::size_t stringRoom(std::string_view s) {
    return 6 * s.size() + 2;
}

std::string_view pictureName(const Picture& picture) {
    return picture.builtIn == BuiltIn::None ? std::string_view(picture.file) : "design";
}

template <typename Format>
void appendWith(std::string& out, std::size_t room, Format format) {
    const std::size_t at = out.size();
    out.resize(at + room);
    Put put{out.data() + at};
    format(put);
    out.resize(static_cast<std::size_t>(put.p - out.data()));
}

}  // namespace

void appendNumber(std::string& out, std::int64_t v) {
    appendWith(out, kNumberRoom, [v](Put& put) { put.number(v); });
}

void appendNumber(std::string& out, float v) {
    appendWith(out, kNumberRoom, [v](Put& put) { put.real(v); });
}

void appendNumber(std::string& out, double v) {
    appendWith(out, kNumberRoom, [v](Put& put) { put.real(v); });
}

void appendWhole(std::string& out, double v) {
    appendWith(out, kNumberRoom, [v](Put& put) { put.whole(v); });
}

void appendString(std::string& out, std::string_view s) {
    appendWith(out, stringRoom(s), [s](Put& put) { put.string(s); });
}

TraceWriter::TraceWriter(std::FILE* out, std::string name)
    : out_(out), name_(std::move(name)), buffer_(kBufferBytes) {}

TraceWriter::~TraceWriter() {
    if (!failed_) {
        try {
            flush();
        } catch (const TraceError&) {
            // Reported by the flush() the program makes before it ends.
        }
    }
}

char* TraceWriter::reserve(std::size_t n) {
    if (buffer_.size() - used_ < n) {
        drain();
        if (buffer_.size() < n) {
            buffer_.resize(n);
        }
    }
    return buffer_.data() + used_;
}

void TraceWriter::start(double frameTop, double frameHeight) {
    Put put{reserve(128 + 3 * kNumberRoom)};
    put("{\"event\":\"start\",\"tickMs\":");
    put.number(kTickMs);
    put(",\"frameTop\":");
    put.whole(frameTop);
    put(",\"frameHeight\":");
    put.whole(frameHeight);
    put("}\n");
    commit(put.p);
}

void TraceWriter::eventLine(std::int64_t t, std::string_view name, const int* level) {
    Put put{reserve(64 + name.size() + 2 * kNumberRoom)};
    put("{\"t\":");
    put.number(t);
    put(",\"event\":\"");
    put.text(name);
    *put.p++ = '"';
    if (level) {
        put(",\"level\":");
        put.number(*level);
    }
    put("}\n");
    commit(put.p);
}

void TraceWriter::title(std::int64_t t) {
    eventLine(t, "title", nullptr);
}

void TraceWriter::open(std::int64_t t, int level) {
    eventLine(t, "open", &level);
}

void TraceWriter::close(std::int64_t t, int level) {
    eventLine(t, "close", &level);
}

void TraceWriter::end(std::int64_t t) {
    eventLine(t, "end", nullptr);
}

void TraceWriter::message(std::int64_t t, std::string_view text) {
    Put put{reserve(64 + kNumberRoom + stringRoom(text))};
    put("{\"t\":");
    put.number(t);
    put(",\"event\":\"message\",\"text\":");
    put.string(text);
    put("}\n");
    commit(put.p);
}

void TraceWriter::frame(std::int64_t t, int levelNumber, std::int64_t tick, const Level& level) {
    const Scene& scene = level.scene();
    const LevelState& state = level.state();
    const std::string_view picture = pictureName(scene.image1.picture);
    Put put{reserve(kFrameRoom + stringRoom(picture))};
    put("{\"t\":");
    put.number(t);
    put(",\"level\":");
    put.number(levelNumber);
    put(",\"tick\":");
    put.number(tick);
    put(",\"hero\":");
    put.rect(scene.image1.box);
    put(",\"picture\":");
    put.string(picture);
    put(",\"airborne\":");
    put.number(state.airborne);
    put(",\"verticalSpeed\":");
    put.number(state.verticalSpeed);
    put(",\"walkDirection\":");
    put.number(state.walkDirection);
    put(",\"walkFrame\":");
    put.number(state.walkFrame);
    put(",\"rightHeld\":");
    put.number(state.rightHeld);
    put(",\"leftHeld\":");
    put.number(state.leftHeld);
    put(",\"sword\":[");
    put.real(scene.sword.x1);
    *put.p++ = ',';
    put.real(scene.sword.y1);
    *put.p++ = ',';
    put.real(scene.sword.x2);
    *put.p++ = ',';
    put.real(scene.sword.y2);
    put("],\"swingActive\":");
    put.number(state.swingActive);
    put(",\"swingAngle\":");
    put.real(state.swingAngle);
    put(",\"thrustActive\":");
    put.number(state.thrustActive);
    put(",\"thrustStep\":");
    put.number(state.thrustStep);
    put(",\"enemies\":[");
    for (std::size_t i = 0; i < static_cast<std::size_t>(kEnemyCount); ++i) {
        const Rect& box = scene.blib[i].box;
        if (i > 0) {
            *put.p++ = ',';
        }
        *put.p++ = '[';
        put.real(box.left);
        *put.p++ = ',';
        put.real(box.top);
        *put.p++ = ',';
        put.real(box.width);
        *put.p++ = ',';
        put.real(box.height);
        *put.p++ = ',';
        put.number(state.enemyDead[i]);
        *put.p++ = ']';
    }
    put("],\"enemyJumpSpeed\":");
    put.number(state.enemyJumpSpeed);
    put(",\"key\":");
    put.point(scene.key.box.left, scene.key.box.top);
    const Rect& shape7 = scene.platform(Platform::shape7);
    put(",\"shape7\":");
    put.point(shape7.left, shape7.top);
    const Scheduler& timers = level.timers();
    const auto flag = [](bool on) { return on ? std::string_view("true") : "false"; };
    put(",\"timers\":{\"blibleft\":");
    put.text(flag(timers.enabled(TimerId::blibleft)));
    put(",\"blibright\":");
    put.text(flag(timers.enabled(TimerId::blibright)));
    put(",\"blibjump\":");
    put.text(flag(timers.enabled(TimerId::blibjump)));
    put("}}\n");
    commit(put.p);
}

void TraceWriter::fail(int error) {
    failed_ = true;
    failure_ = "cannot write the trace to " + name_ + ": " +
               (error != 0 ? std::strerror(error) : "the write failed");
    throw TraceError(failure_);
}

void TraceWriter::drain() {
    if (failed_) {
        throw TraceError(failure_);
    }
    if (used_ == 0) {
        return;
    }
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data(), 1, used_, out_);
    const bool whole = written == used_;
    used_ = 0;
    if (!whole) {
        fail(errno);
    }
}

void TraceWriter::flush() {
    drain();
    errno = 0;
    if (std::fflush(out_) != 0) {
        fail(errno);
    }
}

}  // namespace dovavu
