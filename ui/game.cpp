// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/game.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

#include "replay/program_edge.h"
#include "ui/captions.h"
#include "ui/gamepad.h"
#include "ui/message_box.h"

namespace dovavu {
namespace {

// Where level n's window is kept; at() rejects a level that does not exist.
std::size_t slot(int n) {
    return static_cast<std::size_t>(n - 1);
}

}  // namespace

Game::Game(GameOptions options)
    : clock_(std::move(options.clock)),
      quit_(std::move(options.quit)),
      pictures_(std::move(options.pictureFolders)),
      driver_(*this, pictures_, random_, {0, kDefaultOuterHeightTwips}, options.recorder,
              {.clock = [this] { return clock_(); },
               .measureFrame = [this] { return openFrame(); },
               .stepped = [this] { refreshLevels(); }}),
      sources_(
          {.level = [this](const ScriptEvent& event) { input(event); }, .buttons = pressButtonKey}),
      trace_(options.trace),
      replay_(options.replay),
      replayMessageMs_(options.replayMessageMs) {
    started_.start();
    if (!clock_) {
        clock_ = [this] { return started_.elapsed(); };
    }
    if (!quit_) {
        quit_ = [](int status) { QCoreApplication::exit(status); };
    }
    // One precise single-shot timer, armed for the next due level timer: nothing runs while no
    // level window is open, and a timer held up by a message box fires once, not in a burst.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Game::tick);
    driver_.flow().observe(trace_);

    const auto click = [this](ScriptEvent::Kind kind) {
        return [this, kind] { input({.kind = kind}); };
    };
    title_ = std::make_unique<TitleWindow>(TitleWindow::Handlers{
        .next = click(ScriptEvent::Kind::ClickNext),
        .kill = click(ScriptEvent::Kind::ClickKill),
        .controls = click(ScriptEvent::Kind::ClickControls),
        .closedByUser = [this] { endNow(ExitStatus::Ok); },
    });
    // A window destroyed or unmapped by another program ends the game as its close button does;
    // a message box destroyed by another program counts as answered.
    watch_ = WindowWatch::install({
        .windows = [this] { return windows(); },
        .box = [this]() -> QWidget* { return box_; },
        .gone = [this] { endNow(ExitStatus::Ok); },
        .boxGone =
            [this] {
                if (box_) {
                    box_->done(QMessageBox::Ok);
                }
            },
    });
}

Game::~Game() = default;

// Over the level window that is shown, or else the title window.
void Game::messageBox(const QString& message, int closeAfterMs) {
    QWidget* over = nullptr;
    for (QWidget* window : windows()) {
        over = window->isVisible() ? window : over;
    }
    showMessageBox(box_, over, message, closeAfterMs);
}

// The title window and the open level windows; never a message box.
std::vector<QWidget*> Game::windows() const {
    std::vector<QWidget*> all{title_.get()};
    for (const auto& level : levels_) {
        if (level) {
            all.push_back(level.get());
        }
    }
    return all;
}

void Game::start() {
    title_->show();
    // SDL starts once the title window is on the screen, so as not to hold up its first paint.
    if (replay_ == nullptr) {
        connect(title_.get(), &TitleWindow::firstPainted, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!pads_ && !over()) {
                    pads_ = std::make_unique<Gamepads>(sources_);
                }
            });
        });
    }
    driver_.begin();
    if (replay_ != nullptr) {
        // In the first step, where a reading that fails is caught.
        QTimer::singleShot(0, this, [this] {
            guarded([this] {
                script_ = std::make_unique<ScriptPlayback>(*replay_);
                driver_.startScript(*script_);
            });
        });
    }
}

LevelWindow* Game::levelWindow(int n) const {
    return levels_.at(slot(n)).get();
}

void Game::enter(const std::function<void()>& action) {
    guarded([this, &action] { driver_.enter(action); });
}

void Game::close() {
    endNow(ExitStatus::Ok);
}

void Game::displayLost() {
    driver_.stop();
    if (trace_ != nullptr) {
        trace_->flush();
    }
}

void Game::tick() {
    if (over() || driver_.busy()) {
        return;
    }
    if (replay_ == nullptr) {
        guarded([this] { driver_.catchUp(); });
        return;
    }
    // The replay ends where the simulator stops.
    bool going = true;
    guarded([this, &going] { going = driver_.playScript(driver_.flowClock()); });
    if (!going) {
        endNow(ExitStatus::Ok);
    }
}

// While a reaction's message box is open its step is still under way: the input is lost, and
// the level timer stays unarmed until the step returns.
void Game::input(const ScriptEvent& event) {
    if (!over() && !driver_.busy()) {
        guarded([this, &event] { driver_.playerInput(event); });
    }
}

void Game::guarded(const std::function<void()>& play) {
    if (over()) {
        return;
    }
    try {
        play();
    } catch (const std::runtime_error& error) {  // a picture, the trace, the replay's script
        stopWith(error);
    }
    arm();
}

void Game::arm() {
    const std::optional<std::int64_t> wait = over() ? std::nullopt : driver_.wait();
    if (!wait) {
        timer_.stop();
        return;
    }
    timer_.start(static_cast<int>(std::min<std::int64_t>(*wait, INT_MAX)));
}

