// SPDX-License-Identifier: GPL-3.0-or-later
// How much of a frame's budget the engine takes: one frame tick, one second of play with every
// timer of a level firing, and one second of play through the window flow as the simulator
// drives it, with a player walking, jumping and swinging.

#include <benchmark/benchmark.h>

#include "level/level.h"
#include "shell/game_flow.h"

namespace {

using namespace dovavu;

// The game's pictures are 72 x 107 (hero) and 66 x 41 (enemies); no disk in the loop.
class SizedPictures final : public PictureLoader {
  public:
    PictureSize load(const std::string& file) override {
        return file.rfind("kelto", 0) == 0 ? PictureSize{72, 107} : PictureSize{66, 41};
    }
};

class OpenWindow final : public LevelWindowView {
  public:
    bool shown() const override { return true; }
    double outerTop() const override { return 0; }
    double outerHeight() const override { return kDefaultOuterHeightTwips; }
};

void BM_FrameTick(benchmark::State& st) {
    SizedPictures pictures;
    StandardRandom random;
    OpenWindow window;
    LevelState state;
    const LevelDesign& design = levelDesign(static_cast<int>(st.range(0)));
    const Level level(design, state, pictures, random, window, 0);
    Scene scene = level.scene();
    startSwing(state);
    for (auto _ : st) {
        benchmark::DoNotOptimize(frameTick(scene, state, design, pictures, window));
        startSwing(state);  // again as soon as the last swing has ended
    }
}
BENCHMARK(BM_FrameTick)->DenseRange(1, kLevelCount);

void BM_OneSecondOfPlay(benchmark::State& st) {
    SizedPictures pictures;
    StandardRandom random;
    OpenWindow window;
    for (auto _ : st) {
        LevelState state;
        Level level(levelDesign(1), state, pictures, random, window, 0);
        for (std::int64_t t = 1; t <= 1000; ++t) {
            benchmark::DoNotOptimize(level.advanceTo(t));
        }
    }
}
BENCHMARK(BM_OneSecondOfPlay);

// Windows that exist only as far as the flow needs them; message boxes close at once.
class NoWindows final : public WindowHost, public PlayTime {
  public:
    std::int64_t now() const override { return time; }
    FrameGeometry frame() const override { return {0, kDefaultOuterHeightTwips}; }
    bool showMessage(std::string_view) override { return true; }
    void titleChanged(const TitleState&) override {}
    void widenTitle() override {}
    void levelOpened(int, const Level&) override {}
    void levelChanged(int, bool, bool) override {}
    void levelClosed(int) override {}
    void endProgram() override {}

    std::int64_t time = 0;
};

// Level 1 from its opening, jumping to each timer's due time as the simulator does, with an input
// every 100 ms: the arrows held in turn, a jump and a swing. A defeat reopens the level at once.
void BM_OneSecondThroughTheFlow(benchmark::State& st) {
    SizedPictures pictures;
    StandardRandom random;
    for (auto _ : st) {
        NoWindows host;
        GameFlow flow(host, host, pictures, random);
        flow.startAtLevel(1);
        std::int64_t input = 100;
        while (host.time < 1000) {
            const std::int64_t due = flow.nextDue();
            if (due < 0 || input <= due) {
                host.time = input;
                switch (input / 100 % 4) {
                    case 0:
                        flow.keyDown(kKeyRight);
                        break;
                    case 1:
                        flow.keyPress(kCharJump);
                        break;
                    case 2:
                        flow.keyUp(kKeyRight);
                        flow.keyDown(kKeyLeft);
                        break;
                    default:
                        flow.keyUp(kKeyLeft);
                        flow.keyPress(kCharSwing);
                        break;
                }
                if (!flow.levelOpen(1)) {
                    flow.clickKill();
                }
                input += 100;
            } else {
                host.time = due;
            }
            flow.advanceTo(host.time);
        }
        benchmark::DoNotOptimize(flow.levelState(1));
    }
}
BENCHMARK(BM_OneSecondThroughTheFlow);

}  // namespace

BENCHMARK_MAIN();
