// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/pictures.h"

namespace dovavu {
namespace {

std::string describe(const std::string& file, const std::vector<std::string>& folders,
                     const std::string& reason) {
    std::string text = "Cannot load the picture \"" + file + "\": " + reason + ". Looked in: ";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        text += (i ? ", " : "") + folders[i];
    }
    return text;
}

}  // namespace

PictureError::PictureError(std::string file, std::vector<std::string> folders, std::string reason)
    : std::runtime_error(describe(file, folders, reason)),
      file_(std::move(file)),
      folders_(std::move(folders)) {}

}  // namespace dovavu
