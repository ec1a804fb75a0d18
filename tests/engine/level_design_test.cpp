// SPDX-License-Identifier: GPL-3.0-or-later
// What the six level tables must satisfy: where the enemies and the key stand relative to their
// platforms, what lies inside the window, and what each victory leads to.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

float bottom(const Rect& r) {
    return r.top + r.height;
}
float right(const Rect& r) {
    return r.left + r.width;
}

// Where an enemy's start departs from standing over its home platform: its bottom sunk into the
// platform's top, or its right edge past the platform's right end (pulled flush on the first
// frame tick).
struct EnemyStart {
    int level;
    int blib;
    float sunk;
    float pastRight;
};
constexpr EnemyStart kEnemyStartExceptions[] = {{1, 0, 15, 0}, {4, 0, 15, 0}, {5, 0, 0, 15}};

EnemyStart enemyStart(int n, int i) {
    for (const EnemyStart& e : kEnemyStartExceptions) {
        if (e.level == n && e.blib == i) {
            return e;
        }
    }
    return {n, i, 0, 0};
}

TEST(LevelDesign, EnemiesStartAboveTheirHomePlatforms) {
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelDesign& d = levelDesign(n);
        EXPECT_EQ(d.number, n);
        for (int i = 0; i < kEnemyCount; ++i) {
            const Rect& e = d.blib[static_cast<std::size_t>(i)];
            const Rect& home = d.platform(kHomePlatform[static_cast<std::size_t>(i)]);
            const EnemyStart expected = enemyStart(n, i);
            EXPECT_EQ(std::max(bottom(e) - home.top, 0.0F), expected.sunk)
                << "level " << n << " Blib(" << i << ")";
            EXPECT_GE(e.left, home.left) << "level " << n << " Blib(" << i << ")";
            EXPECT_EQ(std::max(right(e) - right(home), 0.0F), expected.pastRight)
                << "level " << n << " Blib(" << i << ")";
            const bool big = n == 5 && i == 1;
            EXPECT_EQ(e.width, big ? 1470 : 990);
            EXPECT_EQ(e.height, big ? 975 : 615);
        }
        EXPECT_EQ(d.blib1Stretched, n == 5);
    }
}

// What the design puts outside the client area it was drawn in, and how far.
struct Outside {
    int level;
    std::string_view what;
    float by;
};
constexpr Outside kOutside[] = {
    {1, "Shape2", 15}, {4, "Shape1", 15},     {6, "Shape2", 15},
    {6, "Shape6", 15}, {6, "sword tip", 240},  // the sword of level 6 starts pointing up out of the
                                               // window
};

float outsideBy(const Rect& r, const Rect& client) {
    return std::max({0.0F, -r.left, -r.top, right(r) - client.width, bottom(r) - client.height});
}

TEST(LevelDesign, EveryObjectStartsInsideTheClientAreaUnlessTheDesignSaysOtherwise) {
    constexpr std::string_view kPlatformNames[] = {"Shape1", "Shape2", "Shape3", "Shape4",
                                                   "Shape5", "Shape6", "Shape8", "shape7"};
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelDesign& d = levelDesign(n);
        std::vector<std::pair<std::string, Rect>> objects = {
            {"hero", d.image1},
            {"key", d.key},
            {"sword tip", {d.sword.x1, d.sword.y1, 0, 0}},
            {"sword grip", {d.sword.x2, d.sword.y2, 0, 0}},
        };
        for (int i = 0; i < kEnemyCount; ++i) {
            objects.emplace_back("Blib(" + std::to_string(i) + ")",
                                 d.blib[static_cast<std::size_t>(i)]);
        }
        for (int p = 0; p < kPlatformCount; ++p) {
            objects.emplace_back(std::string(kPlatformNames[p]),
                                 d.platforms[static_cast<std::size_t>(p)]);
        }
        for (const auto& [what, box] : objects) {
            float expected = 0;
            for (const Outside& o : kOutside) {
                expected = o.level == n && o.what == what ? o.by : expected;
            }
            EXPECT_EQ(outsideBy(box, d.clientRect), expected) << "level " << n << " " << what;
        }
    }
}

