// SPDX-License-Identifier: GPL-3.0-or-later
// The random source the enemies draw from: never seeded, so every start of the game plays the
// same blib turns and jumps.

#include <gtest/gtest.h>

#include "level/random_source.h"

namespace dovavu::test {
namespace {

// The first outputs of the standard Mersenne Twister from its default state, each over 2^32.
// A source seeded at start (with 1, or with the clock) gives other values and fails here.
TEST(StandardRandom, DrawsTheSameSequenceAtEveryStart) {
    const double first[] = {3499211612.0, 581869302.0, 3890346734.0, 3586334585.0, 545404204.0};
    StandardRandom random;
    for (const double output : first) {
        EXPECT_EQ(random.draw(), output / 4294967296.0);
    }
}

TEST(StandardRandom, EveryDrawLiesInTheHalfOpenUnitInterval) {
    StandardRandom random;
    for (int k = 0; k < 10000; ++k) {
        const double r = random.draw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

}  // namespace
}  // namespace dovavu::test
