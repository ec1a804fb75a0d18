// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulator's output: one JSON object per line, formatted straight into a large buffer that
// goes out in big writes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level/level.h"
#include "shell/game_flow.h"

namespace dovavu {

// Numbers as JSON: integers as integers, reals in their shortest form that reads back to the
// same value.
void appendNumber(std::string& out, std::int64_t v);
void appendNumber(std::string& out, float v);
void appendNumber(std::string& out, double v);
// A number the trace promises as an integer (the start line's frame): a whole value is written
// with all its digits and without a sign for zero; any other as a real.
void appendWhole(std::string& out, double v);
void appendString(std::string& out, std::string_view s);

// Where a number of the frame line was last written in the buffer, and the value it was written
// for: from one tick to the next most of the numbers stay as they were, and their text is copied.
struct RememberedNumber {
    std::uint64_t bits = 0;
    const char* at = nullptr;  // none yet, or written out since
    std::uint8_t size = 0;
};

// A stretch of the frame line that follows from a few values alone (an enemy, the sword), and
// where it was last written: when the values are as on the line before, so is the whole text.
// Each of its numbers is remembered too, for a line where only some of them change.
template <std::size_t Values, std::size_t Numbers, std::size_t TextRoom>
struct RememberedRun {
    static constexpr std::size_t kValues = Values;
    static constexpr std::size_t kTextRoom = TextRoom;  // the longest text kept, copied whole
    std::uint64_t key[Values];                          // a word for each value
    const char* at = nullptr;  // none yet, too long to keep, or written out since
    std::uint16_t size = 0;
    std::array<RememberedNumber, Numbers> numbers{};
};

// A count on every frame line (the time, the tick), and the text it had on the line before.
struct RememberedCount {
    std::int64_t value = 0;
    std::uint8_t size = 0;  // 0: none yet
    char text[24];          // an int64 and room to copy it whole
};

// The trace could not be written: what() names where and why.
class TraceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TraceWriter {
  public:
    // 'name' is how messages call the stream.
    explicit TraceWriter(std::FILE* out, std::string name = "standard output");
    // Writes what is left; a failure here goes unreported, so call flush() first.
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Every line below throws TraceError as soon as a write fails.
    // The first line: the common tick and the frame the level windows start with.
    void start(double frameTop, double frameHeight);
    void title(std::int64_t t);
    void open(std::int64_t t, int level);
    void message(std::int64_t t, std::string_view text);
    void close(std::int64_t t, int level);
    void end(std::int64_t t);
    // The state as the level's frame tick number 'tick' (from 1) left it.
    void frame(std::int64_t t, int levelNumber, std::int64_t tick, const Level& level);

    // Writes out what is buffered; throws TraceError if the stream has failed at any point.
    void flush();

  private:
    // Room for n more bytes at the end of the buffer, which is written out first when full.
    char* reserve(std::size_t n);
    void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void eventLine(std::int64_t t, std::string_view name, const int* level);
    void drain();
    void forgetTexts();
    [[noreturn]] void fail(int error);

    // The frame line's stretches, in its order; the hero's includes the picture, whose name
    // changes with pictureNumber_. Each room holds its stretch with whole and half positions
    // (the copies are cheaper the smaller it is); a longer text is written afresh each line.
    RememberedCount time_;
    RememberedRun<1, 1, 32> level_;
    RememberedCount tick_;
    RememberedRun<3, 4, 80> hero_;
    RememberedRun<6, 6, 112> heroState_;
    RememberedRun<6, 8, 128> sword_;
    std::array<RememberedRun<3, 5, 64>, kEnemyCount> enemies_;
    RememberedRun<3, 5, 96> keyAndShape7_;
    RememberedRun<3, 0, 80> timers_;
    std::uint32_t pictureNumber_ = 0;  // counts the picture's changes
    std::string picture_;              // the last frame line's picture name
    std::string pictureText_;          // and as it was written, quoted

    std::FILE* out_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// How much a trace tells: everything, or only the windows and messages (for bulk runs that only
// look at how a play ends).
enum class TraceDetail { Full, Events };

// What the flow does, line for line, into a trace: the one observer both programs attach.
class FlowTrace final : public FlowObserver {
  public:
    explicit FlowTrace(TraceWriter& writer, TraceDetail detail = TraceDetail::Full)
        : writer_(writer), detail_(detail) {}

    void started(FrameGeometry frame) override { writer_.start(frame.outerTop, frame.outerHeight); }
    void titleShown(std::int64_t t) override { writer_.title(t); }
    void levelOpened(std::int64_t t, int n) override { writer_.open(t, n); }
    void message(std::int64_t t, std::string_view text) override { writer_.message(t, text); }
    void levelClosed(std::int64_t t, int n) override { writer_.close(t, n); }
    void ended(std::int64_t t) override { writer_.end(t); }
    bool wantsFrameTicks() const override { return detail_ == TraceDetail::Full; }
    void frameTicked(std::int64_t t, int n, std::int64_t tick, const Level& level) override {
        writer_.frame(t, n, tick, level);
    }
    // What is buffered goes out; throws TraceError if the trace has failed at any point.
    void flush() { writer_.flush(); }

  private:
    TraceWriter& writer_;
    TraceDetail detail_;
};

}  // namespace dovavu
