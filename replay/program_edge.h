// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the game and the simulator both say and read at their edge, the same way: the reason a
// file cannot be used, a file name in a message, how an error ends the program, the warning for
// another version's recording, a number of twips, the answer to --help or --version, and
// standard input and output started closed.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "replay/exit_status.h"

namespace dovavu {

// The system's words for an errno value; "unknown error" for 0.
std::string reason(int error);

// A file name as a message gives it: in double quotes, as it is.
std::string quoted(std::string_view name);

// The program's name, which begins every line say() writes: set once, first thing in main().
void nameProgram(std::string_view program);

// One line "PROGRAM: MESSAGE" on standard error, out at once.
void say(std::string_view message);
// Text on standard error just as it is, out at once: the one way either program writes there.
void tell(std::string_view text);

// The exit status an error ends either program with, the one table of them: a picture that
// cannot be read, a trace or a copy of a piped script that cannot be written, a script that
// cannot be read; anything else is bad input (the command line, a script line, a script that
// changed, a recording that cannot be written).
ExitStatus exitStatus(const std::exception& error);

// The warning for a recording made by another version of the game (script: how messages call
// it); nothing for a script written by hand or recorded by this version.
std::optional<std::string> otherVersionWarning(std::string_view script, std::string_view recordedBy,
                                               std::string_view version);

// A finite number in decimal, with a sign, a fraction and an exponent allowed: the twips of the
// command line and of a script's frame lines.
std::optional<double> realNumber(std::string_view text);

// Standard input and output as the program was started with them. Called first thing in main(),
// before anything opens a file: a closed one gets /dev/null under its number, so that no file
// opened later takes that number and is read or written as if it were the stream. Afterwards
// standardInputClosed() and standardOutputClosed() tell.
void holdClosedStandardStreams();
bool standardInputClosed();
bool standardOutputClosed();

// The reasons for a closed standard input and output.
inline constexpr const char* kInputClosed = "standard input is closed";
inline constexpr const char* kOutputClosed = "standard output is closed";

// Whether a script's name stands for standard input: none, "-" or "/dev/stdin".
bool namesStandardInput(std::string_view name);

// Writes the answer to --help or --version to standard output. Ok when it is out; when it
// cannot be written, says so on standard error and returns HelpNotWritten.
ExitStatus answer(std::string_view text);

}  // namespace dovavu
