// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

#include "content/level_design.h"
#include "level/pictures.h"

namespace dovavu {

struct Image {
    Rect box;
    Picture picture;
    bool stretch = false;  // keeps its size and scales every picture to it
    bool operator==(const Image&) const = default;
};

// The objects of an open level window, built afresh from the design at every opening.
struct Scene {
    Image image1;  // the hero
    Line sword;
    std::array<Image, kEnemyCount> blib;
    Image key;
    std::array<Rect, kPlatformCount> platforms;  // indexed by Platform

    Rect& platform(Platform p) { return platforms[static_cast<int>(p)]; }
    const Rect& platform(Platform p) const { return platforms[static_cast<int>(p)]; }
    bool operator==(const Scene&) const = default;
};

// Reads a picture file into an image. One that is not stretched takes the picture's size, so
// the hero's feet and a dead enemy's box follow the picture shown. Throws PictureError.
void loadPicture(Image& image, const std::string& file, PictureLoader& pictures);

}  // namespace dovavu
