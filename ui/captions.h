// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way a text of the game becomes a Qt string; the captions are the title layout's.

#include <QString>
#include <string_view>

#include "content/title_layout.h"

namespace dovavu {

// The game's texts are UTF-8.
inline QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace dovavu
