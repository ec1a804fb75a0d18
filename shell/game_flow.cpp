// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/game_flow.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace dovavu {

// A level window: closed, or open with its scene and timers. Its level state lives in the flow.
// Every level window is shown maximised: one frame, the play's, serves them all.
struct GameFlow::Slot final : LevelWindowView {
    explicit Slot(const PlayTime& time) : time(time) {}

    bool shown() const override { return visible; }
    double outerTop() const override { return time.frame().outerTop; }
    double outerHeight() const override { return time.frame().outerHeight; }

    const PlayTime& time;
    bool visible = false;
    bool enabled = false;
    std::unique_ptr<Level> level;
};

GameFlow::GameFlow(WindowHost& host, const PlayTime& time, PictureLoader& pictures,
                   RandomSource& random)
    : host_(host), time_(time), pictures_(pictures), random_(random) {
    for (auto& slot : slots_) {
        slot = std::make_unique<Slot>(time_);
    }
}

GameFlow::~GameFlow() = default;

void GameFlow::observe(FlowObserver* observer) {
    observer_ = observer;
    observeTicks_ = observer_ != nullptr && observer_->wantsFrameTicks();
}

template <typename Report, typename... Args>
void GameFlow::report(Report what, Args&&... args) {
    if (observer_ != nullptr) {
        (observer_->*what)(time_.now(), std::forward<Args>(args)...);
    }
}

std::size_t GameFlow::index(int n) {
    return static_cast<std::size_t>(levelDesign(n).number - 1);
}

GameFlow::Slot& GameFlow::slot(int n) {
    return *slots_[index(n)];
}

const GameFlow::Slot& GameFlow::slot(int n) const {
    return const_cast<GameFlow*>(this)->slot(n);
}

bool GameFlow::levelOpen(int n) const {
    return slot(n).level != nullptr;
}
Level& GameFlow::level(int n) {
    Slot& s = slot(n);
    if (!s.level) {
        throw std::logic_error("level " + std::to_string(n) + " is not open");
    }
    return *s.level;
}
const Level& GameFlow::level(int n) const {
    return const_cast<GameFlow*>(this)->level(n);
}
LevelState& GameFlow::levelState(int n) {
    return states_[index(n)];
}

int GameFlow::activeLevel() const {
    for (int n = 1; n <= kLevelCount; ++n) {
        const Slot& s = slot(n);
        if (s.level && s.visible && s.enabled) {
            return n;
        }
    }
    return 0;
}

// ---- The title window ----

void GameFlow::clickNext() {
    if (ended_ || !title_.visible || !title_.enabled || !title_.command1Enabled) {
        return;
    }
    title_.labelText = kStorySecond;
    title_.command1Enabled = false;
    title_.command2Visible = true;
    title_.focus = TitleButton::Command2;
    host_.titleChanged(title_);
}

void GameFlow::clickKill() {
    if (ended_ || !title_.visible || !title_.enabled || !title_.command2Visible) {
        return;
    }
    bolARRY();
}

void GameFlow::clickControls() {
    if (ended_ || !title_.visible || !title_.enabled) {
        return;
    }
    host_.widenTitle();
}

// Leaves the title window and opens level 1.
void GameFlow::bolARRY() {
    setTitleEnabled(false);
    setTitleVisible(false);
    setLevelVisible(1, true);
    setLevelEnabled(1, true);
}

void GameFlow::start() {
    if (observer_ != nullptr) {
        observer_->started(time_.frame());
    }
    report(&FlowObserver::titleShown);
}

void GameFlow::startAtLevel(int n) {
    index(n);  // rejects a level that does not exist before anything changes
    if (observer_ != nullptr) {
        observer_->started(time_.frame());
    }
    clickNext();
    setTitleEnabled(false);
    setTitleVisible(false);
    setLevelVisible(n, true);
    setLevelEnabled(n, true);
}

void GameFlow::setTitleEnabled(bool on) {
    title_.enabled = on;
    host_.titleChanged(title_);
}

void GameFlow::setTitleVisible(bool on) {
    const bool shown = on && !title_.visible;
    title_.visible = on;
    if (shown) {
        report(&FlowObserver::titleShown);
    }
    host_.titleChanged(title_);
}

