// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/trace.h"

#include "level/timers.h"
#include "replay/numbers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace dovavu {
namespace {

// Written out in one go when full: a few hundred frame lines.
constexpr std::size_t kBufferBytes = 256 * 1024;
// Room any one number may take: an int64 has at most 20 characters, a double's shortest form 24.
constexpr std::size_t kNumberRoom = 32;
// Room a frame line may take, besides its picture's name: its text and about 50 numbers.
constexpr std::size_t kFrameRoom = 512 + 64 * kNumberRoom;

// The trace's formatting, all of it: each function writes at p, into a buffer made big enough
// beforehand, and returns the end of what it wrote. The pointer goes in and out by value so that
// it stays in a register (a char stored through it could otherwise be the pointer itself).

template <std::size_t N>
char* put(char* p, const char (&literal)[N]) {
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
}

char* put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The decimal digits of u < 10^8, two at a time from the right.
char* digits(char* p, std::uint32_t u) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const int n = u < 10         ? 1
                  : u < 100      ? 2
                  : u < 1000     ? 3
                  : u < 10000    ? 4
                  : u < 100000   ? 5
                  : u < 1000000  ? 6
                  : u < 10000000 ? 7
                                 : 8;
    char* const end = p + n;
    char* q = end;
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        std::memcpy(q - 2, kPairs + 2 * u, 2);
    } else {
        q[-1] = static_cast<char>('0' + u);
    }
    return end;
}

// The trace is mostly small integers: they skip std::to_chars's general loop.
char* integer(char* p, std::int64_t v) {
    if (v < 0) {
        *p++ = '-';
    }
    const std::uint64_t u =
        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (u < 100000000) {
        return digits(p, static_cast<std::uint32_t>(u));
    }
    return std::to_chars(p, p + kNumberRoom, u).ptr;
}

// A real in its shortest form that reads back to the same value.
template <typename Real>
char* real(char* p, Real v) {
    // Most positions are whole twips or halves. Below 100000 a whole value's shortest form is
    // its digits (an exponent is never shorter), and a half's its digits and ".5" (a float's
    // precision there is far finer than a tenth), so they skip the general conversion; -0
    // keeps it. Neither a NaN nor an infinity is in the range.
    if (v > Real(-100000) && v < Real(100000)) {
        const Real twice = v * 2;  // exact
        const auto halves = static_cast<std::int32_t>(twice);
        if (static_cast<Real>(halves) == twice && (halves != 0 || !std::signbit(v))) {
            if (halves < 0) {
                *p++ = '-';
            }
            const auto magnitude = static_cast<std::uint32_t>(halves < 0 ? -halves : halves);
            p = digits(p, magnitude / 2);
            return magnitude % 2 != 0 ? put(p, ".5") : p;
        }
    } else if (!std::isfinite(v)) {
        return put(p, "null");  // JSON has no infinities; positions never get there
    }
    return writeReal(p, v);
}

// 2^53: every whole double below it is exact as an int64.
char* whole(char* p, double v) {
    if (std::fabs(v) < 9007199254740992.0 && v == std::trunc(v)) {
        return integer(p, static_cast<std::int64_t>(v));
    }
    return real(p, v);
}

char* string(char* p, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    *p++ = '"';
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                p = put(p, "\\\"");
                break;
            case '\\':
                p = put(p, "\\\\");
                break;
            case '\n':
                p = put(p, "\\n");
                break;
            case '\r':
                p = put(p, "\\r");
                break;
            case '\t':
                p = put(p, "\\t");
                break;
            default:
                if (u < 0x20) {
                    p = put(p, "\\u00");
                    *p++ = kHex[u >> 4];
                    *p++ = kHex[u & 0xf];
                } else {
                    *p++ = c;
                }
        }
    }
    *p++ = '"';
    return p;
}

// The longest text of a float (its shortest form: at most 9 digits, a sign, a point and an
// exponent) and of an int64, rounded up for a copy of fixed size.
constexpr std::size_t kRealText = 16;
constexpr std::size_t kIntegerText = 24;

// A number just written at p..end, recalled from there while the buffer holds it.
char* keep(RememberedNumber& slot, std::uint64_t bits, const char* p, char* end) {
    slot.at = p;
    slot.size = static_cast<std::uint8_t>(end - p);
    slot.bits = bits;
    return end;
}

