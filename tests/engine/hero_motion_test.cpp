// SPDX-License-Identifier: GPL-3.0-or-later
// The hero's fall, walk and jump, and its feet on the platforms.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

constexpr float kHeroH = 1605;

// Hero's Top after k ticks of falling from rest at top0 with the opening's speed 1: the tick
// moves it 2, 3, ..., k + 1 twips, (k + 1)(k + 2) / 2 - 1 in all.
float fallenFrom(float top0, int k) {
    return top0 + static_cast<float>((k + 1) * (k + 2) / 2 - 1);
}

// Level 1 as designed: the hero falls from Top 5400 onto Shape2 (top 10200). Its feet first
// reach the top when (k + 1)(k + 2) / 2 - 1 >= 10200 - 1605 - 5400 = 3195, at k = 79.
TEST(HeroMotion, FirstLandingInLevelOneAtTheSeventyNinthTick) {
    Rules f(1);
    for (int k = 1; k <= 78; ++k) {
        ASSERT_EQ(f.tick(), Outcome::None);
        ASSERT_EQ(f.state.airborne, 1) << "tick " << k;
        ASSERT_EQ(f.hero().top, fallenFrom(5400, k)) << "tick " << k;
        ASSERT_EQ(f.state.verticalSpeed, k + 1);
    }
    EXPECT_EQ(f.tick(), Outcome::None);
    EXPECT_EQ(f.state.airborne, 0);
    EXPECT_EQ(f.state.verticalSpeed, 0);
    EXPECT_EQ(f.hero().top, 10200 - kHeroH);
    EXPECT_EQ(f.hero().left, 960);
    for (int k = 0; k < 5; ++k) {  // standing still: landed again every tick, nothing moves
        f.tick();
    }
    EXPECT_EQ(f.state.airborne, 0);
    EXPECT_EQ(f.hero().top, 10200 - kHeroH);
}

// From standing, speed -75: after j ticks the hero has moved -75j + j(j + 1)/2, back to zero
// at j = 149; rising 74 + 73 + ... + 1 = 2775 by tick 74, resting at the top for tick 75.
TEST(HeroMotion, AStandingJumpLandsAtTheSameHeightAtTheHundredAndFortyNinthTick) {
    Rules f(1);
    for (int k = 0; k < 79; ++k) {
        f.tick();
    }
    const float ground = 10200 - kHeroH;
    ASSERT_EQ(f.hero().top, ground);
    ASSERT_EQ(f.state.airborne, 0);
    startJump(f.state);
    for (int j = 1; j <= 148; ++j) {
        ASSERT_EQ(f.tick(), Outcome::None);
        ASSERT_EQ(f.state.airborne, 1) << "tick " << j;
        ASSERT_EQ(f.hero().top, ground - 75.0F * j + static_cast<float>(j * (j + 1) / 2))
            << "tick " << j;
        if (j == 74 || j == 75) {
            EXPECT_EQ(f.hero().top, ground - 2775);
        }
    }
    f.tick();
    EXPECT_EQ(f.state.airborne, 0);
    EXPECT_EQ(f.state.verticalSpeed, 0);
    EXPECT_EQ(f.hero().top, ground);
    EXPECT_EQ(f.hero().left, 960);
}

// Level 4 as designed: the hero's right edge (1320) does not pass Shape2's left end by the
// 250-twip inset, so nothing catches it. Against the fall limit of 0 + 11520 its Top first
// exceeds the limit at the tick k with 6360 + (k + 1)(k + 2)/2 - 1 > 11520: k = 101.
TEST(HeroMotion, LevelFourIsLostWhenTheHeroIsNotSteered) {
    Rules f(4);
    for (int k = 1; k <= 100; ++k) {
        ASSERT_EQ(f.tick(), Outcome::None) << "tick " << k;
        ASSERT_EQ(f.state.airborne, 1) << "tick " << k;
    }
    EXPECT_EQ(f.tick(), Outcome::Defeat);
    EXPECT_EQ(f.hero().top, fallenFrom(6360, 101));
}

// ---- One platform at a time ----

enum class Result { Landed, Airborne, Untouched };

struct EdgeCase {
    const char* what;
    Platform platform;
    float left;
    float feet;
    Result result;
};

std::string name(const EdgeCase& c) {
    return c.what;
}
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << name(c);
}

// The platform under test lies at 1000, 5000, 2000 x 375; all others are out of the way. The
// hero stands (airborne 0, no gravity) with a speed of 7 that only a landing resets: so a landing,
// a "set airborne" and "nothing" can be told apart.
class PlatformEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PlatformEdges, ReachAndLandingSpanAreStrict) {
    const EdgeCase c = GetParam();
    Rules f(1);
    f.clearPlatforms();
    f.platform(c.platform) = {1000, 5000, 2000, 375};
    f.hero().left = c.left;
    f.hero().top = c.feet - kHeroH;
    f.state.airborne = 0;
    f.state.verticalSpeed = 7;