TEST(LevelDesign, TheKeyStandsWhereEachLevelPutsIt) {
    for (const int n : {1, 2}) {
        const LevelDesign& d = levelDesign(n);
        EXPECT_EQ(d.platform(Platform::Shape6).top - bottom(d.key), 105) << "level " << n;
    }
    const LevelDesign& five = levelDesign(5);
    EXPECT_EQ(bottom(five.platform(Platform::Shape5)) - five.key.top, 15);
    const LevelDesign& six = levelDesign(6);
    EXPECT_EQ(bottom(six.key) - six.platform(Platform::Shape3).top, 15);
    for (int n = 1; n <= kLevelCount; ++n) {
        EXPECT_EQ(levelDesign(n).key.width, 990);
        EXPECT_EQ(levelDesign(n).key.height, 615);
    }
}

TEST(LevelDesign, PlatformPeculiarities) {
    for (int n = 1; n <= kLevelCount; ++n) {
        const Rect& s7 = levelDesign(n).platform(Platform::shape7);
        EXPECT_EQ(s7.width, n == 6 ? 5415 : 1335) << "level " << n;
        EXPECT_EQ(s7.height, 375) << "level " << n;
        EXPECT_EQ(levelDesign(n).shape7Rule, n == 6 ? Shape7Rule::SendToTop : Shape7Rule::Carry);
    }
    const LevelDesign& three = levelDesign(3);
    EXPECT_EQ(three.platform(Platform::Shape4).top, three.platform(Platform::Shape5).top);
    // The three steps at the bottom: the same height, 345 apart.
    const Rect& s8 = three.platform(Platform::Shape8);
    const Rect& s6 = three.platform(Platform::Shape6);
    const Rect& s3 = three.platform(Platform::Shape3);
    EXPECT_EQ(s8.top, s6.top);
    EXPECT_EQ(s6.top, s3.top);
    EXPECT_EQ(s6.left - right(s8), 345);
    EXPECT_EQ(s3.left - right(s6), 345);
    const LevelDesign& six = levelDesign(6);
    EXPECT_EQ(six.platform(Platform::Shape2).top, six.platform(Platform::Shape6).top);
    // Level 4: the hero's right edge passes Shape2's left end by only 120.
    const LevelDesign& four = levelDesign(4);
    EXPECT_EQ(right(four.image1) - four.platform(Platform::Shape2).left, 120);
}

// A victory in levels 1 to 5 says the war goes on and opens the next level; the last one's
// victory ends the game.
TEST(LevelDesign, WhatEachLevelLeadsTo) {
    constexpr std::string_view kBattleWon = "You have won this battle";
    constexpr std::string_view kWarGoesOn = "the war is not over!";
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelDesign& d = levelDesign(n);
        EXPECT_EQ(d.window, "Form" + std::to_string(n + 1));
        if (n < kLevelCount) {
            EXPECT_EQ(d.nextLevel, n + 1);
            EXPECT_TRUE(d.victoryText.starts_with(kBattleWon)) << "level " << n;
            EXPECT_TRUE(d.victoryText.ends_with(kWarGoesOn)) << "level " << n;
        } else {
            EXPECT_EQ(d.nextLevel, 0);
            EXPECT_EQ(d.victoryText, "Divivar; you have defeated all of my blibz minions!");
        }
        EXPECT_EQ(d.clientRect.width, 15180) << "level " << n;
        EXPECT_EQ(d.clientRect.height, 10560) << "level " << n;
        EXPECT_EQ(d.image1.width, 1080);
        EXPECT_EQ(d.image1.height, 1605);
        EXPECT_EQ(d.loadReleasesArrows, n == 1) << "level " << n;
    }
}

// The one check of a level number.
TEST(LevelDesign, ANumberOutsideOneToSixNamesItself) {
    for (const int n : {0, kLevelCount + 1, -3}) {
        try {
            levelDesign(n);
            ADD_FAILURE() << "level " << n << " exists";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "no such level: " + std::to_string(n));
        }
    }
}

}  // namespace
}  // namespace dovavu::test
