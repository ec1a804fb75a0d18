// SPDX-License-Identifier: GPL-3.0-or-later
// How much of a frame's budget the engine takes: one frame tick, and one second of play with
// every timer of a level firing.

#include <benchmark/benchmark.h>

#include "level/level.h"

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
    const Level level(design, state, pictures, random, window, 0, kTickMs);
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
        Level level(levelDesign(1), state, pictures, random, window, 0, kTickMs);
        for (std::int64_t t = 1; t <= 1000; ++t) {
            benchmark::DoNotOptimize(level.advanceTo(t));
        }
    }
}
BENCHMARK(BM_OneSecondOfPlay);

}  // namespace

BENCHMARK_MAIN();