// Copies a number's text from where it was last written, in one fixed-size copy: the reserved
// room beyond the line takes the bytes after it, and its last place lies a whole frame line back,
// well clear of the line being written.
template <std::size_t Copy>
char* recall(char* p, RememberedNumber& slot) {
    assert(slot.at + Copy <= p);
    std::memcpy(p, slot.at, Copy);
    slot.at = p;
    return p + slot.size;
}

// Written afresh out of line, so that the recall, which most numbers take, stays small enough to
// be inlined where the line is written.
[[gnu::noinline]] char* integerAfresh(char* p, std::int64_t v, RememberedNumber& slot) {
    return keep(slot, static_cast<std::uint64_t>(v), p, integer(p, v));
}

[[gnu::noinline]] char* realAfresh(char* p, float v, std::uint64_t bits, RememberedNumber& slot) {
    return keep(slot, bits, p, real(p, v));
}

inline char* integer(char* p, std::int64_t v, RememberedNumber& slot) {
    if (slot.at != nullptr && slot.bits == static_cast<std::uint64_t>(v)) {
        return recall<kIntegerText>(p, slot);
    }
    return integerAfresh(p, v, slot);
}

inline char* real(char* p, float v, RememberedNumber& slot) {
    std::uint32_t raw = 0;  // std::bit_cast, which the browser's library lacks
    std::memcpy(&raw, &v, sizeof raw);
    const std::uint64_t bits = raw;
    if (slot.at != nullptr && slot.bits == bits) {
        return recall<kRealText>(p, slot);
    }
    return realAfresh(p, v, bits, slot);
}

// A value's bits as a word, to compare with a run's: the reals by their bits, so that -0 and 0
// differ as their texts do.
std::uint64_t bitsOf(float v) {
    std::uint32_t raw = 0;  // std::bit_cast, which the browser's library lacks
    std::memcpy(&raw, &v, sizeof raw);
    return raw;
}
template <typename Integer>
std::uint64_t bitsOf(Integer v) {
    static_assert(std::is_integral_v<Integer>);
    return static_cast<std::uint64_t>(v);
}

// A box or a line, four floats, as two words.
template <typename FourFloats>
std::array<std::uint64_t, 2> wordsOf(const FourFloats& r) {
    static_assert(sizeof r == 2 * sizeof(std::uint64_t));
    std::array<std::uint64_t, 2> words;
    std::memcpy(words.data(), &r, sizeof r);
    return words;
}

// Where the box is, as a word.
std::uint64_t placeOf(const Rect& r) {
    std::uint64_t word = 0;
    std::memcpy(&word, &r, sizeof word);  // its left and top
    return word;
}

// The values a run's text follows from, a word each, built in registers.
template <typename... T>
std::array<std::uint64_t, sizeof...(T)> keyOf(T... values) {
    return {bitsOf(values)...};
}

// A stretch's text as the line before had it, if its values are the same, or written afresh by
// format(p, the stretch's numbers) and kept.
template <typename Run, typename Format>
char* run(char* p, Run& r, const std::array<std::uint64_t, Run::kValues>& key, Format format) {
    std::uint64_t differ = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Run::kValues; ++i) {
        differ |= r.key[i] ^ key[i];
    }
    if (r.at != nullptr && differ == 0) {
        // From the line before, in one copy of fixed size (see recall()).
        assert(r.at + Run::kTextRoom <= p);
        std::memcpy(p, r.at, Run::kTextRoom);
        r.at = p;
        return p + r.size;
    }
    char* const end = format(p, r.numbers.data());
    const auto size = static_cast<std::size_t>(end - p);
    // A text longer than the room (reals far from the usual) is written afresh each time.
    r.at = size <= Run::kTextRoom ? p : nullptr;
    r.size = static_cast<std::uint16_t>(size);
    std::copy(key.begin(), key.end(), r.key);
    return end;
}

// The time steps 10 and the tick 1 from one frame line to the next: the step is carried into
// the last line's digits, cheaper than writing the number afresh.
char* count(char* p, std::int64_t v, RememberedCount& c) {
    const std::uint64_t step = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(c.value);
    const std::size_t place = step == 1 ? 1 : step == 10 ? 2 : 0;  // from the right
    if (place != 0 && c.value >= 0 && c.size >= place) {
        // Copied before it changes: a wide read of bytes just stored one by one would wait.
        std::memcpy(p, c.text, sizeof c.text);
        std::size_t i = c.size - place;
        while (c.text[i] == '9' && i > 0) {
            c.text[i] = p[i] = '0';
            --i;
        }
        if (c.text[i] != '9') {  // else one more digit: written afresh below
            c.text[i] = p[i] = static_cast<char>(c.text[i] + 1);
            c.value = v;
            return p + c.size;
        }
    }
    char* const end = integer(p, v);
    c.value = v;
    c.size = static_cast<std::uint8_t>(end - p);
    std::memcpy(c.text, p, sizeof c.text);
    return end;
}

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
    char* const end = format(out.data() + at);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void appendNumber(std::string& out, std::int64_t v) {
    appendWith(out, kNumberRoom, [v](char* p) { return integer(p, v); });
}

