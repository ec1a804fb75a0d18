// SPDX-License-Identifier: GPL-3.0-or-later
// The game's time model on a clock the test moves: which millisecond each input and each frame
// tick is handled at, and what the recording says about it.

#include "play/play_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fakes.h"
#include "replay/program_edge.h"

namespace dovavu::test {
namespace {

// What happens to the game, in order, at real milliseconds.
struct Act {
    // Moved: the level window moves 300 twips down, as a player drags it.
    enum Kind { Timer, Key, ClickNext, ClickKill, Hold, Release, Moved } kind;
    std::int64_t clock;
};

struct TimeCase {
    std::string what;
    bool fromTitle;  // otherwise level 1 is opened at millisecond 0
    std::vector<Act> acts;
    std::vector<std::int64_t> ticks;  // when the frame ticks ran, on the flow's clock
    std::vector<std::string> recorded;
};

std::string name(const TimeCase& c) {
    return c.what;
}
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.what;
}

// A game with no windows, played by hand: the recording goes to a temporary file.
class Played final : public WindowHost {
  public:
    // 'recording': where the recording goes, a temporary file unless told otherwise.
    explicit Played(std::FILE* recording = std::tmpfile()) : file(recording) {
        random.otherwise = 0.5;
        observer.ticked = [this](std::int64_t t, int, std::int64_t) { ticks.push_back(t); };
        flow.observe(&observer);
    }
    ~Played() override { std::fclose(file); }
    Played(const Played&) = delete;
    Played& operator=(const Played&) = delete;

    void act(const Act& a) {
        clock = a.clock;
        switch (a.kind) {
            case Act::Timer:
                driver.catchUp();
                break;
            case Act::Key:
                driver.playerInput({.kind = ScriptEvent::Kind::Press, .value = 'z'});
                break;
            case Act::ClickNext:
                driver.playerInput({.kind = ScriptEvent::Kind::ClickNext});
                break;
            case Act::ClickKill:
                driver.playerInput({.kind = ScriptEvent::Kind::ClickKill});
                break;
            case Act::Hold:
                driver.hold();
                break;
            case Act::Release:
                driver.release();
                break;
            case Act::Moved:
                window.outerTop += 300;
                break;
        }
    }

    std::vector<std::string> recorded() const {
        std::rewind(file);
        std::vector<std::string> lines;
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            lines.emplace_back(line, std::strcspn(line, "\n"));
        }
        return lines;
    }

    bool showMessage(std::string_view) override { return true; }
    void titleChanged(const TitleState&) override {}
    void widenTitle() override {}
    void levelOpened(int, const Level&) override {}
    void levelChanged(int, bool, bool) override {}
    void levelClosed(int) override {}
    void endProgram() override {}

    std::int64_t clock = 0;
    FrameGeometry window{0, kDefaultOuterHeightTwips};  // where the level window is now
    FakePictures pictures;
    ScriptedRandom random;
    std::FILE* file;
    ScriptRecorder recorder{fileno(file), "the test's recording"};
    PlayDriver driver{
        *this,
        pictures,
        random,
        {0, kDefaultOuterHeightTwips},
        &recorder,
        {.clock = [this] { return clock; },
         .measureFrame = [this]() -> std::optional<FrameGeometry> { return window; }}};
    GameFlow& flow = driver.flow();
    FakeObserver observer;
    std::vector<std::int64_t> ticks;
};

class TimeModel : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeModel, HandlesEveryInputAndTickWhereTheRecordingSays) {
    const TimeCase& c = GetParam();
    Played game;
    ASSERT_NE(game.file, nullptr);
    if (!c.fromTitle) {
        game.driver.enter([&] { game.flow.startAtLevel(1); });
    }
    for (const Act& a : c.acts) {
        game.act(a);
    }
    game.driver.stop();
    EXPECT_EQ(game.ticks, c.ticks);
    EXPECT_EQ(game.recorded(), c.recorded);

