// SPDX-License-Identifier: GPL-3.0-or-later
// The window flow: the title window, the start of play, victories, defeats and the end.

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

const std::string kBattle = "message You have won this battle, but the war is not over!";

struct Flow {
    Flow() {
        random.otherwise = 0.25;  // left phase, never a jump
        observer.ticked = [this](std::int64_t, int n, std::int64_t tick) {
            log.push_back("tick " + std::to_string(n) + " " + std::to_string(tick));
        };
        flow.observe(&observer);
    }

    // Runs the timers due next.
    void step() {
        const std::int64_t t = flow.nextDue();
        ASSERT_GE(t, 0) << "no level window is open";
        host.time = t;
        flow.advanceTo(t);
    }
    // Runs until the shown level changes; returns how many of its frame ticks that took.
    int playUntilLeft() {
        const int n = flow.activeLevel();
        const std::string tick = "tick " + std::to_string(n) + " ";
        const std::size_t from = log.size();
        for (int k = 0; k < 100000 && flow.activeLevel() == n && !flow.ended(); ++k) {
            step();
        }
        return static_cast<int>(
            std::count_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                          [&](const std::string& s) { return s.rfind(tick, 0) == 0; }));
    }
    // The log without picture reads and frame ticks: the calls on the windows.
    std::vector<std::string> windowCalls() const {
        std::vector<std::string> calls;
        for (const std::string& s : log) {
            if (s.rfind("read ", 0) != 0 && s.rfind("tick ", 0) != 0) {
                calls.push_back(s);
            }
        }
        return calls;
    }
    void startPlay() {
        flow.clickNext();
        flow.clickKill();
        ASSERT_EQ(flow.activeLevel(), 1);
    }

    std::vector<std::string> log;
    FakeHost host{log};
    FakePictures pictures{&log};
    ScriptedRandom random;
    FakeObserver observer;
    GameFlow flow{host, host, pictures, random};
};

class TitleFlow : public ::testing::Test, protected Flow {};

TEST_F(TitleFlow, TellsTheStoryInTwoStepsAndLosesClicksOnHiddenOrDisabledButtons) {
    const TitleState& t = flow.title();
    EXPECT_EQ(t.labelText, kStoryFirst);
    EXPECT_TRUE(t.command1Enabled);
    EXPECT_FALSE(t.command2Visible);
    EXPECT_EQ(t.focus, TitleButton::Command1);
    EXPECT_TRUE(t.visible);
    EXPECT_TRUE(t.enabled);

    flow.clickKill();  // still hidden behind "NEXT >> ": lost
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(flow.levelOpen(1));

    flow.clickControls();
    EXPECT_EQ(log, std::vector<std::string>{"widen"});
    EXPECT_EQ(flow.title().labelText, kStoryFirst);

    flow.clickNext();
    EXPECT_EQ(t.labelText, kStorySecond);
    EXPECT_FALSE(t.command1Enabled);
    EXPECT_TRUE(t.command2Visible);
    EXPECT_EQ(t.focus, TitleButton::Command2);

    log.clear();
    flow.clickNext();  // disabled now: lost
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(t.labelText, kStorySecond);

    flow.clickControls();
    flow.clickControls();
    EXPECT_EQ(log, (std::vector<std::string>{"widen", "widen"}));
    EXPECT_EQ(t.labelText, kStorySecond);
    EXPECT_FALSE(flow.levelOpen(1));
}

TEST_F(TitleFlow, KillBlibsHidesTheTitleThenOpensShowsAndEnablesLevelOne) {
    flow.clickNext();
    log.clear();
    host.time = 500;
    flow.clickKill();
    const std::string read = "read blib.bmp";
    EXPECT_EQ(log, (std::vector<std::string>{"title shown disabled", "title hidden disabled", read,
                                             read, read, read, "open 1", "level 1 shown disabled",
                                             "level 1 shown enabled"}));
    EXPECT_EQ(flow.activeLevel(), 1);
    EXPECT_FALSE(flow.title().visible);
    EXPECT_FALSE(flow.title().enabled);
    EXPECT_EQ(flow.nextDue(), 510);  // its timers start at the opening

    // While the title window is hidden its buttons take no clicks.
    log.clear();
    flow.clickControls();
    flow.clickKill();
    EXPECT_TRUE(log.empty());
}

