// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulator's output: one JSON object per line on a buffered stream.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "level/level.h"

namespace dovavu::sim {

// Numbers as JSON: integers as integers, reals in their shortest form that reads back to the
// same value.
void appendNumber(std::string& out, std::int64_t v);
void appendNumber(std::string& out, float v);
void appendNumber(std::string& out, double v);
void appendString(std::string& out, std::string_view s);

class TraceWriter {
  public:
    explicit TraceWriter(std::FILE* out) : out_(out) {}
    ~TraceWriter() { flush(); }
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void start(int tickMs, double frameTop, double frameHeight);
    void title(std::int64_t t);
    void open(std::int64_t t, int level);
    void message(std::int64_t t, std::string_view text);
    void close(std::int64_t t, int level);
    void end(std::int64_t t);
    // The state as a frame tick of the level left it.
    void frame(std::int64_t t, int levelNumber, const Level& level);

    // Writes out what is buffered; false if the stream has failed at any point.
    bool flush();

    // The JSON text of one frame line, without its line end.
    static std::string frameLine(std::int64_t t, int levelNumber, const Level& level);

  private:
    void event(std::int64_t t, std::string_view name);
    void endLine();

    std::FILE* out_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace dovavu::sim
