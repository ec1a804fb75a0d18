// SPDX-License-Identifier: GPL-3.0-or-later
// The sword: rest pose, swing, thrust and the tip's kills.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

// Level 1 as opened: hero at 960, 5400, 1080 x 1605. Grip 300 left of the right edge and at half
// height: 1740, 6202.5; the resting tip 600 right and 800 up: 2340, 5402.5.
TEST(Sword, FirstTickTakesTheRestPoseFromWhereTheHeroWas) {
    Rules f(1);
    f.keyDown(kKeyLeft);  // the sword ignores which way the hero walks
    f.tick();
    EXPECT_EQ(f.scene.sword, (Line{2340, 5402.5F, 1740, 6202.5F}));
    // The hero has meanwhile fallen 2 and walked 15 to the left; the grip shows it next tick.
    ASSERT_EQ(f.hero().top, 5402);
    ASSERT_EQ(f.hero().left, 945);
    f.tick();
    EXPECT_EQ(f.scene.sword, (Line{2325, 5404.5F, 1725, 6204.5F}));
}

// The angle steps by 0.1 (a double) stored as a float, from -1: the 63rd step is about
// 5.2999973, not above 5.3F, and the 64th, about 5.3999972, ends the swing.
TEST(Sword, ASwingTurnsOnceAroundTheGripInSixtyFourTicks) {
    Rules f(1);
    swordStep(f.scene, f.state, f.pictures);
    const Line rest = f.scene.sword;
    startSwing(f.state);
    float angle = -1.0F;
    for (int k = 1; k <= 64; ++k) {
        swordStep(f.scene, f.state, f.pictures);
        angle = static_cast<float>(angle + 0.1);
        const Line& s = f.scene.sword;
        ASSERT_EQ(f.state.swingAngle, angle) << "tick " << k;
        ASSERT_EQ(f.state.swingActive, k < 64 ? 1 : 0) << "tick " << k;
        ASSERT_EQ(s.x2, rest.x2);
        ASSERT_EQ(s.y2, rest.y2);
        // Exactly on the twip its angle gives, at every step of the path.
        const double a = angle;
        EXPECT_EQ(s.x1, static_cast<float>(std::cos(a) * 1000 + rest.x2)) << "tick " << k;
        EXPECT_EQ(s.y1, static_cast<float>(std::sin(a) * 1000 + rest.y2)) << "tick " << k;
        if (k == 1) {  // starts up and to the right of the grip, turning clockwise
            EXPECT_GT(s.x1, s.x2);
            EXPECT_LT(s.y1, s.y2);
        }
        if (k == 63) {
            EXPECT_NEAR(angle, 5.2999973, 1e-6);
        }
        if (k == 64) {
            EXPECT_NEAR(angle, 5.3999972, 1e-6);
        }
    }
    const Line last = f.scene.sword;
    EXPECT_NE(last, rest);  // the tip stays where the last swing tick drew it...
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.scene.sword, rest);  // ...until the 65th tick
}

// The angle whose swing step lands on target.
float stepBefore(float target) {
    float before = static_cast<float>(target - 0.1);
    while (static_cast<float>(before + 0.1) < target) {
        before = std::nextafter(before, 10.0F);
    }
    while (static_cast<float>(before + 0.1) > target) {
        before = std::nextafter(before, -10.0F);
    }
    return before;
}

// The tip lands on exactly the twip its angle gives, whether the angle is one a swing from the
// start passes through or not: next to one of those, or any angle a level state may hold.
TEST(Sword, ASwingTipIsExactlyWhereItsAngleSays) {
    float onPath = -1.0F;
    for (int k = 0; k < 35; ++k) {  // about 2.5, where the float steps are as fine on both sides
        onPath = static_cast<float>(onPath + 0.1);
    }
    const float angles[] = {
        onPath, std::nextafter(onPath, 10.0F), std::nextafter(onPath, -10.0F), 0.05F, -0.85F, 5.25F,
        100.0F};
    for (const float angle : angles) {
        Rules f(1);
        f.state.swingActive = 1;
        f.state.swingAngle = stepBefore(angle);
        swordStep(f.scene, f.state, f.pictures);
        ASSERT_EQ(f.state.swingAngle, angle);
        const Line& s = f.scene.sword;
        const double a = angle;
        EXPECT_EQ(s.x1, static_cast<float>(std::cos(a) * 1000 + s.x2)) << angle;
        EXPECT_EQ(s.y1, static_cast<float>(std::sin(a) * 1000 + s.y2)) << angle;
    }
}

