// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/scene.h"

#include "content/units.h"

namespace dovavu {

void loadPicture(Image& image, const std::string& file, PictureLoader& pictures) {
    const PictureSize size = pictures.load(file);
    image.picture = Picture::fromFile(file);
    if (!image.stretch) {
        // Positions are single precision: the size is formed in double and stored back.
        image.box.width = static_cast<float>(twipsFromPixels(size.width));
        image.box.height = static_cast<float>(twipsFromPixels(size.height));
    }
}

}  // namespace dovavu
