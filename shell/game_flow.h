// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's window flow: the title window's story, the start of play, and the way from level to
// level, to a defeat and to the end. It knows windows only through WindowHost, which the Qt layer
// implements with real windows and the simulator without any.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "content/level_design.h"
#include "level/level.h"

namespace dovavu {

inline constexpr std::string_view kStoryFirst =
    "EVIL BLIB:  Bwa Ha ha ha. I am evil blib, lord of the evil blibs.";
inline constexpr std::string_view kStorySecond =
    "EVIL BLIB: BWA hA HA! i WILL KILL DOVAVU. BWA HA HA.";
inline constexpr std::string_view kDefeatText = "You died against the blibz!";

enum class TitleButton { Command1, Command2, Command3 };

// The title window's state. It lives for the whole run and nothing resets it.
struct TitleState {
    std::string labelText{kStoryFirst};
    bool command1Enabled = true;
    bool command2Visible = false;
    TitleButton focus = TitleButton::Command1;
    bool enabled = true;
    bool visible = true;
};

struct FrameGeometry {
    double outerTop = 0;     // twips
    double outerHeight = 0;  // twips
};

class WindowHost {
  public:
    virtual ~WindowHost() = default;
    virtual std::int64_t nowMs() const = 0;
    // A modal message box with a single OK button; returns when the player has closed it. False
    // when the game ended while it was open (its window closed): nothing more is shown.
    virtual bool showMessage(std::string_view text) = 0;
    // The title window's state changed: bring the window in line with it.
    virtual void titleChanged(const TitleState& title) = 0;
    virtual void widenTitle() = 0;
    // Level n's window was opened (its load handler has run) or is about to be discarded.
    virtual void levelOpened(int n, const Level& level) = 0;
    virtual void levelChanged(int n, bool visible, bool enabled) = 0;
    virtual void levelClosed(int n) = 0;
    virtual FrameGeometry levelFrame(int n) const = 0;
    // The last victory: end the program at once.
    virtual void endProgram() = 0;
};

class GameFlow {
  public:
    GameFlow(WindowHost& host, PictureLoader& pictures, RandomSource& random);
    ~GameFlow();
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    const TitleState& title() const { return title_; }

    // The title window's buttons. A click reaches its button only while the title window is
    // shown and enabled and the button is visible and enabled; otherwise it is lost.
    void clickNext();
    void clickKill();
    void clickControls();

    // Starts play at level n as "KILL BLIBS" starts level 1, with the story already told.
    void startAtLevel(int n);

    // Keyboard events go to the level window that is shown and enabled; without one they are lost.
    void keyDown(int keyCode);
    void keyUp(int keyCode);
    void keyPress(int charCode);

    // Fires the due timers of every open level window and runs the reaction a frame tick asks for.
    void advanceTo(std::int64_t now);
    // The earliest time at which a timer is due, or -1 when no level window is open.
    std::int64_t nextDue() const { return ended_ ? -1 : due_; }

    // Called after every frame tick of level n, before its reaction begins.
    void setFrameObserver(std::function<void(int, const Level&)> observer) {
        frameObserver_ = std::move(observer);
    }

    // Level n, 1 to 6: a number outside throws std::out_of_range, the one check of it.
    bool levelOpen(int n) const;
    // The open level of window n; asking for a closed one throws std::logic_error.
    Level& level(int n);
    const Level& level(int n) const;
    // The level window that receives keys, or 0.
    int activeLevel() const;
    LevelState& levelState(int n);
    bool ended() const { return ended_; }

  private:
    struct Slot;
    static std::size_t index(int n);
    Slot& slot(int n);
    const Slot& slot(int n) const;

    void bolARRY();
    void setTitleEnabled(bool on);
    void setTitleVisible(bool on);
    void setLevelVisible(int n, bool on);
    void setLevelEnabled(int n, bool on);
    void setLevelSwitch(int n, bool Slot::*which, bool on);
    void openIfClosed(int n);
    void closeLevel(int n);
    void react(int n, Outcome outcome);
    void endProgram();
    void updateDue();

    WindowHost& host_;
    PictureLoader& pictures_;
    RandomSource& random_;
    TitleState title_;
    std::array<LevelState, kLevelCount> states_{};
    std::array<std::unique_ptr<Slot>, kLevelCount> slots_;
    std::function<void(int, const Level&)> frameObserver_;
    bool ended_ = false;
    // The earliest due time over the open level windows, or -1 without one: kept up to date at
    // every window opened or closed and every firing, so that a step between two ticks costs
    // one comparison.
    std::int64_t due_ = -1;
    unsigned open_ = 0;  // bit n - 1: level window n is open
};

}  // namespace dovavu