    moveHero(f.scene, f.state, f.design);

    EXPECT_EQ(f.hero().left, c.left);
    switch (c.result) {
        case Result::Landed:
            EXPECT_EQ(f.state.airborne, 0);
            EXPECT_EQ(f.state.verticalSpeed, 0);
            EXPECT_EQ(f.hero().top, 5000 - kHeroH);
            break;
        case Result::Airborne:
            EXPECT_EQ(f.state.airborne, 1);
            EXPECT_EQ(f.state.verticalSpeed, 7);
            EXPECT_EQ(f.hero().top, c.feet - kHeroH);
            break;
        case Result::Untouched:
            EXPECT_EQ(f.state.airborne, 0);
            EXPECT_EQ(f.state.verticalSpeed, 7);
            EXPECT_EQ(f.hero().top, c.feet - kHeroH);
            break;
    }
}

// Standard span: 1000 + 250 < L + 1080 and L < 3000 - 250. Shape1: the same with 300, and no
// reach margin above the top.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformEdges,
    ::testing::Values(
        EdgeCase{"feet on the top", Platform::Shape2, 1500, 5000, Result::Landed},
        EdgeCase{"feet inside, lifted", Platform::Shape2, 1500, 5374, Result::Landed},
        EdgeCase{"feet at the bottom", Platform::Shape2, 1500, 5375, Result::Untouched},
        EdgeCase{"299 above", Platform::Shape2, 1500, 4701, Result::Airborne},
        EdgeCase{"300 above", Platform::Shape2, 1500, 4700, Result::Untouched},
        EdgeCase{"left at the right end less 250", Platform::Shape2, 2750, 5000, Result::Airborne},
        EdgeCase{"left one short of it", Platform::Shape2, 2749, 5000, Result::Landed},
        EdgeCase{"right at the left end plus 250", Platform::Shape2, 170, 5000, Result::Airborne},
        EdgeCase{"right one past it", Platform::Shape2, 171, 5000, Result::Landed},
        EdgeCase{"far beside, in the band", Platform::Shape2, 9000, 4800, Result::Airborne},
        EdgeCase{"standard test on shape7 too", Platform::shape7, 2750, 5000, Result::Airborne},
        EdgeCase{"Shape1: one above", Platform::Shape1, 1500, 4999, Result::Untouched},
        EdgeCase{"Shape1: on the top", Platform::Shape1, 1500, 5000, Result::Landed},
        EdgeCase{"Shape1: inside", Platform::Shape1, 1500, 5374, Result::Landed},
        EdgeCase{"Shape1: at the bottom", Platform::Shape1, 1500, 5375, Result::Untouched},
        EdgeCase{"Shape1: left at the right end less 300", Platform::Shape1, 2700, 5000,
                 Result::Airborne},
        EdgeCase{"Shape1: left one short", Platform::Shape1, 2699, 5000, Result::Landed},
        EdgeCase{"Shape1: right at the left end plus 300", Platform::Shape1, 220, 5000,
                 Result::Airborne},
        EdgeCase{"Shape1: right one past", Platform::Shape1, 221, 5000, Result::Landed},
        EdgeCase{"Shape1: 250 inset does not do", Platform::Shape1, 2720, 5000, Result::Airborne}),
    ByName());

struct WalkCase {
    std::int16_t airborne, rightHeld, leftHeld;
    float dx;
    std::int16_t walkDirection;  // afterwards, having been 1
};

TEST(HeroMotion, WalksTenOnTheGroundFifteenInTheAirAndBothArrowsCancel) {
    const WalkCase cases[] = {
        {0, 1, 0, 10, 1}, {1, 1, 0, 15, 1}, {0, 0, 1, -10, 1}, {1, 0, 1, -15, 1},
        {0, 1, 1, 0, 1},  {1, 1, 1, 0, 1},  {0, 0, 0, 0, 0},   {1, 0, 0, 0, 0},
    };
    for (const WalkCase& c : cases) {
        Rules f(1);
        f.clearPlatforms();
        f.state.airborne = c.airborne;
        f.state.verticalSpeed = 0;
        f.state.rightHeld = c.rightHeld;
        f.state.leftHeld = c.leftHeld;
        f.state.walkDirection = 1;
        const float left = f.hero().left;
        const float top = f.hero().top;
        moveHero(f.scene, f.state, f.design);
        SCOPED_TRACE(::testing::Message() << "airborne " << c.airborne << " right " << c.rightHeld
                                          << " left " << c.leftHeld);
        EXPECT_EQ(f.hero().left, left + c.dx);
        EXPECT_EQ(f.state.walkDirection, c.walkDirection);
        // Gravity: speed 0 becomes 1 and moves the hero by it, only in the air.
        EXPECT_EQ(f.hero().top, top + (c.airborne == 1 ? 1 : 0));
    }
}

