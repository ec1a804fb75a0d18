// SPDX-License-Identifier: GPL-3.0-or-later
// The enemies: walking phase, walking steps, the shared jump and the platform clamp.

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

// r + 1 rounded half to even: 1 (left phase) below 0.5, 2 (right phase) from 0.5 on.
TEST(WalkingPhase, APickRoundsTheDrawPlusOne) {
    Rules f(1);
    struct Pick {
        double r;
        bool left;
    };
    const Pick picks[] = {{0.2, true}, {0.5, false},       {0.4999999, true},
                          {0.0, true}, {0.9999999, false}, {0.75, false}};
    for (const Pick& p : picks) {
        f.random.draws.push_back(p.r);
        pickWalkPhase(f.timers, f.random);
        EXPECT_EQ(f.timers.enabled(TimerId::blibleft), p.left) << "r = " << p.r;
        EXPECT_EQ(f.timers.enabled(TimerId::blibright), !p.left) << "r = " << p.r;
    }
    EXPECT_EQ(f.random.taken, 6);
}

// 5r + 1 rounded half to even is 5 only for 0.7 < r < 0.9: 4.5 goes to 4 and 5.5 to 6.
TEST(EnemyJump, StartsOnlyWhenFiveRPlusOneRoundsToFive) {
    struct Draw {
        double r;
        bool starts;
    };
    const Draw draws[] = {{0.0, false}, {0.69, false},     {0.7, false}, {0.7000001, true},
                          {0.8, true},  {0.8999999, true}, {0.9, false}, {0.95, false}};
    for (const int n : {1, 2}) {
        const std::int64_t start = n == 2 ? 35 : 30;
        for (const Draw& d : draws) {
            Rules f(n);
            f.random.draws = {d.r};
            maybeStartJump(f.state, f.timers, f.random, f.design);
            EXPECT_EQ(f.timers.enabled(TimerId::blibjump), d.starts)
                << "level " << n << " r = " << d.r;
            EXPECT_EQ(f.state.enemyJumpSpeed, d.starts ? start : 0)
                << "level " << n << " r = " << d.r;
        }
    }
}

TEST(EnemyJump, AStartDuringAJumpOnlyResetsTheSpeed) {
    Rules f(1);
    f.random.draws = {0.8, 0.8};
    maybeStartJump(f.state, f.timers, f.random, f.design);
    for (int k = 0; k < 10; ++k) {
        jumpTick(f.scene, f.state, f.timers, f.design);
    }
    ASSERT_EQ(f.state.enemyJumpSpeed, 20);
    const Scene before = f.scene;
    maybeStartJump(f.state, f.timers, f.random, f.design);
    EXPECT_EQ(f.state.enemyJumpSpeed, 30);
    EXPECT_TRUE(f.timers.enabled(TimerId::blibjump));
    EXPECT_EQ(f.scene, before);  // nobody is put back on a platform
}

struct Profile {
    int level;
    int startSpeed;
    int probe;
    int apexTick;  // the apex is held after this tick and the next
    float apex;
    int landingTick;
};

std::string name(const Profile& c) {
    return levelName(c.level);
}
void PrintTo(const Profile& c, std::ostream* os) {
    *os << name(c);
}

class JumpProfile : public ::testing::TestWithParam<Profile> {};

