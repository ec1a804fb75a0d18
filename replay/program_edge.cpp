// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/program_edge.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dovavu {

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

void say(std::string_view program, std::string_view message) {
    std::string line(program);
    line += ": ";
    line += message;
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::optional<std::string> otherVersionWarning(std::string_view script, std::string_view recordedBy,
                                               std::string_view version) {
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
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ExitStatus answer(std::string_view program, std::string_view text) {
    errno = 0;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) {
        return ExitStatus::Ok;
    }
    say(program, "cannot write to standard output: " + reason(errno));
    return ExitStatus::HelpNotWritten;
}

}  // namespace dovavu