class LevelFlow : public ::testing::Test, protected Flow {};

TEST_F(LevelFlow, AVictoryShowsItsMessageThenOpensTheNextLevelThenClosesThisOne) {
    startPlay();
    flow.keyPress('p');
    log.clear();
    step();  // the first frame tick, at 10: the hero touches the key
    EXPECT_EQ(log.front(), "tick 1 1");
    EXPECT_EQ(windowCalls(),
              (std::vector<std::string>{kBattle, "open 2", "level 2 hidden enabled",
                                        "level 2 shown enabled", "level 1 shown disabled",
                                        "level 1 hidden disabled", "close 1"}));
    EXPECT_FALSE(flow.levelOpen(1));
    EXPECT_EQ(flow.activeLevel(), 2);
    // Level 2 opened at 10: its first frame tick comes after the transition, at 20.
    EXPECT_EQ(flow.level(2).frameTicks(), 0);
    EXPECT_EQ(flow.nextDue(), 20);
    EXPECT_FALSE(flow.title().visible);
}

// Won at the frame tick of 250 ms: level 1's Timer2, due in the same millisecond, does not fire
// for the closed window, and level 2's first hero picture comes 250 ms after its opening.
TEST_F(LevelFlow, TheTimersOfAWindowClosedInAMillisecondDoNotFireInIt) {
    startPlay();
    while (host.time < 240) {
        step();
    }
    flow.keyPress('p');
    const std::size_t from = log.size();
    step();
    ASSERT_EQ(host.time, 250);
    ASSERT_EQ(flow.activeLevel(), 2);
    for (std::size_t i = from; i < log.size(); ++i) {
        EXPECT_EQ(log[i].rfind("read kelto", 0), std::string::npos) << log[i];
    }
    EXPECT_EQ(flow.nextDue(), 260);
}

// Level 1's frame reports an outer height of 0: the hero has fallen at the first tick. The key,
// put onto the hero, does not win: the fall check comes first.
TEST_F(LevelFlow, ADefeatShowsItsMessageThenTheTitleWindowThenClosesTheLevel) {
    startPlay();
    host.windowFrame = {0, 0};
    flow.keyPress('p');
    log.clear();
    step();
    EXPECT_EQ(windowCalls(), (std::vector<std::string>{
                                 "message You died against the blibz!", "title hidden enabled",
                                 "title shown enabled", "level 1 shown disabled",
                                 "level 1 hidden disabled", "close 1"}));
    const TitleState& t = flow.title();
    EXPECT_TRUE(t.visible);
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.labelText, kStorySecond);
    EXPECT_FALSE(t.command1Enabled);
    EXPECT_TRUE(t.command2Visible);
    EXPECT_EQ(t.focus, TitleButton::Command2);
    EXPECT_FALSE(flow.levelOpen(1));
    EXPECT_EQ(flow.activeLevel(), 0);
    EXPECT_EQ(flow.nextDue(), -1);

    // No level takes keys now.
    flow.keyDown(kKeyRight);
    EXPECT_EQ(flow.levelState(1).rightHeld, 0);

    // One press starts level 1 again, built afresh: the key is back at its designed place.
    host.windowFrame = {0, kDefaultOuterHeightTwips};
    flow.clickKill();
    ASSERT_EQ(flow.activeLevel(), 1);
    const Scene& scene = flow.level(1).scene();
    EXPECT_EQ(scene.key.box, levelDesign(1).key);
    EXPECT_EQ(scene.image1.box, levelDesign(1).image1);
}

