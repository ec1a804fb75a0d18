// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins for what the level and the flow ask of the world: picture files, the random source,
// the level's own window and the window layer.

#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "content/level_design.h"
#include "level/level.h"
#include "level/level_state.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "shell/game_flow.h"

namespace dovavu {

// Readable failure messages for the scene's values, every float to its last digit: far from the
// origin two positions a float apart would otherwise print the same.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << std::setprecision(std::numeric_limits<float>::max_digits10) << "{" << r.left << ", "
        << r.top << ", " << r.width << " x " << r.height << "}";
}
inline void PrintTo(const Line& l, std::ostream* os) {
    *os << std::setprecision(std::numeric_limits<float>::max_digits10) << "{tip " << l.x1 << ", "
        << l.y1 << "; grip " << l.x2 << ", " << l.y2 << "}";
}
inline void PrintTo(const Picture& p, std::ostream* os) {
    *os << (p.builtIn == BuiltIn::None ? "\"" + p.file + "\"" : "built-in picture");
}

}  // namespace dovavu

namespace dovavu::test {

// Picture files by name: every file the game reads has its designed size unless told otherwise.
// Records every file read, in order, and can be told to fail on a file.
class FakePictures final : public PictureLoader {
  public:
    explicit FakePictures(std::vector<std::string>* log = nullptr) : log_(log) {}

    PictureSize load(const std::string& file) override {
        reads.push_back(file);
        if (log_) {
            log_->push_back("read " + file);
        }
        if (failing.count(file) != 0 || (failAtRead > 0 && reads.size() == failAtRead)) {
            throw PictureError(file, "cannot be read");
        }
        const auto it = sizes.find(file);
        if (it != sizes.end()) {
            return it->second;
        }
        if (file.rfind("blib", 0) == 0) {
            return {66, 41};
        }
        return {72, 107};
    }

    std::size_t count(const std::string& file) const {
        std::size_t n = 0;
        for (const auto& r : reads) {
            n += r == file ? 1 : 0;
        }
        return n;
    }

    std::map<std::string, PictureSize> sizes;
    std::set<std::string> failing;
    std::size_t failAtRead = 0;  // 1-based; 0 never
    std::vector<std::string> reads;

  private:
    std::vector<std::string>* log_;
};

// Returns the draws it is given, in order; running out is a test fault.
class ScriptedRandom final : public RandomSource {
  public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<double> d) : draws(d) {}
    double draw() override {
        if (draws.empty()) {
            if (otherwise) {
                return *otherwise;
            }
            ADD_FAILURE() << "more random draws than scripted";
            return 0.25;
        }
        const double r = draws.front();
        draws.pop_front();
        ++taken;
        return r;
    }
    std::deque<double> draws;
    std::optional<double> otherwise;  // drawn once the script has run out
    int taken = 0;
};

class FakeWindowView final : public LevelWindowView {
  public:
    bool shown() const override { return isShown; }
    double outerTop() const override { return top; }
    double outerHeight() const override { return height; }
    bool isShown = true;
    double top = 0;
    double height = kDefaultOuterHeightTwips;
};

// Records every call of the flow in one log, in order; and is the play's time, set by hand.
class FakeHost final : public WindowHost, public PlayTime {
  public:
    explicit FakeHost(std::vector<std::string>& log) : log(log) {}

    std::int64_t now() const override { return time; }
    FrameGeometry frame() const override { return windowFrame; }
    bool showMessage(std::string_view text) override {
        log.push_back("message " + std::string(text));
        return !closedInMessage;
    }
    void titleChanged(const TitleState& t) override {
        log.push_back(std::string("title") + (t.visible ? " shown" : " hidden") +
                      (t.enabled ? " enabled" : " disabled"));
    }
    void widenTitle() override { log.push_back("widen"); }
    void levelOpened(int n, const Level&) override { log.push_back("open " + std::to_string(n)); }
    void levelChanged(int n, bool visible, bool enabled) override {
        log.push_back("level " + std::to_string(n) + (visible ? " shown" : " hidden") +
                      (enabled ? " enabled" : " disabled"));
    }
    void levelClosed(int n) override { log.push_back("close " + std::to_string(n)); }
    void endProgram() override { log.push_back("end"); }

    std::vector<std::string>& log;
    std::int64_t time = 0;
    FrameGeometry windowFrame{0, kDefaultOuterHeightTwips};
    bool closedInMessage = false;  // the game ends while a message box is open
};

