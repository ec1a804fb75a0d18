// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/recorder.h"

#include <unistd.h>

#include <cerrno>

#include "replay/program_edge.h"

namespace dovavu {

// Writes a recording line by line to a descriptor it does not close, and keeps the offset where
// the last whole line ends. header() and record() both go through write(); when that fails, fail()
// cuts the file back to the offset and throws, and later calls do nothing. On a pipe lseek()
// returns -1, so no cut is tried.
ScriptRecorder::ScriptRecorder(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), whole_(::lseek(fd, 0, SEEK_CUR)) {}

void ScriptRecorder::header(std::string_view version, std::string_view date) {
    // ScriptReader takes the version up to the first blank, so it must contain none.
    write(std::string(kRecordedBy) + std::string(version) + " on " + std::string(date) +
              "; replay it with dovavu --replay FILE or dovavu-sim FILE",
          std::nullopt);
}

void ScriptRecorder::record(const ScriptEvent& event) {
    write(scriptLine(event), event.ms);
}

// Straight to the file, not through a buffer: a buffer would keep the rest of a torn line and
// write it later.
void ScriptRecorder::write(std::string line, std::optional<std::int64_t> ms) {
    if (failed_) {
        return;
    }
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
        // One call may take only part of the line: 12 of 20 bytes leave 8 for the next round.
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? errno : 0);
        }
        done += static_cast<std::size_t>(n);
    }
    if (whole_ >= 0) {
        whole_ += static_cast<off_t>(line.size());
    }
    ++lines_;
    if (ms) {
        lastMs_ = ms;
    }
}

void ScriptRecorder::fail(int error) {
    // Set before the throw, so a caller that catches it cannot add lines after the gap.
    failed_ = true;
    std::string message = "cannot write the recording " + name_ + ": " + reason(error);
    if (whole_ < 0 || ::ftruncate(fd_, whole_) != 0) {
        message += "; its last line may be cut short";
    } else if (lastMs_) {
        message += "; it stops after its line of millisecond " + std::to_string(*lastMs_);
    } else if (lines_ > 0) {
        message += "; it stops after its first line, before any input";
    } else {
        message += "; it is empty";
    }
    throw RecordError(message);
}

}  // namespace dovavu