void appendNumber(std::string& out, float v) {
    appendWith(out, kNumberRoom, [v](char* p) { return real(p, v); });
}

void appendNumber(std::string& out, double v) {
    appendWith(out, kNumberRoom, [v](char* p) { return real(p, v); });
}

void appendWhole(std::string& out, double v) {
    appendWith(out, kNumberRoom, [v](char* p) { return whole(p, v); });
}

void appendString(std::string& out, std::string_view s) {
    appendWith(out, stringRoom(s), [s](char* p) { return string(p, s); });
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
    char* p = reserve(128 + 3 * kNumberRoom);
    p = put(p, "{\"event\":\"start\",\"tickMs\":");
    p = integer(p, kTickMs);
    p = put(p, ",\"frameTop\":");
    p = whole(p, frameTop);
    p = put(p, ",\"frameHeight\":");
    p = whole(p, frameHeight);
    p = put(p, "}\n");
    commit(p);
}

void TraceWriter::eventLine(std::int64_t t, std::string_view name, const int* level) {
    char* p = reserve(64 + name.size() + 2 * kNumberRoom);
    p = put(p, "{\"t\":");
    p = integer(p, t);
    p = put(p, ",\"event\":\"");
    p = put(p, name);
    *p++ = '"';
    if (level) {
        p = put(p, ",\"level\":");
        p = integer(p, *level);
    }
    p = put(p, "}\n");
    commit(p);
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
    char* p = reserve(64 + kNumberRoom + stringRoom(text));
    p = put(p, "{\"t\":");
    p = integer(p, t);
    p = put(p, ",\"event\":\"message\",\"text\":");
    p = string(p, text);
    p = put(p, "}\n");
    commit(p);
}

