// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a level window shows its scene, with no toolkit: for every object of the fixed drawing
// order, what is drawn and where, in whole logical pixels (twips at 15 to one). A window host
// finds each image's picture once, asks for the looks, and paints from them alone; two equal
// looks paint the same pixels, so the looks also say what to paint again after a tick.

#include <array>
#include <cstdint>
#include <variant>

#include "content/level_design.h"
#include "level/scene.h"

namespace dovavu {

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

// A box of whole logical pixels; its width or height may be 0 or below (then it holds none).
struct PixelBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelBox&) const = default;
};

// A picture as the host has it decoded: its size in pixels, and a number of the host's that
// changes whenever its pixels do. 0: there is no picture to draw.
struct PictureShown {
    int width = 0;
    int height = 0;
    std::int64_t id = 0;
};

// An image: its picture (the host's number; 0 when nothing is drawn) filling box. A stretched
// one is scaled to its designed box, which may be turned inside out; any other is drawn at the
// picture's own size from the box's corner. Pictures are opaque: their white ground covers what
// lies beneath.
struct ImageLook {
    PixelBox box;
    std::int64_t picture = 0;
    bool stretched = false;
    bool operator==(const ImageLook&) const = default;
};

// A platform: a solid one is a black fill; the special one (shape7) is hatched over a
// see-through ground with a dashed outline. Nothing is drawn when its box is empty.
struct PlatformLook {
    PixelBox box;
    bool hatched = false;
    bool operator==(const PlatformLook&) const = default;
};

// The sword: a thick black line with round caps between its ends (logical pixels, not rounded),
// kSwordThicknessPixels wide; bounds holds every pixel it may touch, antialiasing included.
// Nothing is drawn when bounds is empty.
inline constexpr int kSwordThicknessPixels = 5;
struct SwordLook {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    PixelBox bounds;
    bool operator==(const SwordLook&) const = default;
};

using ObjectLook = std::variant<ImageLook, PlatformLook, SwordLook>;
using SceneLook = std::array<ObjectLook, kDrawingOrder.size()>;

// The look of each kind. Anything far outside the window (the engine lets positions grow without
// bound) draws nothing.
ImageLook imageLook(const Image& image, const PictureShown& picture);
PlatformLook platformLook(const Rect& box, Platform which);
SwordLook swordLook(const Line& sword);

// The image an object of the drawing order is, or null for a platform and the sword.
const Image* imageOf(DrawnObject object, const Scene& scene);
// The look of one object of the drawing order; picture: what its image shows (not used for the
// others).
ObjectLook objectLook(DrawnObject object, const Scene& scene, const PictureShown& picture);

// The box of every pixel an object's look may touch; empty when it draws nothing.
PixelBox bounds(const ObjectLook& look);

}  // namespace dovavu
