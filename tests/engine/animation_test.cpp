// SPDX-License-Identifier: GPL-3.0-or-later
// The hero's pictures, four times a second.

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

struct PictureCase {
    std::int16_t airborne;
    std::int64_t verticalSpeed;
    std::int16_t walkDirection;
    std::int16_t walkFrame;
    const char* file;
    std::int16_t nextFrame;
};

TEST(HeroAnimation, ChoosesThePictureFromTheStateAndStepsTheWalkCycle) {
    const PictureCase cases[] = {
        {1, -5, 0, 1, "keltojump.bmp", 1},  {1, 0, 1, 1, "keltojump.bmp", 2},
        {1, 1, -1, 1, "keltofall.bmp", 4},  {1, 80, 0, 3, "keltofall.bmp", 3},
        {0, 0, 1, 3, "keltowalk3.bmp", 4},  {0, 0, 1, 4, "keltowalk4.bmp", 1},
        {0, 0, -1, 2, "keltowalk2.bmp", 1}, {0, 0, -1, 1, "keltowalk1.bmp", 4},
        {0, -5, 1, 1, "keltowalk1.bmp", 2}, {0, 0, 0, 4, "keltostand.bmp", 4},
        {0, 5, 0, 2, "keltostand.bmp", 2},
    };
    for (const PictureCase& c : cases) {
        Rules f(1);
        f.state.airborne = c.airborne;
        f.state.verticalSpeed = c.verticalSpeed;
        f.state.walkDirection = c.walkDirection;
        f.state.walkFrame = c.walkFrame;
        animateHero(f.scene.image1, f.state, f.pictures);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(f.scene.image1.picture, Picture::fromFile(c.file));
        EXPECT_EQ(f.pictures.reads.back(), c.file);
        EXPECT_EQ(f.state.walkFrame, c.nextFrame);
    }
}

TEST(HeroAnimation, TheWalkCycleRunsBothWaysAndWaitsWhileStanding) {
    struct Cycle {
        std::int16_t direction;
        std::vector<std::string> shown;
    };
    const Cycle cycles[] = {
        {1,
         {"keltowalk1.bmp", "keltowalk2.bmp", "keltowalk3.bmp", "keltowalk4.bmp", "keltowalk1.bmp",
          "keltowalk2.bmp"}},
        {-1,
         {"keltowalk1.bmp", "keltowalk4.bmp", "keltowalk3.bmp", "keltowalk2.bmp", "keltowalk1.bmp",
          "keltowalk4.bmp"}},
    };
    for (const Cycle& c : cycles) {
        Rules f(1);
        f.state.airborne = 0;
        f.state.walkDirection = c.direction;
        f.pictures.reads.clear();
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            animateHero(f.scene.image1, f.state, f.pictures);
        }
        EXPECT_EQ(f.pictures.reads, c.shown) << "direction " << c.direction;
        // Stopping: the standing picture, and the cycle keeps its place.
        const std::int16_t frame = f.state.walkFrame;
        f.state.walkDirection = 0;
        animateHero(f.scene.image1, f.state, f.pictures);
        animateHero(f.scene.image1, f.state, f.pictures);
        EXPECT_EQ(f.pictures.reads.back(), "keltostand.bmp");
        EXPECT_EQ(f.state.walkFrame, frame);
    }
}

TEST(HeroAnimation, TheHerosBoxTakesTheSizeOfEachPicture) {
    Rules f(1);
    f.pictures.sizes["keltofall.bmp"] = {64, 120};
    f.pictures.sizes["keltojump.bmp"] = {80, 100};
    f.hero().left = 1234;
    f.hero().top = 4321;
    animateHero(f.scene.image1, f.state, f.pictures);  // just opened: falling
    EXPECT_EQ(f.hero(), (Rect{1234, 4321, 64 * 15, 120 * 15}));
    f.state.verticalSpeed = -3;
    animateHero(f.scene.image1, f.state, f.pictures);
    EXPECT_EQ(f.hero(), (Rect{1234, 4321, 80 * 15, 100 * 15}));
    f.state.airborne = 0;
    animateHero(f.scene.image1, f.state, f.pictures);
    EXPECT_EQ(f.hero(), (Rect{1234, 4321, 72 * 15, 107 * 15}));
}

// A standing picture of 64 x 120 pixels makes the hero 960 x 1800: the grip moves to 300 left of
// the new right edge and half the new height, and the feet meet the platform 1800 below the Top.
TEST(HeroAnimation, TheSwordAndThePlatformsUseTheBoxOfTheNewPicture) {
    Rules f(1);
    f.pictures.sizes["keltostand.bmp"] = {64, 120};
    f.hero() = {960, 10200 - 1605, 1080, 1605};  // standing on Shape2 with the designed size
    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    animateHero(f.scene.image1, f.state, f.pictures);
    ASSERT_EQ(f.hero(), (Rect{960, 10200 - 1605, 960, 1800}));
    f.tick();  // the feet are now 195 inside Shape2: lifted onto its top
    EXPECT_EQ(f.scene.sword.x2, 960 + 960 - 300);
    EXPECT_EQ(f.scene.sword.y2, 10200 - 1605 + 900);
    EXPECT_EQ(f.hero().top, 10200 - 1800);
    EXPECT_EQ(f.state.airborne, 0);
}

// Level 1 with the right arrow held from the opening: the hero falls (15 a tick sideways) and
// lands on Shape2 at the 79th frame tick, 790 ms. Timer2 at 250, 500 and 750 shows the fall
// and steps the cycle to 2, 3, 4; at 1000 the hero walks, and shows walk picture 4.
TEST(HeroAnimation, ThroughTheTimersTheCycleStepsDuringTheFirstFall) {
    OpenLevel f(1);
    f.random.draws = {0.9, 0.0};  // at 750: right phase, no jump
    f.level->keyDown(kKeyRight);
    const std::string expected[] = {"keltofall.bmp", "keltofall.bmp", "keltofall.bmp",
                                    "keltowalk4.bmp"};
    const std::int16_t frames[] = {2, 3, 4, 1};
    for (std::int64_t t = 1; t <= 1000; ++t) {
        ASSERT_EQ(f.level->advanceTo(t), Outcome::None);
        if (t == 249) {
            EXPECT_EQ(f.scene().image1.picture, Picture::design(BuiltIn::Hero));
        }
        if (t % 250 == 0) {
            const auto k = static_cast<std::size_t>(t / 250 - 1);
            EXPECT_EQ(f.scene().image1.picture, Picture::fromFile(expected[k])) << t << " ms";
            EXPECT_EQ(f.state.walkFrame, frames[k]) << t << " ms";
        }
    }
    EXPECT_EQ(f.state.airborne, 0);
}

}  // namespace
}  // namespace dovavu::test