// Six keys moved onto the hero, one per level, the first tick of each.
TEST_F(LevelFlow, TheWholeRunFromTheTitleThroughSixVictoriesToTheEnd) {
    startPlay();
    for (int n = 1; n <= kLevelCount; ++n) {
        ASSERT_EQ(flow.activeLevel(), n);
        flow.keyPress('p');
        EXPECT_EQ(playUntilLeft(), 1) << "level " << n;
    }
    EXPECT_TRUE(flow.ended());
    std::vector<std::string> messages;
    for (const std::string& s : log) {
        if (s.rfind("message ", 0) == 0) {
            messages.push_back(s);
        }
    }
    EXPECT_EQ(
        messages,
        (std::vector<std::string>{
            kBattle, kBattle, "message You have won this battle but the war is not over!", kBattle,
            kBattle, "message Divivar; you have defeated all of my blibz minions!"}));
    for (int n = 1; n <= kLevelCount; ++n) {
        EXPECT_EQ(std::count(log.begin(), log.end(), "open " + std::to_string(n)), 1)
            << "level " << n;
    }
    // After the last message the program just ends: nothing is shown, hidden or closed.
    const auto calls = windowCalls();
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls[calls.size() - 2], messages.back());
    EXPECT_EQ(calls.back(), "end");
    EXPECT_EQ(std::count(log.begin(), log.end(), "close 6"), 0);
}

// Level 4 as designed, unsteered: lost by the fall check at its 101st frame tick (see the hero's
// motion). The title comes back, and "KILL BLIBS" starts at level 1.
TEST_F(LevelFlow, ADefeatInLevelFourLeadsBackToLevelOne) {
    flow.startAtLevel(4);
    ASSERT_EQ(flow.activeLevel(), 4);
    EXPECT_EQ(playUntilLeft(), 101);
    EXPECT_EQ(flow.activeLevel(), 0);
    EXPECT_FALSE(flow.levelOpen(4));
    EXPECT_TRUE(flow.title().visible);
    flow.clickKill();
    EXPECT_EQ(flow.activeLevel(), 1);
    EXPECT_FALSE(flow.levelOpen(4));
    EXPECT_EQ(flow.level(1).frameTicks(), 0);
}

// Left with the right arrow held and a swing under way, level 3 is entered again through levels
// 1 and 2: the hero walks right from the first tick and the swing goes on from its angle.
TEST_F(LevelFlow, TheLevelStateOutlivesTheWindow) {
    flow.startAtLevel(3);
    flow.keyDown(kKeyRight);
    flow.keyPress('c');
    for (int k = 0; k < 5; ++k) {
        step();
    }
    host.windowFrame = {0, 0};  // fallen at the next tick
    step();
    ASSERT_FALSE(flow.levelOpen(3));
    const LevelState left = flow.levelState(3);
    ASSERT_EQ(left.swingActive, 1);
    ASSERT_EQ(left.rightHeld, 1);
    host.windowFrame = {0, kDefaultOuterHeightTwips};

    flow.clickKill();
    flow.keyPress('p');
    playUntilLeft();
    flow.keyPress('p');
    playUntilLeft();
    ASSERT_EQ(flow.activeLevel(), 3);
    const LevelState& state = flow.levelState(3);
    EXPECT_EQ(state.swingActive, 1);
    EXPECT_EQ(state.swingAngle, left.swingAngle);
    EXPECT_EQ(state.rightHeld, 1);
    EXPECT_EQ(state.walkDirection, 1);
    // The scene itself is built afresh: enemies alive at their designed places.
    EXPECT_EQ(state.enemyDead, (std::array<std::int16_t, 4>{0, 0, 0, 0}));
    for (int i = 0; i < kEnemyCount; ++i) {
        EXPECT_EQ(flow.level(3).scene().blib[static_cast<std::size_t>(i)].box,
                  levelDesign(3).blib[static_cast<std::size_t>(i)]);
    }
    step();
    EXPECT_EQ(state.swingAngle, static_cast<float>(left.swingAngle + 0.1));
    EXPECT_EQ(flow.level(3).scene().image1.box.left, 0 + 15);  // in the air at the start

    // Pressing and releasing the arrow ends the walk.
    flow.keyDown(kKeyRight);
    flow.keyUp(kKeyRight);
    step();
    EXPECT_EQ(flow.level(3).scene().image1.box.left, 15);
}

TEST_F(LevelFlow, LevelOneForgetsTheArrowsHeldWhenItWasLeft) {
    startPlay();
    flow.keyDown(kKeyRight);
    host.windowFrame = {0, 0};
    step();
    ASSERT_FALSE(flow.levelOpen(1));
    EXPECT_EQ(flow.levelState(1).rightHeld, 1);  // its release was never seen
    host.windowFrame = {0, kDefaultOuterHeightTwips};
    flow.clickKill();
    EXPECT_EQ(flow.levelState(1).rightHeld, 0);
    step();
    EXPECT_EQ(flow.level(1).scene().image1.box.left, 960);
}

