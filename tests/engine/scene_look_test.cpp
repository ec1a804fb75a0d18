// SPDX-License-Identifier: GPL-3.0-or-later
// The looks a level window paints from: what each kind of object draws and where, in whole
// pixels, and the box of every pixel it may touch.

#include <gtest/gtest.h>

#include <limits>

#include "level/scene_look.h"

namespace dovavu {
namespace {

constexpr PictureShown kPicture{.width = 72, .height = 107, .id = 42};

struct ImageCase {
    const char* name;
    Image image;
    PictureShown picture;
    ImageLook look;
    PixelBox bounds;
};

// Twips become pixels at 15 to one, a half rounded away from zero: 7 twips stay on the pixel, 8
// go to the next.
const ImageCase kImageCases[] = {
    {"at the picture's own size from its corner",
     {{1507, 3008, 15, 15}, {}, false},
     kPicture,
     {{100, 201, 72, 107}, 42, false},
     {100, 201, 72, 107}},
    {"stretched to its designed box",
     {{1500, 3000, 1500, 600}, {}, true},
     kPicture,
     {{100, 200, 100, 40}, 42, true},
     {100, 200, 100, 40}},
    {"stretched over a box turned inside out",
     {{1500, 3000, -1500, -600}, {}, true},
     kPicture,
     {{100, 200, -100, -40}, 42, true},
     {0, 160, 100, 40}},
    {"without a picture", {{1500, 3000, 15, 15}, {}, false}, {}, {}, {}},
    {"far off the window", {{1e7F, 3000, 15, 15}, {}, false}, kPicture, {}, {}},
    {"at no finite place",
     {{std::numeric_limits<float>::infinity(), 3000, 15, 15}, {}, false},
     kPicture,
     {},
     {}},
};

TEST(SceneLook, AnImageDrawsItsPictureInItsBox) {
    for (const ImageCase& c : kImageCases) {
        const ImageLook look = imageLook(c.image, c.picture);
        EXPECT_EQ(look, c.look) << c.name;
        EXPECT_EQ(bounds(look), c.bounds) << c.name;
    }
}

TEST(SceneLook, OnlyShape7IsHatchedAndAnEmptyPlatformDrawsNothing) {
    const Rect box{150, 300, 1500, 150};
    EXPECT_EQ(platformLook(box, Platform::shape7), (PlatformLook{{10, 20, 100, 10}, true}));
    EXPECT_EQ(platformLook(box, Platform::Shape8), (PlatformLook{{10, 20, 100, 10}, false}));
    EXPECT_EQ(bounds(platformLook(box, Platform::Shape1)), (PixelBox{10, 20, 100, 10}));
    // 7 twips high: no whole pixel.
    EXPECT_TRUE(bounds(platformLook({150, 300, 1500, 7}, Platform::Shape1)).empty());
    EXPECT_EQ(platformLook({150, 300, 1500, 7}, Platform::shape7), PlatformLook{});
}

// The line keeps its exact ends; its box reaches half the thickness and a pixel and a half
// beyond them on every side, whichever way the line runs.
TEST(SceneLook, TheSwordsBoxHoldsItsThickLineWhicheverWayItRuns) {
    const SwordLook forward = swordLook({157.5F, 150, 300, 450});
    EXPECT_DOUBLE_EQ(forward.x1, 10.5);
    EXPECT_DOUBLE_EQ(forward.y2, 30);
    EXPECT_EQ(forward.bounds, (PixelBox{6, 6, 18, 28}));
    const SwordLook back = swordLook({300, 450, 157.5F, 150});
    EXPECT_EQ(back.bounds, forward.bounds);
    EXPECT_FALSE(back == forward);  // the same box, another line
    // A point is still a round dot.
    EXPECT_EQ(swordLook({150, 150, 150, 150}).bounds, (PixelBox{6, 6, 8, 8}));
    EXPECT_TRUE(swordLook({0, 0, 2e6F, 0}).bounds.empty());
}

// Each object of the drawing order is looked at as its own kind, from its own part of the scene.
TEST(SceneLook, EachObjectOfTheDrawingOrderLooksAsItsKind) {
    Scene scene;
    scene.image1.box = {15, 15, 15, 15};
    scene.key.box = {30, 30, 15, 15};
    for (std::size_t i = 0; i < scene.blib.size(); ++i) {
        scene.blib[i].box = {45.0F * static_cast<float>(i + 3), 15, 15, 15};
    }
    for (std::size_t i = 0; i < scene.platforms.size(); ++i) {
        scene.platforms[i] = {15.0F * static_cast<float>(i), 150, 150, 150};
    }
    scene.sword = {600, 600, 900, 900};
    for (const DrawnObject object : kDrawingOrder) {
        const ObjectLook look = objectLook(object, scene, kPicture);
        switch (object.kind) {
            case DrawnObject::Kind::Blib:
                EXPECT_EQ(look, ObjectLook(imageLook(
                                    scene.blib[static_cast<std::size_t>(object.index)], kPicture)));
                break;
            case DrawnObject::Kind::Key:
                EXPECT_EQ(look, ObjectLook(imageLook(scene.key, kPicture)));
                break;
            case DrawnObject::Kind::Hero:
                EXPECT_EQ(look, ObjectLook(imageLook(scene.image1, kPicture)));
                break;
            case DrawnObject::Kind::Platform: {
                const auto which = static_cast<Platform>(object.index);
                EXPECT_EQ(look, ObjectLook(platformLook(scene.platform(which), which)));
                break;
            }
            case DrawnObject::Kind::Sword:
                EXPECT_EQ(look, ObjectLook(swordLook(scene.sword)));
                break;
        }
        EXPECT_FALSE(bounds(look).empty());
    }
}

}  // namespace
}  // namespace dovavu
