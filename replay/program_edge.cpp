// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/program_edge.h"

#include "replay/numbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "level/pictures.h"
#include "replay/script_input.h"
#include "replay/trace.h"

namespace dovavu {

namespace {

// Keeps the small state and helpers by which a program meets its standard streams and reports
// errors. holdClosedStandardStreams() records whether input and output were closed at the start,
// and answer() depends on that record, so it must run later. Messages go from say(), which puts
// the name from nameProgram() in front, through tell() to standard error. exitStatus() turns an
// exception's type into the status the program ends with.
bool inputClosed = false;
bool outputClosed = false;
std::string programName;

// Closed: nothing is open under the number, which /dev/null then holds.
bool holdIfClosed(int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return false;
    }
    const int held = ::open("/dev/null", O_RDWR);
    // open() takes the lowest free number, which is normally fd itself; closing held then would
    // free it again.
    if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
    }
    return true;
}

}  // namespace

void holdClosedStandardStreams() {
    // In order, so that /dev/null opened for a closed 0 cannot land on 1.
    inputClosed = holdIfClosed(STDIN_FILENO);
    outputClosed = holdIfClosed(STDOUT_FILENO);
}

bool standardInputClosed() {
    return inputClosed;
}

bool standardOutputClosed() {
    return outputClosed;
}

// Compared as text: another path to the same stream, such as /dev/fd/0, counts as a file name.
bool namesStandardInput(std::string_view name) {
    return name.empty() || name == "-" || name == "/dev/stdin";
}

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

std::string quoted(std::string_view name) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string.
    std::string text(1, '"');
    text += name;
    text += '"';
    return text;
}

void nameProgram(std::string_view program) {
    programName = program;
}

void say(std::string_view message) {
    std::string line = programName;
    line += ": ";
    line += message;
    line += '\n';
    tell(line);
}

void tell(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

ExitStatus exitStatus(const std::exception& error) {
    if (dynamic_cast<const PictureError*>(&error) != nullptr) {
        return ExitStatus::PictureFailed;
    }
    if (dynamic_cast<const TraceError*>(&error) != nullptr) {
        return ExitStatus::OutputFailed;
    }
    if (const auto* input = dynamic_cast<const ScriptInputError*>(&error)) {
        return input->status();
    }
    return ExitStatus::BadInput;
}

std::optional<std::string> otherVersionWarning(std::string_view script, std::string_view recordedBy,
                                               std::string_view version) {
    // Versions are compared as text, so 1.2 and 1.2.0 count as different.
    if (recordedBy.empty() || recordedBy == version) {
        return std::nullopt;
    }
    std::string text(script);
    text += " was recorded by dovavu ";
    text += recordedBy;
    text += ", this is ";
    text += version;
    text += ": its replay may differ from the game that was played";
    return text;
}

std::optional<double> realNumber(std::string_view text) {
    return readReal(text);
}

ExitStatus answer(std::string_view text) {
    // /dev/null may hold the number by now and would take the text without an error, so only the
    // flag shows the loss.
    if (outputClosed) {
        say(std::string("cannot write to standard output: ") + kOutputClosed);
        return ExitStatus::HelpNotWritten;
    }
    // A failure that sets no errno is then reported as an unknown error, not with a stale reason.
    errno = 0;
    // fwrite() may only fill the buffer; a full disk can first show in fflush().
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) {
        return ExitStatus::Ok;
    }
    say("cannot write to standard output: " + reason(errno));
    return ExitStatus::HelpNotWritten;
}

}  // namespace dovavu
