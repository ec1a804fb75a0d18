// SPDX-License-Identifier: GPL-3.0-or-later
// The end of every frame tick: contact with a live enemy, the fall out of the window, the key.

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

// Hero at 5000, 5000, 1080 x 1605; every enemy and the key out of the way unless placed.
struct ChecksFixture : Rules {
    explicit ChecksFixture(int n = 1) : Rules(n) {
        hero() = {5000, 5000, 1080, 1605};
        banishEveryEnemy();
        key() = {-100000, -100000, 990, 615};
    }
    Rect& key() { return scene.key.box; }
};

struct ContactCase {
    float left, top;
    bool touches;
};

// The narrowed hero spans 5250 to 5830: an enemy of width 990 touches for 4260 < l < 5830. Its
// top must lie strictly inside 5000 to 6605.
TEST(ContactCheck, TheEnemysTopMustLieInsideTheHeroAndItsSpanOverlapTheNarrowedHero) {
    const ContactCase cases[] = {
        {5829, 5500, true},
        {5830, 5500, false},
        {4261, 5500, true},
        {4260, 5500, false},
        {5000, 5001, true},
        {5000, 5000, false},
        {5000, 4000, false},  // overlapping the hero's
                              // head from above
        {5000, 6604, true},
        {5000, 6605, false},
    };
    for (const ContactCase& c : cases) {
        for (const int i : {0, 3}) {
            ChecksFixture f;
            f.blib(i) = {c.left, c.top, 990, 615};
            EXPECT_EQ(f.checks(), c.touches ? Outcome::Defeat : Outcome::None)
                << "Blib(" << i << ") at " << c.left << ", " << c.top;
        }
    }
}

TEST(ContactCheck, DeadEnemiesAndAHiddenWindowNeverDefeat) {
    ChecksFixture f;
    f.blib(1) = {5000, 5500, 990, 615};
    f.blib(2) = {5100, 5600, 990, 615};
    ASSERT_EQ(f.checks(), Outcome::Defeat);
    f.state.enemyDead[1] = -1;
    EXPECT_EQ(f.checks(), Outcome::Defeat);  // Blib(2) still touches
    f.state.enemyDead[2] = -1;
    EXPECT_EQ(f.checks(), Outcome::None);
    f.state.enemyDead = {0, 0, 0, 0};
    f.view.isShown = false;
    EXPECT_EQ(f.checks(), Outcome::None);
}

struct FallCase {
    int level;
    float top;
    bool fallen;
};

std::string name(const FallCase& c) {
    return levelName(c.level) + "_top_" + std::to_string(static_cast<int>(c.top)) +
           (c.fallen ? "_fallen" : "_not_fallen");
}
void PrintTo(const FallCase& c, std::ostream* os) {
    *os << name(c);
}

class FallCheck : public ::testing::TestWithParam<FallCase> {};

// The window's frame reports outer Top 1000 and outer Height 9000: the limit is 9000 in levels
// 1 and 2, 10000 in levels 3 to 6, and only a Top strictly beyond it has fallen.
TEST_P(FallCheck, TheLimitDependsOnTheLevel) {
    const FallCase c = GetParam();
    ChecksFixture f(c.level);
    f.view.top = 1000;
    f.view.height = 9000;
    f.hero().top = c.top;
    EXPECT_EQ(f.checks(), c.fallen ? Outcome::Defeat : Outcome::None);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, FallCheck,
                         ::testing::Values(FallCase{1, 9000, false}, FallCase{1, 9001, true},
                                           FallCase{2, 9000, false}, FallCase{2, 9001, true},
                                           FallCase{3, 9001, false}, FallCase{3, 10000, false},
                                           FallCase{3, 10001, true}, FallCase{4, 10000, false},
                                           FallCase{4, 10001, true}, FallCase{5, 10000, false},
                                           FallCase{5, 10001, true}, FallCase{6, 10000, false},
                                           FallCase{6, 10001, true}),
                         ByName());

TEST(FallCheck, NeedsALiveEnemyAndAShownWindow) {
    ChecksFixture f;
    f.hero().top = 50000;
    ASSERT_EQ(f.checks(), Outcome::Defeat);
    f.view.isShown = false;
    EXPECT_EQ(f.checks(), Outcome::None);
    f.view.isShown = true;
    f.state.enemyDead = {-1, -1, -1, -1};
    EXPECT_EQ(f.checks(), Outcome::None);
    // Far below the window the level can still be won with "p".
    fetchKey(f.scene);
    EXPECT_EQ(f.checks(), Outcome::Victory);
}

struct KeyCase {
    float left, top;
    bool touches;
};

// Open rectangles: the key of 990 x 615 overlaps the hero (5000 to 6080, 5000 to 6605) for
// 4010 < kl < 6080 and 4385 < kt < 6605.
TEST(KeyCheck, TheKeyAndTheHeroMustShareAnArea) {
    const KeyCase cases[] = {
        {6079, 5500, true}, {6080, 5500, false}, {4011, 5500, true}, {4010, 5500, false},
        {5000, 6604, true}, {5000, 6605, false}, {5000, 4386, true}, {5000, 4385, false},
    };
    for (const KeyCase& c : cases) {
        for (const bool shown : {true, false}) {  // a hidden window wins as well
            ChecksFixture f;
            f.view.isShown = shown;
            f.key() = {c.left, c.top, 990, 615};
            EXPECT_EQ(f.checks(), c.touches ? Outcome::Victory : Outcome::None)
                << "key at " << c.left << ", " << c.top << (shown ? "" : " hidden");
        }
    }
}

TEST(KeyCheck, ALiveEnemyOrAFallInTheSameTickComesFirst) {
    {
        ChecksFixture f;
        fetchKey(f.scene);
        f.blib(2) = {5000, 5500, 990, 615};
        EXPECT_EQ(f.checks(), Outcome::Defeat);
    }
    {
        ChecksFixture f;
        f.hero().top = 20000;
        fetchKey(f.scene);
        EXPECT_EQ(f.checks(), Outcome::Defeat);
    }
}

// Level 1, hero standing on Shape2 at 960, 8595: its resting tip is at 2340, 8597.5. Blib(1),
// moved off its home platform's clamp, stands at 1460 so that it touches the hero; its top at
// 8596 puts the tip inside it, at 8598 not.
TEST(FrameTick, ASwordKillWinsOverContactInTheSameTick) {
    for (const float top : {8596.0F, 8598.0F}) {
        Rules f(1);
        f.hero() = {960, 8595, 1080, 1605};
        f.state.airborne = 0;
        f.state.verticalSpeed = 0;
        f.platform(Platform::Shape1) = {-10000, 50000, 40000, 495};
        f.blib(1) = {1460, top, 990, 615};
        const Outcome outcome = f.tick();
        ASSERT_EQ(f.hero().top, 8595);
        if (top < 8597.5F) {
            EXPECT_EQ(f.state.enemyDead[1], -1);
            EXPECT_EQ(outcome, Outcome::None);
        } else {
            EXPECT_EQ(f.state.enemyDead[1], 0);
            EXPECT_EQ(outcome, Outcome::Defeat);
        }
    }
}

}  // namespace
}  // namespace dovavu::test
