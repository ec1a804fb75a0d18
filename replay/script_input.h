// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A script as a program is given it: a file, or standard input ("-", "/dev/stdin" or no name).
// It is read whole once to check every line before anything is played, then played from its
// start as often as asked: a regular file is read again where it is, anything else (a pipe, a
// terminal) is copied on the first reading into an unnamed temporary file, up to
// kMaxPipedScriptBytes. Neither reading holds more than a line of it in memory.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "replay/exit_status.h"
#include "replay/script.h"

namespace dovavu {

// The most of a piped script that is kept for playing; a longer one is to be given as a file.
inline constexpr std::int64_t kMaxPipedScriptBytes = std::int64_t{64} << 20;

// The script cannot be used: what() is one line saying which and why; status() how the program
// ends for it (BadInput, or OutputFailed when the copy of a piped script cannot be written).
class ScriptInputError : public std::runtime_error {
  public:
    ScriptInputError(const std::string& message, ExitStatus status)
        : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};

// The script read back is not the script that was checked: what() names it and says how. A
// program ends for it as for bad input.
class ScriptChanged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ScriptInput {
  public:
    // name: a path; empty, "-" or "/dev/stdin" for standard input. what: how messages call it
    // ("script", "recording"). Throws ScriptInputError when the file cannot be opened.
    ScriptInput(const std::string& name, const std::string& what);
    ~ScriptInput();
    ScriptInput(const ScriptInput&) = delete;
    ScriptInput& operator=(const ScriptInput&) = delete;

    // Reads the whole script once; call it once, before play(). Returns the version of the game
    // that recorded it, or empty for a script written by hand. Throws ScriptError at the first
    // bad line, ScriptInputError when it cannot be read (or copied, or a piped script goes on
    // past kMaxPipedScriptBytes).
    std::string check();

    // The checked script from its start; each call gives a reading of its own, valid while this
    // input lives. Its next() throws ScriptChanged when what it reads differs from what check()
    // read: at once for a line that no longer reads or bytes beyond the checked length, at the
    // latest when it reaches the script's end or a quit line for any other change.
    // ScriptInputError when the script cannot be read again.
    // 'lines': all of them, or only the late and quit lines, for a reading ahead of the play.
    std::unique_ptr<EventSource> play(ScriptReader::Lines lines = ScriptReader::Lines::All);

    // What the check learnt of the script for its play.
    const ScriptOutline& outline() const;

    // How messages call the script, e.g. "the script \"a.txt\"" or "the script from standard
    // input".
    const std::string& name() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dovavu
