// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/recorder.h"

#include <cerrno>
#include <cstring>

namespace dovavu {

ScriptRecorder::ScriptRecorder(std::FILE* out, std::string name)
    : out_(out), name_(std::move(name)) {}

void ScriptRecorder::header(std::string_view version, std::string_view date) {
    write(std::string(kRecordedBy) + std::string(version) + " on " + std::string(date) +
          "; replay it with dovavu --replay FILE or dovavu-sim FILE");
}

void ScriptRecorder::record(const ScriptEvent& event) {
    write(scriptLine(event));
}

void ScriptRecorder::write(const std::string& line) {
    errno = 0;
    if (std::fputs(line.c_str(), out_) < 0 || std::fputc('\n', out_) == EOF ||
        std::fflush(out_) != 0) {
        const int error = errno;
        throw RecordError("cannot write the recording " + name_ + ": " +
                          (error != 0 ? std::strerror(error) : "the write failed"));
    }
}

}  // namespace dovavu
