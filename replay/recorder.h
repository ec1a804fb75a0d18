// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A play written down as a script while it happens, one whole line at a time, each written out
// at once: a game that crashes or is killed leaves everything up to its last input behind. A
// line that cannot be written whole is taken back, so the file always ends with a whole line:
// a torn "17744 down 3" would replay as another key.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "replay/script.h"

namespace dovavu {

// The recording could not be written: what() names the file, why, and where the recording now
// stops.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ScriptRecorder {
  public:
    // fd: open for writing where the recording starts (an emptied file), and written by nothing
    // else; it stays the caller's to close. 'name' is how messages call the file.
    ScriptRecorder(int fd, std::string name);

    // Each throws RecordError when its line cannot be written whole: the file is cut back to
    // the end of its last whole line, and nothing is written after that (a recording with a gap
    // would replay as another play).

    // The first line: which game made the recording, and when.
    void header(std::string_view version, std::string_view date);
    void record(const ScriptEvent& event);

  private:
    void write(std::string line, std::optional<std::int64_t> ms);
    [[noreturn]] void fail(int error);

    int fd_;
    std::string name_;
    off_t whole_;  // where the last whole line ends; -1 when the file cannot be cut (a pipe)
    std::int64_t lines_ = 0;
    std::optional<std::int64_t> lastMs_;  // of the last whole event line
    bool failed_ = false;
};

}  // namespace dovavu