// A swing ends only on an angle strictly above 5.3F: one that lands exactly on it goes on.
TEST(Sword, ASwingAngleEqualToTheEndDoesNotEndIt) {
    float before = 5.2F;
    while (static_cast<float>(before + 0.1) < 5.3F) {
        before = std::nextafter(before, 6.0F);
    }
    while (static_cast<float>(before + 0.1) > 5.3F) {
        before = std::nextafter(before, 0.0F);
    }
    ASSERT_EQ(static_cast<float>(before + 0.1), 5.3F);
    Rules f(1);
    f.state.swingActive = 1;
    f.state.swingAngle = before;
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.swingAngle, 5.3F);
    EXPECT_EQ(f.state.swingActive, 1);
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.swingActive, 0);
}

// The tip starts 300 right of the grip and moves 50, 49, ..., 0: after k ticks
// 50k - k(k - 1)/2 further, 1275 after the 51st.
TEST(Sword, AThrustLastsFiftyOneTicksAndMovesTheTip1275) {
    Rules f(1);
    swordStep(f.scene, f.state, f.pictures);
    const Line rest = f.scene.sword;
    startThrust(f.scene.sword, f.state);
    for (int k = 1; k <= 51; ++k) {
        swordStep(f.scene, f.state, f.pictures);
        const Line& s = f.scene.sword;
        ASSERT_EQ(s.x1, rest.x2 + 300 + static_cast<float>(50 * k - k * (k - 1) / 2))
            << "tick " << k;
        ASSERT_EQ(s.y1, rest.y2 + 300);
        ASSERT_EQ(f.state.thrustStep, 50 - k);
        ASSERT_EQ(f.state.thrustActive, k < 51 ? 1 : 0) << "tick " << k;
    }
    EXPECT_EQ(f.scene.sword.x1, rest.x2 + 1575);
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.scene.sword, rest);
}

TEST(Sword, DuringAThrustTheTipHeightFollowsTheHeroButNotItsX) {
    Rules f(1);
    swordStep(f.scene, f.state, f.pictures);
    const Line rest = f.scene.sword;
    startThrust(f.scene.sword, f.state);
    f.hero().left += 100;
    f.hero().top += 40;
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.scene.sword,
              (Line{rest.x2 + 300 + 50, rest.y2 + 40 + 300, rest.x2 + 100, rest.y2 + 40}));
}

// Far from the origin a float no longer holds every twip, so the grip is rounded as the line
// stores it, and the tip is then formed from that stored grip, read back from the line. A hero
// 1605 high below 2^23 has its grip half a twip off the grid; one right of 2^26 four twips.
struct FarCase {
    const char* what;
    Rect hero;
    bool swinging;
    float angle;  // the swing's angle after the step
    Line sword;
};

std::string name(const FarCase& c) {
    return c.what;
}
void PrintTo(const FarCase& c, std::ostream* os) {
    *os << name(c);
}

class SwordFarAway : public ::testing::TestWithParam<FarCase> {};

TEST_P(SwordFarAway, TheTipIsFormedFromTheStoredGrip) {
    const FarCase c = GetParam();
    Rules f(1);
    f.banishEveryEnemy();
    f.hero() = c.hero;
    if (c.swinging) {
        f.state.swingActive = 1;
        f.state.swingAngle = stepBefore(c.angle);
    }
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.scene.sword, c.sword);
}

// Each tip is one float away from what the unrounded grip would give.
constexpr Rect kFarDown{240, 8392919, 1080, 1605};
constexpr Rect kFarRight{67108864, 5400, 1080, 1605};
INSTANTIATE_TEST_SUITE_P(
    Poses, SwordFarAway,
    ::testing::Values(
        FarCase{
            "swing_far_down", kFarDown, true, -0.39999992F, {1941.06104F, 8393333, 1020, 8393722}},
        FarCase{
            "swing_far_right", kFarRight, true, -0.9F, {67110272, 5419.17334F, 67109648, 6202.5F}},
        FarCase{"rest_far_right", kFarRight, false, 0, {67110248, 5402.5F, 67109648, 6202.5F}}),
    ByName());

struct TipCase {
    const char* what;
    float fromLeft;  // the tip's x less the enemy's Left
    float fromTop;   // the tip's y less the enemy's Top
    bool kills;
};