void Game::refreshLevels() {
    for (const auto& window : levels_) {
        if (window) {
            window->refresh();
        }
    }
}

void Game::hideAll() {
    title_->hide();
    for (const auto& window : levels_) {
        if (window) {
            window->hide();
        }
    }
}

// Whatever way the game ends, nothing of it runs any more: no timer, the recording closed, an
// open message box closed, every window hidden. False when it had ended already.
bool Game::stopPlay() {
    if (!driver_.stop()) {
        return false;
    }
    timer_.stop();
    if (box_) {
        box_->done(QMessageBox::Ok);
    }
    hideAll();
    return true;
}

void Game::endNow(ExitStatus status) {
    if (stopPlay()) {
        quit_(code(status));
    } else if (box_) {
        // The game is ending already, with this box's message (a picture that failed): the box
        // is answered, and the game ends with that failure's status.
        box_->done(QMessageBox::Ok);
    }
}

// The game ends with the message and the status the simulator would give. A picture file that
// cannot be read: every window goes first, so nothing half-drawn stays on the screen, then the
// player learns which file and where it was looked for, in a box too.
void Game::stopWith(const std::runtime_error& error) {
    if (!stopPlay()) {
        return;
    }
    if (dynamic_cast<const PictureError*>(&error) != nullptr) {
        tell(std::string(error.what()) + '\n');
        messageBox(QString::fromStdString(error.what()));
    } else {
        say(error.what());
    }
    quit_(code(exitStatus(error)));
}

const QImage* Game::picture(const Picture& which) const {
    if (which.builtIn != BuiltIn::None) {
        return builtInPicture(which.builtIn);
    }
    return pictures_.image(which.file);
}

const QImage* Game::densePicture(const Picture& which) {
    if (which.builtIn != BuiltIn::None) {
        return builtInDensePicture(which.builtIn);
    }
    const QImage* dense = pictures_.highDensity(which.file);
    // A companion that cannot be used is only drawn without: the player hears of it once.
    for (const std::string& warning : pictures_.takeWarnings()) {
        say(warning);
    }
    return dense;
}

// ---- The windows as the flow asks for them ----

// The level timer stays unarmed until this step of the flow returns: nothing moves behind the
// box, and the reaction cannot start again. A replay of a game closed in this box ends in it.
bool Game::showMessage(std::string_view message) {
    return driver_.showMessage([this, message] {
        refreshLevels();
        messageBox(text(message), replay_ != nullptr ? replayMessageMs_ : 0);
    });
}

// Once the game has ended (a window closed while a message box was open) the rest of the
// reaction that box belonged to shows nothing more.
void Game::titleChanged(const TitleState& title) {
    if (!over()) {
        title_->apply(title);
    }
}

void Game::widenTitle() {
    title_->widen();
}

void Game::levelOpened(int n, const Level& level) {
    if (over()) {
        return;
    }
    auto& window = levels_.at(slot(n));
    window = std::make_unique<LevelWindow>(
        level, [this](const Picture& which) { return picture(which); },
        [this](const Picture& which) { return densePicture(which); },
        LevelWindow::Handlers{
            .keyDown = [this](int code) { sources_.keyDown(code); },
            .keyUp = [this](int code) { sources_.keyUp(code); },
            .keyPress =
                [this](int code) { input({.kind = ScriptEvent::Kind::Press, .value = code}); },
            .closedByUser = [this] { endNow(ExitStatus::Ok); },
            // Nothing moves while the player cannot see it.
            .minimised =
                [this](bool minimised) {
                    if (minimised) {
                        driver_.hold();
                    } else {
                        driver_.release();
                    }
                    arm();
                },
        });
}

void Game::levelChanged(int n, bool visible, bool enabled) {
    LevelWindow* window = levelWindow(n);
    if (window == nullptr || over()) {
        return;
    }
    window->setEnabled(enabled);
    if (visible && !window->isVisible()) {
        window->showMaximized();
    } else if (!visible && window->isVisible()) {
        window->hide();
    }
    if (visible && enabled) {
        window->takeFocus();
    }
}

void Game::levelClosed(int n) {
    auto& window = levels_.at(slot(n));
    if (window) {
        window->hide();
        window.reset();
    }
}

// Every level window is shown maximised, so the first open one serves them all.
std::optional<FrameGeometry> Game::openFrame() const {
    for (int n = 1; n <= kLevelCount; ++n) {
        if (levelWindow(n) != nullptr) {
            return windowFrame(n);
        }
    }
    return std::nullopt;
}

// Only an open level is measured, and its window opened with it: without one there is no frame
// to measure, and a made-up one would read as a hero fallen out of it.
FrameGeometry Game::windowFrame(int n) const {
    const LevelWindow* window = levelWindow(n);
    if (window == nullptr) {
        throw std::logic_error("level " + std::to_string(n) + " has no window to measure");
    }
    // On a screen too small for the scene it is drawn shrunk: the frame is measured in the
    // scene's units, so that the fall limit is still the bottom of what the player sees.
    return window->frameInSceneUnits();
}

void Game::endProgram() {
    endNow(ExitStatus::Ok);
}

}  // namespace dovavu