// From rest on its platform the probe is 2vk - k(k - 1) above its start after k jump ticks:
// with v = 30 the apex 930 after ticks 30 and 31, back at the start after 61, and 62 below, past
// the platform's top, at tick 62; with v = 35, 1260 after 35 and 36, landing at 72. The other
// enemies start with their bottoms 1 twip below their platforms' tops: only the probe decides.
TEST_P(JumpProfile, TheProbeDecidesTheLandingAndEveryoneGoesHome) {
    const Profile p = GetParam();
    Rules f(p.level);
    const Scene& scene = f.scene;
    std::array<float, kEnemyCount> start{};
    for (int i = 0; i < kEnemyCount; ++i) {
        const Rect& home = scene.platform(kHomePlatform[static_cast<std::size_t>(i)]);
        Rect& e = f.blib(i);
        e.top = home.top - e.height + (i == p.probe ? 0 : 1);
        start[static_cast<std::size_t>(i)] = e.top;
    }
    f.random.draws = {0.8};
    maybeStartJump(f.state, f.timers, f.random, f.design);
    ASSERT_EQ(f.state.enemyJumpSpeed, p.startSpeed);
    for (int k = 1; k < p.landingTick; ++k) {
        jumpTick(f.scene, f.state, f.timers, f.design);
        const float height = static_cast<float>(2 * p.startSpeed * k - k * (k - 1));
        for (int i = 0; i < kEnemyCount; ++i) {
            ASSERT_EQ(f.blib(i).top, start[static_cast<std::size_t>(i)] - height)
                << "Blib(" << i << ") tick " << k;
        }
        ASSERT_EQ(f.state.enemyJumpSpeed, p.startSpeed - k);
        ASSERT_TRUE(f.timers.enabled(TimerId::blibjump)) << "landed at tick " << k;
        if (k == p.apexTick || k == p.apexTick + 1) {
            EXPECT_EQ(height, p.apex);
        }
    }
    jumpTick(f.scene, f.state, f.timers, f.design);
    EXPECT_FALSE(f.timers.enabled(TimerId::blibjump));
    EXPECT_EQ(f.state.enemyJumpSpeed, 0);
    for (int i = 0; i < kEnemyCount; ++i) {
        const Rect& home = scene.platform(kHomePlatform[static_cast<std::size_t>(i)]);
        EXPECT_EQ(f.blib(i).top + f.blib(i).height, home.top) << "Blib(" << i << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, JumpProfile,
    ::testing::Values(Profile{1, 30, 3, 30, 930, 62}, Profile{2, 35, 0, 35, 1260, 72},
                      Profile{3, 30, 0, 30, 930, 62}, Profile{4, 30, 2, 30, 930, 62},
                      Profile{5, 30, 2, 30, 930, 62}, Profile{6, 30, 1, 30, 930, 62}),
    ByName());

// Level 1's probe is Blib(3). Dead, it never moves, so its bottom never passes Shape4's top.
TEST(EnemyJump, ADeadProbeNeverLands) {
    Rules f(1);
    for (int i = 0; i < kEnemyCount; ++i) {
        const Rect& home = f.platform(kHomePlatform[static_cast<std::size_t>(i)]);
        f.blib(i).top = home.top - f.blib(i).height;
    }
    f.state.enemyDead[3] = -1;
    f.state.enemyDead[0] = -1;
    const Scene before = f.scene;
    f.random.draws = {0.8};
    maybeStartJump(f.state, f.timers, f.random, f.design);
    for (int k = 1; k <= 200; ++k) {
        jumpTick(f.scene, f.state, f.timers, f.design);
    }
    // 2 * 30 * 200 - 200 * 199 = -27800: the live ones are far below.
    EXPECT_TRUE(f.timers.enabled(TimerId::blibjump));
    EXPECT_EQ(f.state.enemyJumpSpeed, 30 - 200);
    EXPECT_EQ(f.blib(3), before.blib[3].box);
    EXPECT_EQ(f.blib(0), before.blib[0].box);
    EXPECT_EQ(f.blib(1).top, before.blib[1].box.top + 27800);
    EXPECT_EQ(f.blib(2).top, before.blib[2].box.top + 27800);
}

// Killed in mid-air after 10 jump ticks (2 * 30 * 10 - 10 * 9 = 510 up), it stays there until
// the probe's landing at tick 62 puts it on its platform.
TEST(EnemyJump, AnEnemyKilledInTheAirStaysUntilTheLanding) {
    Rules f(1);
    for (int i = 0; i < kEnemyCount; ++i) {
        const Rect& home = f.platform(kHomePlatform[static_cast<std::size_t>(i)]);
        f.blib(i).top = home.top - f.blib(i).height;
    }
    const float onShape1 = f.blib(1).top;
    f.random.draws = {0.8};
    maybeStartJump(f.state, f.timers, f.random, f.design);
    for (int k = 1; k <= 10; ++k) {
        jumpTick(f.scene, f.state, f.timers, f.design);
    }
    f.state.enemyDead[1] = -1;
    for (int k = 11; k <= 61; ++k) {
        jumpTick(f.scene, f.state, f.timers, f.design);
        ASSERT_EQ(f.blib(1).top, onShape1 - 510) << "tick " << k;
    }
    jumpTick(f.scene, f.state, f.timers, f.design);
    EXPECT_FALSE(f.timers.enabled(TimerId::blibjump));
    EXPECT_EQ(f.blib(1).top, onShape1);
}

TEST(EnemyWalk, EnemiesZeroAndTwoWalkAgainstOneAndThree) {
    for (const int n : {1, 2}) {
        const float step = n == 2 ? 16 : 14;
        for (const bool leftPhase : {true, false}) {
            Rules f(n);
            f.state.enemyDead[2] = -1;
            const Scene before = f.scene;
            walkStep(f.scene, f.state, f.design, leftPhase);
            const float dir = leftPhase ? -1 : 1;
            const float dx[] = {dir * step, -dir * step, 0, -dir * step};
            for (int i = 0; i < kEnemyCount; ++i) {
                const Rect& was = before.blib[static_cast<std::size_t>(i)].box;
                EXPECT_EQ(f.blib(i), (Rect{was.left + dx[i], was.top, was.width, was.height}))
                    << "level " << n << (leftPhase ? " left" : " right") << " Blib(" << i << ")";
            }
        }
    }
}

struct ClampCase {
    float left, width, expectedLeft;
};

// Level 1, Blib(0) over Shape5: 5760 to 8775.
TEST(PlatformClamp, HoldsEveryEnemyOverItsHomePlatform) {
    const ClampCase cases[] = {
        {5759, 990, 5760},  {5760, 990, 5760},
        {5761, 990, 5761},  {7785, 990, 7785},  // right edge flush with 8775
        {7786, 990, 7785},  {20000, 990, 7785},
        {5760, 3115, 5660},  // 100 wider than the platform: flush right, 100 past the left end
        {5000, 3115, 5660},
    };
    for (const bool dead : {false, true}) {
        for (const ClampCase& c : cases) {
            Rules f(1);
            f.state.enemyDead[0] = dead ? -1 : 0;
            f.blib(0) = {c.left, 1234, c.width, 615};
            platformClamp(f.scene);
            EXPECT_EQ(f.blib(0), (Rect{c.expectedLeft, 1234, c.width, 615}))
                << "left " << c.left << " width " << c.width << (dead ? " dead" : "");
        }
    }
}

// Level 5's Blib(0) is laid out 15 past Shape5's right end (0 + 3255): flush after the first tick.
TEST(PlatformClamp, PullsALaidOutOvershootFlushOnTheFirstTick) {
    Rules f(5);
    const Scene before = f.scene;
    f.tick();
    EXPECT_EQ(f.blib(0).left, 3255 - 990);
    EXPECT_EQ(f.blib(0).top, before.blib[0].box.top);
    for (int i = 1; i < kEnemyCount; ++i) {
        EXPECT_EQ(f.blib(i), before.blib[static_cast<std::size_t>(i)].box) << "Blib(" << i << ")";
    }
}

// Through the level's own timers: at 750 the phase pick takes the first draw and the jump start
// the second; blibjump, enabled in that millisecond, makes its first tick at 760.
TEST(EnemyTimers, PhasePickThenJumpStartAndTheJumpTicksFromTheNextCommonTick) {
    OpenLevel f(1);
    f.random.draws = {0.2, 0.8};
    for (std::int64_t t = 1; t <= 750; ++t) {
        f.level->advanceTo(t);
    }
    EXPECT_EQ(f.random.taken, 2);
    EXPECT_TRUE(f.level->timers().enabled(TimerId::blibleft));
    EXPECT_FALSE(f.level->timers().enabled(TimerId::blibright));
    EXPECT_TRUE(f.level->timers().enabled(TimerId::blibjump));
    EXPECT_EQ(f.state.enemyJumpSpeed, 30);
    EXPECT_EQ(f.level->frameTicks(), 75);
    const float top = f.blib(1).top;
    for (std::int64_t t = 751; t <= 760; ++t) {
        f.level->advanceTo(t);
    }
    EXPECT_EQ(f.state.enemyJumpSpeed, 29);
    EXPECT_EQ(f.blib(1).top, top - 60);
}

// A jump start during a running jump only resets the speed: blibjump, already running, is not
// enabled anew and still ticks in that millisecond. Level 1's probe is dead, so the jump started
// at 750 never lands: 74 jump ticks from 760 to 1490 leave 30 - 74 = -44; at 1500 the speed is
// reset to 30 and that millisecond's jump tick lowers it to 29.
TEST(EnemyTimers, AJumpStartDuringAJumpKeepsTheJumpTicking) {
    OpenLevel f(1);
    f.state.enemyDead[3] = -1;
    f.random.draws = {0.9, 0.8, 0.9, 0.8};
    for (std::int64_t t = 1; t <= 1490; ++t) {
        ASSERT_EQ(f.level->advanceTo(t), Outcome::None) << t << " ms";
    }
    EXPECT_EQ(f.state.enemyJumpSpeed, -44);
    f.level->advanceTo(1500);
    EXPECT_EQ(f.random.taken, 4);
    EXPECT_EQ(f.state.enemyJumpSpeed, 29);
    EXPECT_TRUE(f.level->timers().enabled(TimerId::blibjump));
}

}  // namespace
}  // namespace dovavu::test
