// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A play written down as a script while it happens, one line at a time, each flushed at once: a
// game that crashes or is killed leaves everything up to its last input behind.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "replay/script.h"

namespace dovavu {

// The recording could not be written: what() names the file and why.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ScriptRecorder {
  public:
    // 'name' is how messages call the file.
    ScriptRecorder(std::FILE* out, std::string name);

    // The first line: which game made the recording, and when.
    void header(std::string_view version, std::string_view date);
    void record(const ScriptEvent& event);

  private:
    void write(const std::string& line);

    std::FILE* out_;
    std::string name_;
};

}  // namespace dovavu
