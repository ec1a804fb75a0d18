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

// One object of the scene as the window draws it: Blib(index), the platform stored at index,
// or the key, the hero or the sword (index 0).
struct DrawnObject {
    enum class Kind : std::uint8_t { Blib, Platform, Key, Hero, Sword };
    Kind kind;
    int index;
};

namespace drawn {
constexpr DrawnObject blib(int i) {
    return {DrawnObject::Kind::Blib, i};
}
constexpr DrawnObject platform(Platform p) {
    return {DrawnObject::Kind::Platform, static_cast<int>(p)};
}
}  // namespace drawn

// Everything a level window draws, bottom to top, the same in every level: Blib(0) lies under
// the platforms, shape7 under Shape8, and the other three enemies over the hero and the sword.
inline constexpr std::array<DrawnObject, kEnemyCount + kPlatformCount + 3> kDrawingOrder = {{
    drawn::blib(0),
    drawn::platform(Platform::Shape1),
    drawn::platform(Platform::Shape2),
    drawn::platform(Platform::Shape3),
    drawn::platform(Platform::Shape4),
    drawn::platform(Platform::Shape5),
    drawn::platform(Platform::Shape6),
    drawn::platform(Platform::shape7),
    drawn::platform(Platform::Shape8),
    {DrawnObject::Kind::Key, 0},
    {DrawnObject::Kind::Hero, 0},
    {DrawnObject::Kind::Sword, 0},
    drawn::blib(1),
    drawn::blib(3),
    drawn::blib(2),
}};

}  // namespace dovavu