TEST(HeroMotion, GravityHasNoBound) {
    Rules f(1);
    f.clearPlatforms();
    f.state.verticalSpeed = 99999;
    const float top = f.hero().top;
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.state.verticalSpeed, 100000);
    EXPECT_EQ(f.hero().top, top + 100000);
    EXPECT_EQ(f.state.airborne, 1);
}

// ---- Two platforms in reach in one tick: the later in the order decides ----

// Level 3: Shape4 and Shape5 both have their top at 8760, and Shape5 is tested after Shape4.
TEST(PlatformPrecedence, StandingOnShape4OutsideShape5SpanKeepsTheHeroAirborne) {
    Rules f(3);
    const float top = 8760 - kHeroH;
    f.hero() = {3000, top, 1080, kHeroH};
    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, 0);
    EXPECT_EQ(f.hero().top, top);

    startJump(f.state);  // no jump: the hero counts as in the air
    EXPECT_EQ(f.state.verticalSpeed, 0);
    f.keyDown(kKeyRight);
    for (int k = 1; k <= 3; ++k) {  // drops 1, is landed by Shape4, set airborne by Shape5
        moveHero(f.scene, f.state, f.design);
        EXPECT_EQ(f.state.airborne, 1);
        EXPECT_EQ(f.state.verticalSpeed, 0);
        EXPECT_EQ(f.hero().top, top);
        EXPECT_EQ(f.hero().left, 3000 + 15.0F * k);  // the air step
    }
}

TEST(PlatformPrecedence, StandingOnShape5OutsideShape4SpanIsStanding) {
    Rules f(3);
    f.hero() = {7500, 8760 - kHeroH, 1080, kHeroH};
    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.state.airborne, 0);
    startJump(f.state);
    EXPECT_EQ(f.state.verticalSpeed, -75);
}

// Each test reads the Top the earlier ones left. Shape4 is tested before Shape5.
TEST(PlatformPrecedence, ALaterPlatformSeesWhereTheEarlierLandingPutTheHero) {
    struct Case {
        float shape4Top, shape5Top;
        float heroTop;
        std::int16_t airborne;
    };
    const Case cases[] = {
        // Both land the hero from feet 5000: Shape5's landing, 100 higher, replaces Shape4's.
        {5000, 4900, 4900 - kHeroH, 0},
        // Shape4 lifts the feet to 4900, which is in Shape5's band but above its top.
        {4900, 5000, 4900 - kHeroH, 1},
    };
    for (const Case& c : cases) {
        Rules f(1);
        f.clearPlatforms();
        f.platform(Platform::Shape4) = {1000, c.shape4Top, 3000, 375};
        f.platform(Platform::Shape5) = {1000, c.shape5Top, 3000, 375};
        f.hero() = {1500, 5000 - kHeroH, 1080, kHeroH};
        f.state.airborne = 0;
        f.state.verticalSpeed = 0;
        moveHero(f.scene, f.state, f.design);
        EXPECT_EQ(f.hero().top, c.heroTop) << "Shape4 at " << c.shape4Top;
        EXPECT_EQ(f.state.airborne, c.airborne) << "Shape4 at " << c.shape4Top;
    }
}

// ---- shape7 ----

struct Carry {
    int level;
    float platformLeft, platformTop, heroLeft, heroTop;  // per tick on it
};

std::string name(const Carry& c) {
    return levelName(c.level);
}
void PrintTo(const Carry& c, std::ostream* os) {
    *os << name(c);
}

class Shape7Carries : public ::testing::TestWithParam<Carry> {};