    // The recording, played as a script, runs every tick where the game ran it.
    std::string text;
    for (const std::string& line : game.recorded()) {
        text += line + "\n";
    }
    ScriptPlayback script(text);
    Played replay;
    if (!c.fromTitle) {
        replay.driver.enter([&] { replay.flow.startAtLevel(1); });
    }
    replay.driver.startScript(script);
    EXPECT_FALSE(replay.driver.playScript(PlayDriver::kForever));
    EXPECT_EQ(replay.ticks, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    PlayDriver, TimeModel,
    ::testing::Values(
        // A key right after a tick comes a millisecond later: the simulator plays a
        // millisecond's events before its timers.
        TimeCase{"on time",
                 false,
                 {{Act::Timer, 10}, {Act::Key, 10}, {Act::Timer, 20}, {Act::Key, 25}},
                 {10, 20},
                 {"11 press z", "25 press z", "25 quit"}},
        // Up to a tick behind, each tick still runs at its own millisecond.
        TimeCase{"just under a tick behind",
                 false,
                 {{Act::Timer, 19}, {Act::Key, 29}},
                 {10, 20},
                 {"29 press z", "29 quit"}},
        TimeCase{"a tick behind",
                 false,
                 {{Act::Timer, 20}, {Act::Key, 31}},
                 {20, 30},
                 {"20 late 0", "31 press z", "31 quit"}},
        TimeCase{"behind several times in a row",
                 false,
                 {{Act::Timer, 35}, {Act::Timer, 60}, {Act::Timer, 70}},
                 {35, 60, 70},
                 {"35 late 0", "60 late 35", "71 quit"}},
        // While the clock is held (a message box, a minimised level) the flow's time stands
        // still: nothing is late after it, and a key meanwhile comes where the clock stopped.
        TimeCase{"across a held clock",
                 false,
                 {{Act::Timer, 10},
                  {Act::Hold, 12},
                  {Act::Key, 3000},
                  {Act::Release, 5012},
                  {Act::Timer, 5020},
                  {Act::Key, 5021}},
                 {10, 20},
                 {"12 press z", "21 press z", "21 quit"}},
        // Each hold adds to the time the clock stood still.
        TimeCase{"across two held clocks",
                 false,
                 {{Act::Timer, 10},
                  {Act::Hold, 12},
                  {Act::Release, 1012},
                  {Act::Timer, 1020},
                  {Act::Hold, 1022},
                  {Act::Release, 2022},
                  {Act::Timer, 2030},
                  {Act::Key, 2031}},
                 {10, 20, 30},
                 {"31 press z", "31 quit"}},
        // The window moved just before a key: its new frame is recorded before the key, which
        // the level handles with it; one moved between ticks is recorded at the next tick.
        TimeCase{
            "a frame moved before a key",
            false,
            {{Act::Timer, 10},
             {Act::Moved, 12},
             {Act::Key, 13},
             {Act::Moved, 15},
             {Act::Timer, 20},
             {Act::Key, 21}},
            {10, 20},
            {"13 frame 300 11520", "13 press z", "20 frame 600 11520", "21 press z", "21 quit"}},
        // A key in the millisecond a level opens is handled in it, before the level's first
        // tick.
        TimeCase{
            "at a level's opening",
            true,
            {{Act::ClickNext, 0},
             {Act::ClickKill, 1000},
             {Act::Key, 1000},
             {Act::Timer, 1012},
             {Act::Timer, 1040}},
            {1010, 1040},
            {"0 click next", "1000 click kill", "1000 press z", "1040 late 1010", "1041 quit"}}),
    ByName{});

// The recording stops once and nothing more is written after it, however play ends.
TEST(PlayDriver, StopsOnce) {
    Played game;
    game.driver.enter([&] { game.flow.startAtLevel(1); });
    game.act({Act::Timer, 10});
    EXPECT_TRUE(game.driver.stop());
    EXPECT_FALSE(game.driver.stop());
    game.act({Act::Key, 15});
    game.act({Act::Timer, 50});
    EXPECT_EQ(game.ticks, std::vector<std::int64_t>{10});
    EXPECT_EQ(game.recorded(), std::vector<std::string>{"11 quit"});
}

// A recording that cannot be written on is let go: the player is told once, with the program's
// name, and the game plays on.
TEST(PlayDriver, PlaysOnWithoutARecordingThatCannotBeWritten) {
    Played game(std::fopen("/dev/full", "w"));
    ASSERT_NE(game.file, nullptr);
    nameProgram("dovavu");
    ::testing::internal::CaptureStderr();
    game.act({Act::ClickNext, 0});
    game.act({Act::ClickKill, 5});
    game.act({Act::Timer, 15});
    game.act({Act::Key, 18});
    game.driver.stop();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("dovavu: cannot write the recording the test's recording: No space "
                         "left on device",
                         0),
              0U)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(game.ticks, std::vector<std::int64_t>{15});
}

}  // namespace
}  // namespace dovavu::test
