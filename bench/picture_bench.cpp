// SPDX-License-Identifier: GPL-3.0-or-later
// What loading a picture file costs the tick that asks for it: cold, a reader that has never
// seen the file; looked up again, the same reader loading the same unchanged file after its last
// look-up has run out (as the hero's animation does every 250 ms in the game); and warm, the
// same file again within that look-up's time (as in the simulator).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <memory>
#include <string_view>

#include "content/picture_names.h"
#include "pictures/picture_files.h"

namespace {

using namespace dovavu;

// The hero's walk pictures, the enemies' and the one read on every tick a blib lies dead.
constexpr std::array<std::string_view, 3> kFiles = {kHeroWalkPictures[0], kEnemyPicture,
                                                    kDeadEnemyPicture};

void BM_LoadPictureCold(benchmark::State& st) {
    const std::string file{kFiles[static_cast<std::size_t>(st.range(0))]};
    for (auto _ : st) {
        PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
        benchmark::DoNotOptimize(files.load(file));
    }
    st.SetLabel(file);
}
BENCHMARK(BM_LoadPictureCold)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_LoadPictureWarm(benchmark::State& st) {
    const std::string file{kFiles[static_cast<std::size_t>(st.range(0))]};
    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
    files.load(file);
    for (auto _ : st) {
        benchmark::DoNotOptimize(files.load(file));
    }
    st.SetLabel(file);
}
BENCHMARK(BM_LoadPictureWarm)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_LoadPictureLookedUpAgain(benchmark::State& st) {
    const std::string file{kFiles[static_cast<std::size_t>(st.range(0))]};
    // Every load a whole look-up's time after the one before.
    auto now = std::make_shared<PictureFiles::Clock::time_point>();
    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)},
                       [now] { return *now += PictureFiles::kLookUpKept; });
    files.load(file);
    for (auto _ : st) {
        benchmark::DoNotOptimize(files.load(file));
    }
    st.SetLabel(file);
}
BENCHMARK(BM_LoadPictureLookedUpAgain)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
