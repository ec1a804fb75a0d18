// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole game in Qt: the title window, the level windows, the message boxes and the one timer
// that drives every open level, all over the game's flow.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "level/random_source.h"
#include "pictures/picture_files.h"
#include "play/input_sources.h"
#include "play/play_driver.h"
#include "replay/exit_status.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "replay/trace.h"
#include "shell/game_flow.h"
#include "ui/level_window.h"
#include "ui/title_window.h"
#include "ui/window_watch.h"

class QMessageBox;

namespace dovavu {

class Gamepads;

struct GameOptions {
    // Milliseconds on a steady clock; without one, the real time since the game began.
    std::function<std::int64_t()> clock;
    // Ends the program with the given exit status; without one, leaves Qt's event loop.
    std::function<void(int status)> quit;
    // Where picture files are looked for; without any, the working directory, then the assets
    // folder beside the program.
    QStringList pictureFolders;
    // Writes the play down as a script while it happens: every input as it reaches the flow, the
    // frame geometry the fall check uses and every held-up clock.
    ScriptRecorder* recorder = nullptr;
    // Traces what the windows do, line for line as the simulator traces the same script.
    FlowTrace* trace = nullptr;
    // Plays this script in real time instead of the player's keys and clicks.
    ScriptInput* replay = nullptr;
    // How long a message box of a replay stays open before it closes itself.
    int replayMessageMs = 1500;
};

class Game final : public QObject, private WindowHost {
    Q_OBJECT
  public:
    explicit Game(GameOptions options = {});
    ~Game() override;

    // Shows the title window.
    void start();

    // Runs one step of the flow at the next millisecond an input could be handled at: a picture
    // that fails ends the game with its message, and the level timer is armed for whatever is
    // due next.
    void enter(const std::function<void()>& action);

    // The level timer's firing: every level timer due by now, then the timer is armed again. In
    // a replay: the script's events and timers due by now, as the simulator plays them.
    void tick();

    // Ends the game as closing one of its windows does.
    void close();

    // The connection to the display is lost, and the program ends right after this: the
    // recording gets its quit line at the millisecond the game has reached and the trace is
    // written out, whole. No window is touched: none can be any more. Throws TraceError when
    // the trace cannot be written.
    void displayLost();

    GameFlow& flow() { return driver_.flow(); }
    TitleWindow& titleWindow() { return *title_; }
    // Level n's window, or null while the level is closed; n outside 1 to 6 throws
    // std::out_of_range.
    LevelWindow* levelWindow(int n) const;
    // Whether the level timer is armed; never while no level window is open.
    bool levelTimerArmed() const { return timer_.isActive(); }
    // The program has ended or is ending: nothing of the game runs any more.
    bool over() const { return driver_.stopped(); }
    // The game controllers, once the title window has been painted; null before, and in a
    // replay.
    Gamepads* gamepads() const { return pads_.get(); }

  private:
    // The game's windows as the flow asks for them.
    bool showMessage(std::string_view text) override;
    void titleChanged(const TitleState& title) override;
    void widenTitle() override;
    void levelOpened(int n, const Level& level) override;
    void levelChanged(int n, bool visible, bool enabled) override;
    void levelClosed(int n) override;
    void endProgram() override;

    FrameGeometry windowFrame(int n) const;
    std::optional<FrameGeometry> openFrame() const;
    void stopWith(const std::runtime_error& error);
    // Runs a piece of the play: a picture that fails, a trace that cannot be written or a
    // replay's script that changed ends the game; then the level timer is armed again.
    void guarded(const std::function<void()>& play);
    void input(const ScriptEvent& event);

    void arm();
    void refreshLevels();
    void hideAll();
    bool stopPlay();
    void endNow(ExitStatus status);
    void messageBox(const QString& message, int closeAfterMs = 0);
    std::vector<QWidget*> windows() const;
    const QImage* picture(const Picture& which) const;
    const QImage* densePicture(const Picture& which);

    QElapsedTimer started_;
    std::function<std::int64_t()> clock_;
    std::function<void(int)> quit_;
    PictureFiles pictures_;
    StandardRandom random_;
    PlayDriver driver_;
    QTimer timer_;
    std::unique_ptr<TitleWindow> title_;
    std::array<std::unique_ptr<LevelWindow>, kLevelCount> levels_;
    std::unique_ptr<WindowWatch> watch_;
    QPointer<QMessageBox> box_;  // the message box that is open, if any
    InputSources sources_;       // the keyboard's arrows and the controllers
    std::unique_ptr<Gamepads> pads_;

    FlowTrace* trace_;

    ScriptInput* replay_;
    // The replay's playback, from its first step.
    std::unique_ptr<ScriptPlayback> script_;
    int replayMessageMs_;
};

// The game as the program runs it, with the application object already made: shows the title
// window and returns the program's exit status.
int runGame(GameOptions options = {});

}  // namespace dovavu