// ---- Level windows ----

// Showing or enabling a closed level window opens it: its scene is built and its load handler runs.
void GameFlow::openIfClosed(int n) {
    Slot& s = slot(n);
    if (!s.level) {
        s.level = std::make_unique<Level>(levelDesign(n), levelState(n), pictures_, random_, s,
                                          time_.now());
        open_ |= 1U << index(n);
        updateDue();
        report(&FlowObserver::levelOpened, n);
        host_.levelOpened(n, *s.level);
    }
}

void GameFlow::setLevelVisible(int n, bool on) {
    setLevelSwitch(n, &Slot::visible, on);
}

void GameFlow::setLevelEnabled(int n, bool on) {
    setLevelSwitch(n, &Slot::enabled, on);
}

// Showing or enabling opens a closed window; hiding or disabling one does nothing.
void GameFlow::setLevelSwitch(int n, bool Slot::*which, bool on) {
    Slot& s = slot(n);
    if (on) {
        openIfClosed(n);
    } else if (!s.level) {
        return;
    }
    s.*which = on;
    host_.levelChanged(n, s.visible, s.enabled);
}

// The scene and the timers go; the level state stays.
void GameFlow::closeLevel(int n) {
    Slot& s = slot(n);
    if (!s.level) {
        return;
    }
    s.visible = false;
    s.enabled = false;
    report(&FlowObserver::levelClosed, n);
    host_.levelClosed(n);
    s.level.reset();
    open_ &= ~(1U << index(n));
    updateDue();
}

void GameFlow::keyDown(int keyCode) {
    if (const int n = activeLevel()) {
        level(n).keyDown(keyCode);
    }
}

void GameFlow::keyUp(int keyCode) {
    if (const int n = activeLevel()) {
        level(n).keyUp(keyCode);
    }
}

void GameFlow::keyPress(int charCode) {
    if (const int n = activeLevel()) {
        level(n).keyPress(charCode);
    }
}

// ---- Timers and reactions ----

void GameFlow::advanceTo(std::int64_t now) {
    if (due_ < 0 || now < due_) {
        return;  // most steps between two ticks: an input
    }
    // A victory opens the next window while this loop runs; it starts with its own first tick.
    for (unsigned wasOpen = open_; wasOpen != 0 && !ended_; wasOpen &= wasOpen - 1) {
        const int n = std::countr_zero(wasOpen) + 1;
        Slot& s = *slots_[static_cast<std::size_t>(n - 1)];
        if (!s.level) {
            continue;
        }
        const Outcome outcome = observeTicks_
                                    ? s.level->advanceTo(now,
                                                         [this, n](const Level& level) {
                                                             report(&FlowObserver::frameTicked, n,
                                                                    level.frameTicks(), level);
                                                         })
                                    : s.level->advanceTo(now);
        if (outcome != Outcome::None) {
            react(n, outcome);
        }
    }
    updateDue();
}

void GameFlow::updateDue() {
    due_ = -1;
    for (unsigned open = open_; open != 0; open &= open - 1) {
        const std::int64_t due =
            slots_[static_cast<std::size_t>(std::countr_zero(open))]->level->nextDue();
        if (due_ < 0 || due < due_) {
            due_ = due;
        }
    }
}

// The message comes first; the windows change only after the player has closed it. A game ended
// while the message was open (its window closed) only lets the level go.
void GameFlow::react(int n, Outcome outcome) {
    const LevelDesign& design = levelDesign(n);
    const std::string_view message = outcome == Outcome::Defeat ? kDefeatText : design.victoryText;
    report(&FlowObserver::message, message);
    if (!host_.showMessage(message)) {
        closeLevel(n);
        return;
    }
    if (outcome == Outcome::Defeat) {
        setTitleEnabled(true);
        setTitleVisible(true);
    } else {
        if (design.nextLevel == 0) {
            endProgram();
            return;
        }
        setLevelEnabled(design.nextLevel, true);
        setLevelVisible(design.nextLevel, true);
    }
    setLevelEnabled(n, false);
    setLevelVisible(n, false);
    closeLevel(n);
}

void GameFlow::endProgram() {
    ended_ = true;
    report(&FlowObserver::ended);
    host_.endProgram();
}

}  // namespace dovavu
