// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the game and the simulator end, as the shell sees it: one meaning per number for both.

namespace dovavu {

enum class ExitStatus : int {
    Ok = 0,
    // A picture file cannot be read; for the game also: no desktop session to open a window on,
    // or the connection to it lost.
    PictureFailed = 1,
    NoDesktop = 1,
    DisplayLost = 1,
    // --help, --help-all or --version cannot write what it was asked for.
    HelpNotWritten = 1,
    // Bad input: the command line, a script line, a script that cannot be read or that changed.
    BadInput = 2,
    // What the program writes (a trace, a copy of a piped script) cannot be written.
    OutputFailed = 3,
};

constexpr int code(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace dovavu