std::string name(const TipCase& c) {
    return c.what;
}
void PrintTo(const TipCase& c, std::ostream* os) {
    *os << name(c);
}

class SwordTip : public ::testing::TestWithParam<TipCase> {};

// An enemy of 990 x 615 is put around the resting tip; the tip kills only strictly inside.
TEST_P(SwordTip, KillsOnlyStrictlyInsideAnEnemy) {
    const TipCase c = GetParam();
    Rules f(1);
    f.pictures.sizes["blibdead.bmp"] = {60, 50};
    f.banishEveryEnemy();
    swordStep(f.scene, f.state, f.pictures);
    const Line tip = f.scene.sword;
    f.blib(2) = {tip.x1 - c.fromLeft, tip.y1 - c.fromTop, 990, 615};
    const Rect placed = f.blib(2);
    swordStep(f.scene, f.state, f.pictures);
    ASSERT_EQ(f.scene.sword, tip);

    const Image& enemy = f.scene.blib[2];
    if (c.kills) {
        EXPECT_EQ(f.state.enemyDead[2], -1);
        EXPECT_EQ(enemy.picture, Picture::fromFile("blibdead.bmp"));
        // Stays where it was, with the size of its new picture.
        EXPECT_EQ(enemy.box, (Rect{placed.left, placed.top, 60 * 15, 50 * 15}));
    } else {
        EXPECT_EQ(f.state.enemyDead[2], 0);
        EXPECT_EQ(enemy.picture, Picture::fromFile("blib.bmp"));
        EXPECT_EQ(enemy.box, placed);
        EXPECT_EQ(f.pictures.count("blibdead.bmp"), 0U);
    }
    for (const int i : {0, 1, 3}) {
        EXPECT_EQ(f.state.enemyDead[static_cast<std::size_t>(i)], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, SwordTip,
                         ::testing::Values(TipCase{"middle", 495, 300, true},
                                           TipCase{"on_the_left_edge", 0, 300, false},
                                           TipCase{"just_inside_the_left_edge", 1, 300, true},
                                           TipCase{"on_the_right_edge", 990, 300, false},
                                           TipCase{"just_inside_the_right_edge", 989, 300, true},
                                           TipCase{"on_the_top_edge", 495, 0, false},
                                           TipCase{"just_below_the_top_edge", 495, 1, true},
                                           TipCase{"on_the_bottom_edge", 495, 615, false},
                                           TipCase{"just_above_the_bottom_edge", 495, 614, true},
                                           TipCase{"left_of_it", -1, 300, false},
                                           TipCase{"below_it", 495, 616, false}),
                         ByName());

TEST(Sword, KillsEveryEnemyTheTipIsInOnTheSameTick) {
    Rules f(1);
    f.banish(0);
    f.banish(2);
    swordStep(f.scene, f.state, f.pictures);
    const Line tip = f.scene.sword;
    f.blib(1) = {tip.x1 - 100, tip.y1 - 100, 990, 615};
    f.blib(3) = {tip.x1 - 800, tip.y1 - 500, 990, 615};
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.enemyDead, (std::array<std::int16_t, 4>{0, -1, 0, -1}));
    EXPECT_EQ(f.scene.blib[1].picture, Picture::fromFile("blibdead.bmp"));
    EXPECT_EQ(f.scene.blib[3].picture, Picture::fromFile("blibdead.bmp"));
    // Hit again while dead: nothing more happens.
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.enemyDead, (std::array<std::int16_t, 4>{0, -1, 0, -1}));
    EXPECT_EQ(f.scene.blib[1].picture, Picture::fromFile("blibdead.bmp"));
}

TEST(Sword, TheStretchedEnemyOfLevelFiveKeepsItsSizeWhenKilled) {
    Rules f(5);
    f.pictures.sizes["blibdead.bmp"] = {60, 50};
    f.banishEveryEnemy();
    swordStep(f.scene, f.state, f.pictures);
    const Line tip = f.scene.sword;
    f.blib(1) = {tip.x1 - 700, tip.y1 - 500, 1470, 975};
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.enemyDead[1], -1);
    EXPECT_EQ(f.scene.blib[1].box, (Rect{tip.x1 - 700, tip.y1 - 500, 1470, 975}));
}

}  // namespace
}  // namespace dovavu::test
