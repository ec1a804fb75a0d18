// SPDX-License-Identifier: GPL-3.0-or-later
// The six layouts against what is known of them: where the enemies and the key stand relative to
// their platforms, and the few things in which the levels differ.

#include <algorithm>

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

TEST(LevelDesign, EnemiesStartAboveTheirHomePlatforms) {
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelDesign& d = levelDesign(n);
        EXPECT_EQ(d.number, n);
        for (int i = 0; i < kEnemyCount; ++i) {
            const Rect& e = d.blib[static_cast<std::size_t>(i)];
            const Rect& home = d.platform(kHomePlatform[static_cast<std::size_t>(i)]);
            float gap = 105;  // the bottom edge above the platform's top
            if (i == 0 && (n == 1 || n == 4)) {
                gap = -15;
            }
            if (i == 3 && n == 2) {
                gap = 225;
            }
            EXPECT_EQ(home.top - bottom(e), gap) << "level " << n << " Blib(" << i << ")";
            const float overRight = n == 5 && i == 0 ? 15 : 0;
            EXPECT_GE(e.left, home.left) << "level " << n << " Blib(" << i << ")";
            EXPECT_EQ(std::max(right(e) - right(home), 0.0F), overRight)
                << "level " << n << " Blib(" << i << ")";
            const bool big = n == 5 && i == 1;
            EXPECT_EQ(e.width, big ? 1470 : 990);
            EXPECT_EQ(e.height, big ? 975 : 615);
        }
        EXPECT_EQ(d.blib1Stretched, n == 5);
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

TEST(LevelDesign, WhatEachLevelLeadsTo) {
    struct Row {
        const char* window;
        const char* victory;
        int next;
        Rect client;
    };
    const char* battle = "You have won this battle, but the war is not over!";
    const Row rows[] = {
        {"Form2", battle, 2, {90, 1365, 15180, 10560}},
        {"Form3", battle, 3, {90, 1365, 15180, 10560}},
        {"Form4", "You have won this battle but the war is not over!", 4, {90, 1365, 15180, 10560}},
        {"Form5", battle, 5, {60, -45, 15180, 10560}},
        {"Form6", battle, 6, {90, 1365, 15180, 10560}},
        {"Form7",
         "Divivar; you have defeated all of my blibz minions!",
         0,
         {90, 1365, 15180, 10560}},
    };
    for (int n = 1; n <= kLevelCount; ++n) {
        const Row& r = rows[n - 1];
        const LevelDesign& d = levelDesign(n);
        EXPECT_EQ(d.window, r.window);
        EXPECT_EQ(d.victoryText, r.victory) << "level " << n;
        EXPECT_EQ(d.nextLevel, r.next);
        EXPECT_EQ(d.clientRect, r.client) << "level " << n;
        EXPECT_EQ(d.image1.width, 1080);
        EXPECT_EQ(d.image1.height, 1605);
    }
}

}  // namespace
}  // namespace dovavu::test