void TraceWriter::frame(std::int64_t t, int levelNumber, std::int64_t tick, const Level& level) {
    const Scene& scene = level.scene();
    const LevelState& state = level.state();
    const std::string_view picture = pictureName(scene.image1.picture);
    if (picture != picture_) {
        picture_ = picture;
        pictureText_.clear();
        appendString(pictureText_, picture);
        ++pictureNumber_;
    }
    char* p = reserve(kFrameRoom + pictureText_.size());
    const auto rect = [](char* p, const Rect& r, RememberedNumber* slot) {
        *p++ = '[';
        p = real(p, r.left, slot[0]);
        *p++ = ',';
        p = real(p, r.top, slot[1]);
        *p++ = ',';
        p = real(p, r.width, slot[2]);
        *p++ = ',';
        return real(p, r.height, slot[3]);
    };
    p = put(p, "{\"t\":");
    p = count(p, t, time_);
    p = run(p, level_, keyOf(levelNumber), [levelNumber](char* p, RememberedNumber* slot) {
        p = put(p, ",\"level\":");
        p = integer(p, levelNumber, slot[0]);
        return put(p, ",\"tick\":");
    });
    p = count(p, tick, tick_);
    const Rect& hero = scene.image1.box;
    const auto [heroPlace, heroSize] = wordsOf(hero);
    p = run(p, hero_, keyOf(heroPlace, heroSize, pictureNumber_),
            [&](char* p, RememberedNumber* slot) {
                p = put(p, ",\"hero\":");
                p = rect(p, hero, slot);
                p = put(p, "],\"picture\":");
                return put(p, pictureText_);
            });
    p = run(p, heroState_,
            keyOf(state.airborne, state.verticalSpeed, state.walkDirection, state.walkFrame,
                  state.rightHeld, state.leftHeld),
            [&state](char* p, RememberedNumber* slot) {
                p = put(p, ",\"airborne\":");
                p = integer(p, state.airborne, slot[0]);
                p = put(p, ",\"verticalSpeed\":");
                p = integer(p, state.verticalSpeed, slot[1]);
                p = put(p, ",\"walkDirection\":");
                p = integer(p, state.walkDirection, slot[2]);
                p = put(p, ",\"walkFrame\":");
                p = integer(p, state.walkFrame, slot[3]);
                p = put(p, ",\"rightHeld\":");
                p = integer(p, state.rightHeld, slot[4]);
                p = put(p, ",\"leftHeld\":");
                return integer(p, state.leftHeld, slot[5]);
            });
    const Line& sword = scene.sword;
    const auto [tip, grip] = wordsOf(sword);
    p = run(
        p, sword_,
        keyOf(tip, grip, state.swingActive, state.swingAngle, state.thrustActive, state.thrustStep),
        [&](char* p, RememberedNumber* slot) {
            p = put(p, ",\"sword\":[");
            p = real(p, sword.x1, slot[0]);
            *p++ = ',';
            p = real(p, sword.y1, slot[1]);
            *p++ = ',';
            p = real(p, sword.x2, slot[2]);
            *p++ = ',';
            p = real(p, sword.y2, slot[3]);
            p = put(p, "],\"swingActive\":");
            p = integer(p, state.swingActive, slot[4]);
            p = put(p, ",\"swingAngle\":");
            p = real(p, state.swingAngle, slot[5]);
            p = put(p, ",\"thrustActive\":");
            p = integer(p, state.thrustActive, slot[6]);
            p = put(p, ",\"thrustStep\":");
            return integer(p, state.thrustStep, slot[7]);
        });
    for (std::size_t i = 0; i < static_cast<std::size_t>(kEnemyCount); ++i) {
        const Rect& box = scene.blib[i].box;
        const std::int16_t dead = state.enemyDead[i];
        const auto [place, size] = wordsOf(box);
        p = run(p, enemies_[i], keyOf(place, size, dead), [&](char* p, RememberedNumber* slot) {
            p = i == 0 ? put(p, ",\"enemies\":[") : put(p, ",");
            p = rect(p, box, slot);
            *p++ = ',';
            p = integer(p, dead, slot[4]);
            *p++ = ']';
            return p;
        });
    }
    const Rect& key = scene.key.box;
    const Rect& shape7 = scene.platform(Platform::shape7);
    p = run(p, keyAndShape7_, keyOf(state.enemyJumpSpeed, placeOf(key), placeOf(shape7)),
            [&](char* p, RememberedNumber* slot) {
                p = put(p, "],\"enemyJumpSpeed\":");
                p = integer(p, state.enemyJumpSpeed, slot[0]);
                p = put(p, ",\"key\":[");
                p = real(p, key.left, slot[1]);
                *p++ = ',';
                p = real(p, key.top, slot[2]);
                p = put(p, "],\"shape7\":[");
                p = real(p, shape7.left, slot[3]);
                *p++ = ',';
                return real(p, shape7.top, slot[4]);
            });
    const Scheduler& timers = level.timers();
    const bool left = timers.enabled(TimerId::blibleft);
    const bool right = timers.enabled(TimerId::blibright);
    const bool jump = timers.enabled(TimerId::blibjump);
    p = run(p, timers_, keyOf(left, right, jump), [&](char* p, RememberedNumber*) {
        const auto flag = [](char* p, bool on) { return on ? put(p, "true") : put(p, "false"); };
        p = put(p, "],\"timers\":{\"blibleft\":");
        p = flag(p, left);
        p = put(p, ",\"blibright\":");
        p = flag(p, right);
        p = put(p, ",\"blibjump\":");
        p = flag(p, jump);
        return put(p, "}}\n");
    });
    commit(p);
}

void TraceWriter::fail(int error) {
    failed_ = true;
    failure_ = "cannot write the trace to " + name_ + ": " +
               (error != 0 ? std::strerror(error) : "the write failed");
    throw TraceError(failure_);
}

// The frame line's texts are recalled from the buffer: once it is written out, they are gone.
void TraceWriter::forgetTexts() {
    const auto forget = [](auto& run) {
        run.at = nullptr;
        for (RememberedNumber& number : run.numbers) {
            number.at = nullptr;
        }
    };
    forget(level_);
    forget(hero_);
    forget(heroState_);
    forget(sword_);
    for (auto& enemy : enemies_) {
        forget(enemy);
    }
    forget(keyAndShape7_);
    forget(timers_);
}

void TraceWriter::drain() {
    if (failed_) {
        throw TraceError(failure_);
    }
    if (used_ == 0) {
        return;
    }
    forgetTexts();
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