TEST_F(LevelFlow, AFailingPictureIsNotCaught) {
    pictures.failing.insert("blib.bmp");
    flow.clickNext();
    EXPECT_THROW(flow.clickKill(), PictureError);

    Flow other;
    other.pictures.failing.insert("keltofall.bmp");
    other.startPlay();
    // The first hero picture is due at 250, while the hero still falls.
    EXPECT_THROW(
        {
            while (other.host.time < 250) {
                other.step();
            }
        },
        PictureError);
    EXPECT_EQ(other.host.time, 250);
}

// A level number outside 1 to 6 is refused where it comes in, before anything changes; asking for
// the level of a closed window is a fault of the caller, never a null to trip over later.
TEST_F(LevelFlow, ALevelThatDoesNotExistOrIsClosedIsAnError) {
    for (const int n : {0, -1, kLevelCount + 1}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(flow.startAtLevel(n), std::out_of_range);
        EXPECT_THROW((void)flow.levelOpen(n), std::out_of_range);
        EXPECT_THROW((void)flow.level(n), std::out_of_range);
        EXPECT_THROW((void)flow.levelState(n), std::out_of_range);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(observer.reports.empty());  // not even the start of play
    EXPECT_EQ(flow.title().labelText, kStoryFirst);
    EXPECT_THROW((void)flow.level(1), std::logic_error);
    startPlay();
    EXPECT_THROW((void)flow.level(2), std::logic_error);
}

// What a trace is made of: every window and message at the play's time, the title window only
// when it is shown again, and each level's frame ticks counted from its opening.
class FlowReports : public ::testing::Test, protected Flow {
  protected:
    std::vector<std::string> ticks() const {
        std::vector<std::string> ticks;
        std::copy_if(log.begin(), log.end(), std::back_inserter(ticks),
                     [](const std::string& s) { return s.rfind("tick ", 0) == 0; });
        return ticks;
    }
};

const std::string kDefaultFrame = std::to_string(static_cast<int>(kDefaultOuterHeightTwips));

TEST_F(FlowReports, TellTheTitleOnceAtEachShowingAndEachWindowAndMessage) {
    host.windowFrame = {120, 9000};
    flow.start();
    flow.clickNext();  // the title window changes, shown all along
    host.time = 40;
    flow.clickKill();
    host.windowFrame = {0, 0};  // fallen at the first tick
    step();
    host.windowFrame = {0, kDefaultOuterHeightTwips};
    host.time = 70;
    flow.clickKill();
    flow.keyPress('p');
    step();
    EXPECT_EQ(observer.reports,
              (std::vector<std::string>{"start 120 9000", "title at 0", "open 1 at 40",
                                        "message You died against the blibz! at 50", "title at 50",
                                        "close 1 at 50", "open 1 at 70", kBattle + " at 80",
                                        "open 2 at 80", "close 1 at 80"}));
    EXPECT_EQ(ticks(), (std::vector<std::string>{"tick 1 1", "tick 1 1"}));
    step();
    EXPECT_EQ(ticks().back(), "tick 2 1");
}

TEST_F(FlowReports, TellTheEndAfterTheLastVictoryAndNothingAfterABoxTheGameEndedIn) {
    flow.startAtLevel(6);
    flow.keyPress('p');
    const std::string at = " at " + std::to_string(flow.nextDue());
    step();
    EXPECT_EQ(observer.reports,
              (std::vector<std::string>{"start 0 " + kDefaultFrame, "open 6 at 0",
                                        "message " + std::string(levelDesign(6).victoryText) + at,
                                        "end" + at}));

    Flow other;
    other.host.closedInMessage = true;
    other.flow.start();
    other.startPlay();
    other.host.windowFrame = {0, 0};
    other.step();
    EXPECT_EQ(
        other.observer.reports,
        (std::vector<std::string>{"start 0 " + kDefaultFrame, "title at 0", "open 1 at 0",
                                  "message You died against the blibz! at 10", "close 1 at 10"}));
}

}  // namespace
}  // namespace dovavu::test