// Hears what the flow reports: every report but the frame ticks as a line of its own log, "open
// 1 at 500" and the like; the frame ticks go to 'ticked', when set.
class FakeObserver final : public FlowObserver {
  public:
    void started(FrameGeometry f) override {
        reports.push_back("start " + std::to_string(static_cast<int>(f.outerTop)) + " " +
                          std::to_string(static_cast<int>(f.outerHeight)));
    }
    void titleShown(std::int64_t t) override { report("title", t); }
    void levelOpened(std::int64_t t, int n) override { report("open " + std::to_string(n), t); }
    void message(std::int64_t t, std::string_view text) override {
        report("message " + std::string(text), t);
    }
    void levelClosed(std::int64_t t, int n) override { report("close " + std::to_string(n), t); }
    void ended(std::int64_t t) override { report("end", t); }
    bool wantsFrameTicks() const override { return ticked != nullptr; }
    void frameTicked(std::int64_t t, int n, std::int64_t tick, const Level&) override {
        ticked(t, n, tick);
    }

    std::vector<std::string> reports;
    std::function<void(std::int64_t t, int n, std::int64_t tick)> ticked;

  private:
    void report(const std::string& what, std::int64_t t) {
        reports.push_back(what + " at " + std::to_string(t));
    }
};

// Every variable of the level state, to compare two states as a whole.
inline auto fields(const LevelState& s) {
    return std::make_tuple(s.rightHeld, s.leftHeld, s.walkDirection, s.walkFrame, s.swingActive,
                           s.swingAngle, s.thrustActive, s.thrustStep, s.verticalSpeed, s.airborne,
                           s.enemyJumpSpeed, s.enemyDead);
}

// A test name for a parameterised case: letters and digits kept, anything else made '_'.
inline std::string caseName(std::string_view what) {
    std::string name;
    for (const char c : what) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// "level3" and the like, for cases that differ only by their level.
inline std::string levelName(int n) {
    return "level" + std::to_string(n);
}

// The name generator for every parameterised table: each case's type has name(case), found by
// argument-dependent lookup, and a PrintTo that prints the same name in place of raw bytes.
struct ByName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(name(info.param));
    }
};

// One level window opened at time 0 with its own fakes: for what goes through the Level, the
// opening, the keys and the timers.
struct OpenLevel {
    explicit OpenLevel(int n, LevelState initial = {}) : state(initial) {
        level = std::make_unique<Level>(levelDesign(n), state, pictures, random, view, 0);
    }
    const Scene& scene() const { return level->scene(); }
    const Rect& hero() const { return scene().image1.box; }
    const Rect& blib(int i) const { return scene().blib[static_cast<std::size_t>(i)].box; }

    LevelState state;
    FakePictures pictures;
    ScriptedRandom random;
    FakeWindowView view;
    std::unique_ptr<Level> level;
};

// The rules on their own: the scene and timers of a level window just opened, copied out so
// that a test can put anything anywhere and hand them to the rules' functions directly.
struct Rules {
    explicit Rules(int n, LevelState initial = {}) : design(levelDesign(n)), state(initial) {
        opened_ = std::make_unique<Level>(design, state, pictures, random, view, 0);
        scene = opened_->scene();
        timers = opened_->timers();
    }
    Rect& hero() { return scene.image1.box; }
    Rect& blib(int i) { return scene.blib[static_cast<std::size_t>(i)].box; }
    Rect& platform(Platform p) { return scene.platform(p); }
    // Puts an enemy where neither the hero nor the sword can meet it.
    void banish(int i) { blib(i) = {-100000, -100000, 990, 615}; }
    void banishEveryEnemy() {
        for (int i = 0; i < kEnemyCount; ++i) {
            banish(i);
        }
    }
    // Moves every platform away, so that only the ones a test puts back can catch the hero.
    void clearPlatforms() {
        for (Rect& p : scene.platforms) {
            p = {-100000, -100000, 10, 10};
        }
    }
    // An arrow pressed in the opened window: it only writes the level state, which is shared.
    void keyDown(int keyCode) { opened_->keyDown(keyCode); }
    // The whole frame tick, in the level's order.
    Outcome tick() { return frameTick(scene, state, design, pictures, view); }
    Outcome checks() const { return checkContactFallAndKey(scene, state, design, view); }

    const LevelDesign& design;
    LevelState state;
    FakePictures pictures;
    ScriptedRandom random;
    FakeWindowView view;
    Scene scene;
    Scheduler timers{0};

  private:
    std::unique_ptr<Level> opened_;
};

}  // namespace dovavu::test
