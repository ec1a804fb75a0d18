// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/pictures.h"

namespace dovavu {

// Builds the message while the name is intact: the base initialises before file_ takes it by move.
PictureError::PictureError(std::string file, const std::string& reason)
    : std::runtime_error("Cannot load the picture \"" + file + "\": " + reason),
      file_(std::move(file)) {}

}  // namespace dovavu
