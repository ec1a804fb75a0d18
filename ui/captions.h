// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title window's captions, and the one way a text of the game becomes a Qt string. The
// story and the messages come from the flow; only the windows name their own buttons.

#include <QString>
#include <string_view>

namespace dovavu {

inline constexpr std::string_view kTitleCaption = "Dovavu!";
inline constexpr std::string_view kNextCaption = "NEXT >> ";
inline constexpr std::string_view kKillCaption = "KILL BLIBS";
inline constexpr std::string_view kControlsCaption = "Controls------------>>>";

// The game's texts are UTF-8.
inline QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace dovavu
