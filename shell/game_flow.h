// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's window flow: the title window's story, the start of play, and the way from level to
// level, to a defeat and to the end. It knows windows only through WindowHost, which the Qt layer
// implements with real windows and the simulator without any.

#include <array>
#include <cstdint>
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

// The play's time as the flow sees it, the play driver's: the millisecond the step under way is
// handled at, and the frame of the level windows the fall check measures against.
class PlayTime {
  public:
    virtual ~PlayTime() = default;
    virtual std::int64_t now() const = 0;
    virtual FrameGeometry frame() const = 0;
};

// What the flow did, as a trace tells it, each at the millisecond of the play's time it happened.
class FlowObserver {
  public:
    virtual ~FlowObserver() = default;
    // Play begins, with the frame every level window starts with.
    virtual void started(FrameGeometry frame) = 0;
    // The title window is shown: at the start of play, and again after a defeat.
    virtual void titleShown(std::int64_t t) = 0;
    virtual void levelOpened(std::int64_t t, int n) = 0;
    virtual void message(std::int64_t t, std::string_view text) = 0;
    virtual void levelClosed(std::int64_t t, int n) = 0;
    virtual void ended(std::int64_t t) = 0;
    // Whether frameTicked() is wanted: without it a frame tick costs nothing more.
    virtual bool wantsFrameTicks() const = 0;
    // Level n's frame tick number 'tick' (from 1 at its opening) has run, before its reaction.
    virtual void frameTicked(std::int64_t t, int n, std::int64_t tick, const Level& level) = 0;
};

// The windows, as the flow asks for them; nothing here decides anything.
class WindowHost {
  public:
    virtual ~WindowHost() = default;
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
    // The last victory: end the program at once.
    virtual void endProgram() = 0;
};

class GameFlow {
  public:
    GameFlow(WindowHost& host, const PlayTime& time, PictureLoader& pictures, RandomSource& random);
    ~GameFlow();
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    const TitleState& title() const { return title_; }

    // The title window's buttons. A click reaches its button only while the title window is
    // shown and enabled and the button is visible and enabled; otherwise it is lost.
    void clickNext();
    void clickKill();
    void clickControls();

    // Play begins on the title window, shown at the play's first millisecond.
    void start();
    // Play begins at level n as "KILL BLIBS" starts level 1, with the story already told.
    void startAtLevel(int n);

    // Keyboard events go to the level window that is shown and enabled; without one they are lost.
    void keyDown(int keyCode);
    void keyUp(int keyCode);
    void keyPress(int charCode);

    // Fires the due timers of every open level window and runs the reaction a frame tick asks for.
    void advanceTo(std::int64_t now);
    // The earliest time at which a timer is due, or -1 when no level window is open.
    std::int64_t nextDue() const { return ended_ ? -1 : due_; }

    // Told everything the flow does from now on; null: nobody.
    void observe(FlowObserver* observer);

    // Level n, 1 to 6: a number outside throws std::out_of_range, as levelDesign() checks it.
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
    // The observer, told at the flow's time.
    template <typename Report, typename... Args>
    void report(Report what, Args&&... args);

    WindowHost& host_;
    const PlayTime& time_;
    PictureLoader& pictures_;
    RandomSource& random_;
    TitleState title_;
    std::array<LevelState, kLevelCount> states_{};
    std::array<std::unique_ptr<Slot>, kLevelCount> slots_;
    FlowObserver* observer_ = nullptr;
    bool observeTicks_ = false;
    bool ended_ = false;
    // The earliest due time over the open level windows, or -1 without one: kept up to date at
    // every window opened or closed and every firing, so that a step between two ticks costs
    // one comparison.
    std::int64_t due_ = -1;
    unsigned open_ = 0;  // bit n - 1: level window n is open
};

}  // namespace dovavu
