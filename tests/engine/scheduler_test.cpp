// SPDX-License-Identifier: GPL-3.0-or-later
// The timers of an open level window on the millisecond clock.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "level/timers.h"

namespace dovavu::test {
namespace {

struct Firing {
    std::int64_t at;
    TimerId id;
    bool operator==(const Firing&) const = default;
};

std::vector<TimerId> firedAt(const std::vector<Firing>& log, std::int64_t t) {
    std::vector<TimerId> ids;
    for (const Firing& f : log) {
        if (f.at == t) {
            ids.push_back(f.id);
        }
    }
    return ids;
}

TEST(Scheduler, StartsTheTimersDesignedToRun) {
    const Scheduler s(1000);
    EXPECT_TRUE(s.enabled(TimerId::Timer1));
    EXPECT_TRUE(s.enabled(TimerId::Timer2));
    EXPECT_FALSE(s.enabled(TimerId::blibleft));
    EXPECT_TRUE(s.enabled(TimerId::blibright));
    EXPECT_TRUE(s.enabled(TimerId::random));
    EXPECT_TRUE(s.enabled(TimerId::randomjump));
    EXPECT_FALSE(s.enabled(TimerId::blibjump));
    EXPECT_EQ(s.nextDue(), 1000 + kTickMs);
}

// Driven millisecond by millisecond from an opening at 1000. The phase pick at 1750 turns to the
// left phase and the jump start enables blibjump, both in the millisecond they fire in.
TEST(Scheduler, FiresDueTimersInTheirFixedOrderOnTheirGrids) {
    Scheduler s(1000);
    std::vector<Firing> log;
    for (std::int64_t t = 1001; t <= 1760; ++t) {
        s.runDue(t, [&](TimerId id) {
            log.push_back({t, id});
            if (id == TimerId::random && t == 1750) {
                s.setEnabled(TimerId::blibleft, true);
                s.setEnabled(TimerId::blibright, false);
            }
            if (id == TimerId::randomjump && t == 1750) {
                s.setEnabled(TimerId::blibjump, true);
            }
            return true;
        });
    }
    using enum TimerId;
    // Nothing between common ticks; every interval-1 timer on the one 10 ms tick.
    EXPECT_TRUE(firedAt(log, 1005).empty());
    EXPECT_EQ(firedAt(log, 1010), (std::vector{Timer1, blibright}));
    EXPECT_EQ(firedAt(log, 1250), (std::vector{Timer1, Timer2, blibright}));
    // 750 after the opening: every timer but the two disabled ones. blibjump, enabled by
    // randomjump in this very millisecond, waits for the next tick; blibleft was already passed.
    EXPECT_EQ(firedAt(log, 1750), (std::vector{Timer1, Timer2, blibright, random, randomjump}));
    EXPECT_EQ(firedAt(log, 1760), (std::vector{Timer1, blibleft, blibjump}));
    // 76 common ticks from 1010 to 1760, 3 Timer2 firings (1250, 1500, 1750), one each of the
    // 750 ms timers.
    int timer1 = 0;
    int timer2 = 0;
    for (const Firing& f : log) {
        timer1 += f.id == Timer1 ? 1 : 0;
        timer2 += f.id == Timer2 ? 1 : 0;
    }
    EXPECT_EQ(timer1, 76);
    EXPECT_EQ(timer2, 3);
}

TEST(Scheduler, ALateTimerFiresOnceAndKeepsToItsGrid) {
    Scheduler s(1000);
    std::vector<Firing> log;
    auto run = [&](std::int64_t t) {
        s.runDue(t, [&](TimerId id) {
            log.push_back({t, id});
            return true;
        });
    };
    run(2000);  // a second late: 100 frame ticks, 4 Timer2 and one 750 ms firing were due
    using enum TimerId;
    EXPECT_EQ(firedAt(log, 2000), (std::vector{Timer1, Timer2, blibright, random, randomjump}));
    EXPECT_EQ(s.nextDue(), 2010);
    run(2250);
    EXPECT_EQ(firedAt(log, 2250), (std::vector{Timer1, Timer2, blibright}));
    run(2499);  // a late frame tick; Timer2 is next due at 2500
    EXPECT_EQ(firedAt(log, 2499), (std::vector{Timer1, blibright}));
    run(2500);  // the 750 ms grid from the opening: 1750, 2500
    EXPECT_EQ(firedAt(log, 2500), (std::vector{Timer1, Timer2, blibright, random, randomjump}));
}

TEST(Scheduler, StopsAtOnceWhenAFiringClosesTheWindow) {
    Scheduler s(0);
    std::vector<TimerId> fired;
    s.runDue(250, [&](TimerId id) {
        fired.push_back(id);
        return false;
    });
    EXPECT_EQ(fired, std::vector{TimerId::Timer1});
}

TEST(Scheduler, ADisabledTimerDoesNotFire) {
    Scheduler s(0);
    s.setEnabled(TimerId::blibright, false);
    s.setEnabled(TimerId::Timer2, false);
    std::vector<TimerId> fired;
    s.runDue(250, [&](TimerId id) {
        fired.push_back(id);
        return true;
    });
    EXPECT_EQ(fired, std::vector{TimerId::Timer1});
}

}  // namespace
}  // namespace dovavu::test
