// SPDX-License-Identifier: GPL-3.0-or-later
// What painting a level window costs: the whole window, as when it is first shown, and the area
// one tick of walking asks for, as the window paints it and as it was painted before (the whole
// scene under a clip of many rectangles). Offscreen, at 1280 x 781, a maximised window's client
// area on a 1280 x 1024 screen.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "level/level.h"
#include "pictures/picture_files.h"
#include "ui/scene_painter.h"

namespace {

using namespace dovavu;

const QSize kWindow(1280, 781);

class OpenWindow final : public LevelWindowView {
  public:
    bool shown() const override { return true; }
    double outerTop() const override { return 0; }
    double outerHeight() const override { return 820 * kTwipsPerPixel; }
};

// Level 1 played for a few seconds: right held, a swing, a jump and a thrust now and then.
// Every tick's scene and the area it asks to be painted again.
struct Play {
    Play() : files({QStringLiteral(DOVAVU_ASSETS_DIR)}) {
        lookup = [this](const Picture& p) {
            return p.builtIn != BuiltIn::None ? builtInPicture(p.builtIn) : files.image(p.file);
        };
        StandardRandom random;
        OpenWindow window;
        LevelState state;
        Level level(levelDesign(1), state, files, random, window, 0);
        level.keyDown(kKeyRight);
        SceneLook shown = scenePaint(level.scene(), lookup).look;
        for (int tick = 1; tick <= 300; ++tick) {
            if (tick % 60 == 0) {
                level.keyPress("cvx"[(tick / 60) % 3]);
            }
            level.advanceTo(std::int64_t{tick} * kTickMs);
            const SceneLook now = scenePaint(level.scene(), lookup).look;
            QRegion area;
            for (const QRect& r : changedArea(shown, now)) {
                area += r;
            }
            shown = now;
            if (!area.isEmpty()) {
                ticks.push_back({level.scene(), area & QRect(QPoint(0, 0), kWindow)});
            }
        }
    }
    struct Tick {
        Scene scene;
        QRegion area;
    };
    PictureFiles files;
    PictureLookup lookup;
    std::vector<Tick> ticks;
};

const Play& play() {
    static const Play p;
    return p;
}

void BM_PaintWholeWindow(benchmark::State& st) {
    const Play& p = play();
    QImage target(kWindow, QImage::Format_RGB32);
    QPainter painter(&target);
    std::size_t i = 0;
    for (auto _ : st) {
        paintScene(painter, kWindow, scenePaint(p.ticks[i].scene, p.lookup));
        i = (i + 1) % p.ticks.size();
    }
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMicrosecond);

// How a tick's paint is spread matters more than its mean: a slow one lands on the tick.
void reportSpread(benchmark::State& st, std::vector<qint64>& ns, const Play& p) {
    std::sort(ns.begin(), ns.end());
    st.counters["p50_us"] = static_cast<double>(ns[ns.size() / 2]) / 1000;
    st.counters["p99_us"] = static_cast<double>(ns[ns.size() * 99 / 100]) / 1000;
    double rects = 0;
    double pixels = 0;
    for (const Play::Tick& t : p.ticks) {
        rects += static_cast<double>(t.area.rectCount());
        for (const QRect& r : t.area) {
            pixels += r.width() * r.height();
        }
    }
    st.counters["rects_per_tick"] = rects / static_cast<double>(p.ticks.size());
    st.counters["pixels_per_tick"] = pixels / static_cast<double>(p.ticks.size());
}

// Times each walking tick's paint, a painter per paint as a paint event has.
template <typename Paint>
void paintTicks(benchmark::State& st, Paint paint) {
    const Play& p = play();
    QImage target(kWindow, QImage::Format_RGB32);
    std::vector<qint64> ns;
    std::size_t i = 0;
    QElapsedTimer timer;
    for (auto _ : st) {
        timer.start();
        QPainter painter(&target);
        paint(painter, p.ticks[i], p.lookup);
        painter.end();
        ns.push_back(timer.nsecsElapsed());
        i = (i + 1) % p.ticks.size();
    }
    reportSpread(st, ns, p);
}

void BM_PaintWalkingTick(benchmark::State& st) {
    paintTicks(st, [](QPainter& painter, const auto& tick, const PictureLookup& lookup) {
        paintSceneArea(painter, tick.area, scenePaint(tick.scene, lookup));
    });
}
BENCHMARK(BM_PaintWalkingTick)->Unit(benchmark::kMicrosecond);

// The same ticks painted the old way, for comparison: the whole window filled and every object
// drawn under the paint event's clip of many rectangles.
void BM_PaintWalkingTickUnderRegionClip(benchmark::State& st) {
    paintTicks(st, [](QPainter& painter, const auto& tick, const PictureLookup& lookup) {
        painter.setClipRegion(tick.area);
        paintScene(painter, kWindow, scenePaint(tick.scene, lookup));
    });
}
BENCHMARK(BM_PaintWalkingTickUnderRegionClip)->Unit(benchmark::kMicrosecond);

}  // namespace