TEST_P(Shape7Carries, EachLandingMovesThePlatformAndTheHero) {
    const Carry c = GetParam();
    Rules f(c.level);
    const Rect s7 = levelDesign(c.level).platform(Platform::shape7);
    const float left0 = s7.left + 300;  // inside the landing span
    f.hero() = {left0, s7.top - kHeroH, 1080, kHeroH};
    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    for (int k = 1; k <= 3; ++k) {
        moveHero(f.scene, f.state, f.design);
        EXPECT_EQ(f.state.airborne, 0) << "tick " << k;
        EXPECT_EQ(
            f.platform(Platform::shape7),
            (Rect{s7.left + k * c.platformLeft, s7.top + k * c.platformTop, s7.width, s7.height}))
            << "tick " << k;
        EXPECT_EQ(f.hero().left, left0 + k * c.heroLeft) << "tick " << k;
        EXPECT_EQ(f.hero().top, s7.top - kHeroH + k * c.heroTop) << "tick " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(LevelsOneToFive, Shape7Carries,
                         ::testing::Values(Carry{1, -20, 0, -20, 0}, Carry{2, 0, -20, 0, -20},
                                           Carry{3, 3, -20, 0, -20}, Carry{4, -25, -20, -25, -20},
                                           Carry{5, 3, -20, 0, -20}),
                         ByName());

// An open level works the platforms' reach out once and renews only shape7's as it moves. Walking
// right along shape7 until it falls off, the hero meets the same edges as with the reach worked out
// afresh at every tick.
TEST_P(Shape7Carries, TheKeptReachFollowsThePlatform) {
    const Carry c = GetParam();
    Rules kept(c.level);
    Rules fresh(c.level);
    const Rect s7 = levelDesign(c.level).platform(Platform::shape7);
    for (Rules* f : {&kept, &fresh}) {
        f->hero() = {s7.left + 300, s7.top - kHeroH, 1080, kHeroH};
        f->state.airborne = 0;
        f->state.verticalSpeed = 0;
        f->keyDown(kKeyRight);
    }
    PlatformReaches reach = platformReaches(kept.scene);
    int fellAt = 0;
    for (int k = 1; k <= 400 && fellAt == 0; ++k) {
        moveHero(kept.scene, kept.state, kept.design, reach);
        moveHero(fresh.scene, fresh.state, fresh.design);
        ASSERT_EQ(kept.scene, fresh.scene) << "tick " << k;
        ASSERT_EQ(kept.state.airborne, fresh.state.airborne) << "tick " << k;
        ASSERT_EQ(kept.state.verticalSpeed, fresh.state.verticalSpeed) << "tick " << k;
        fellAt = fresh.state.airborne == 1 ? k : 0;
    }
    EXPECT_GT(fellAt, 3) << "the hero walks off shape7 after a few carried ticks";
}

// Level 1: +10 walking and -20 carried make -10 to the right, -30 to the left.
TEST(Shape7, WalkingOnTheLevelOnePlatform) {
    for (const auto& [key, perTick] : {std::pair{kKeyRight, -10.0F}, std::pair{kKeyLeft, -30.0F}}) {
        Rules f(1);
        const Rect s7 = levelDesign(1).platform(Platform::shape7);
        f.hero() = {s7.left + 500, s7.top - kHeroH, 1080, kHeroH};
        f.state.airborne = 0;
        f.state.verticalSpeed = 0;
        f.keyDown(key);
        for (int k = 1; k <= 3; ++k) {
            moveHero(f.scene, f.state, f.design);
        }
        EXPECT_EQ(f.hero().left, s7.left + 500 + 3 * perTick) << "key " << key;
        EXPECT_EQ(f.platform(Platform::shape7).left, s7.left - 60);
    }
}

// Level 6: never a landing on shape7. Within its span the hero goes back to Top 0, airborne,
// with speed 0; falling from there (1, 2, ... twips) its feet reach the top 3120 again when
// k(k + 1)/2 + 1605 >= 3120, at k = 55 (1540), and it is sent up again.
TEST(Shape7, LevelSixSendsTheHeroBackToTheTop) {
    Rules f(6);
    const Rect s7 = levelDesign(6).platform(Platform::shape7);
    f.hero() = {540, s7.top - kHeroH, 1080, kHeroH};
    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.hero(), (Rect{540, 0, 1080, kHeroH}));
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, 0);
    EXPECT_EQ(f.platform(Platform::shape7), s7);
    for (int k = 1; k <= 54; ++k) {
        moveHero(f.scene, f.state, f.design);
    }
    EXPECT_EQ(f.hero().top, 54 * 55 / 2);
    EXPECT_EQ(f.state.verticalSpeed, 54);
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.hero().top, 0);
    EXPECT_EQ(f.state.verticalSpeed, 0);
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.platform(Platform::shape7), s7);

    // In reach but outside the span: only set airborne.
    f.hero() = {s7.left + s7.width - 250, s7.top - kHeroH, 1080, kHeroH};
    f.state.airborne = 0;
    f.state.verticalSpeed = 5;
    moveHero(f.scene, f.state, f.design);
    EXPECT_EQ(f.hero().top, s7.top - kHeroH);
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, 5);
}

}  // namespace
}  // namespace dovavu::test
