// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/scene_look.h"

#include <cmath>
#include <optional>

#include "content/units.h"

namespace dovavu {
namespace {

// Anything this far out is off every screen, and no painter must see such numbers.
constexpr double kFarTwips = 1e6;

bool near(double twips) {
    return std::isfinite(twips) && std::abs(twips) <= kFarTwips;
}

bool near(const Line& line) {
    return near(line.x1) && near(line.y1) && near(line.x2) && near(line.y2);
}

// A box in whole logical pixels, or nothing when it lies far outside the window.
std::optional<PixelBox> pixelBox(const Rect& r) {
    if (!near(r.left) || !near(r.top) || !near(r.width) || !near(r.height)) {
        return std::nullopt;
    }
    const int left = pixelsFromTwips(r.left);
    const int top = pixelsFromTwips(r.top);
    return PixelBox{left, top, pixelsFromTwips(static_cast<double>(r.left) + r.width) - left,
                    pixelsFromTwips(static_cast<double>(r.top) + r.height) - top};
}

// The same pixels with the width and height made positive: a box turned inside out is drawn
// over the pixels between its sides.
PixelBox rightWayOut(PixelBox box) {
    if (box.width < 0) {
        box.left += box.width;
        box.width = -box.width;
    }
    if (box.height < 0) {
        box.top += box.height;
        box.height = -box.height;
    }
    return box;
}

// The whole pixels that a span from `from`, `length` (not below 0) long, touches, however little.
void alignedSpan(double from, double length, int& start, int& size) {
    start = static_cast<int>(std::floor(from));
    size = static_cast<int>(std::ceil(from + length)) - start;
}

}  // namespace

ImageLook imageLook(const Image& image, const PictureShown& picture) {
    const std::optional<PixelBox> box = pixelBox(image.box);
    if (picture.id == 0 || !box) {
        return {};
    }
    return {
        .box = image.stretch ? *box : PixelBox{box->left, box->top, picture.width, picture.height},
        .picture = picture.id,
        .stretched = image.stretch};
}

PlatformLook platformLook(const Rect& box, Platform which) {
    const std::optional<PixelBox> pixels = pixelBox(box);
    if (!pixels || pixels->empty()) {
        return {};
    }
    return {.box = *pixels, .hatched = which == Platform::shape7};
}

// Its ends, with half its thickness and a pixel and a half for antialiasing and rounding around
// them.
SwordLook swordLook(const Line& sword) {
    if (!near(sword)) {
        return {};
    }
    constexpr double kScale = kTwipsPerPixel;
    constexpr double kReach = kSwordThicknessPixels / 2.0 + 1.5;
    SwordLook look{.x1 = sword.x1 / kScale,
                   .y1 = sword.y1 / kScale,
                   .x2 = sword.x2 / kScale,
                   .y2 = sword.y2 / kScale,
                   .bounds = {}};
    double left = look.x1;
    double width = look.x2 - look.x1;
    double top = look.y1;
    double height = look.y2 - look.y1;
    if (width < 0) {
        left += width;
        width = -width;
    }
    if (height < 0) {
        top += height;
        height = -height;
    }
    alignedSpan(left - kReach, width + kReach + kReach, look.bounds.left, look.bounds.width);
    alignedSpan(top - kReach, height + kReach + kReach, look.bounds.top, look.bounds.height);
    return look;
}

const Image* imageOf(DrawnObject object, const Scene& scene) {
    switch (object.kind) {
        case DrawnObject::Kind::Blib:
            return &scene.blib[static_cast<std::size_t>(object.index)];
        case DrawnObject::Kind::Key:
            return &scene.key;
        case DrawnObject::Kind::Hero:
            return &scene.image1;
        case DrawnObject::Kind::Platform:
        case DrawnObject::Kind::Sword:
            break;
    }
    return nullptr;
}

ObjectLook objectLook(DrawnObject object, const Scene& scene, const PictureShown& picture) {
    if (const Image* image = imageOf(object, scene)) {
        return imageLook(*image, picture);
    }
    if (object.kind == DrawnObject::Kind::Platform) {
        return platformLook(scene.platforms[static_cast<std::size_t>(object.index)],
                            static_cast<Platform>(object.index));
    }
    return swordLook(scene.sword);
}

PixelBox bounds(const ObjectLook& look) {
    if (const auto* image = std::get_if<ImageLook>(&look)) {
        return image->picture == 0 ? PixelBox{} : rightWayOut(image->box);
    }
    if (const auto* platform = std::get_if<PlatformLook>(&look)) {
        return platform->box;
    }
    return std::get<SwordLook>(look).bounds;
}

}  // namespace dovavu
