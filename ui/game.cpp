// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/game.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "replay/input.h"
#include "ui/captions.h"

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
      flow_(*this, pictures_, random_, kTickMs),
      recorder_(options.recorder),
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
    if (trace_ != nullptr) {
        flow_.setFrameObserver([this](int n, const Level& level) {
            trace_->frame(now_, n, ++frameTicks_[slot(n)], level);
        });
    }

    const auto click = [this](ScriptEvent::Kind kind) {
        return [this, kind] { playerInput({.kind = kind}); };
    };
    title_ = std::make_unique<TitleWindow>(TitleWindow::Handlers{
        .next = click(ScriptEvent::Kind::ClickNext),
        .kill = click(ScriptEvent::Kind::ClickKill),
        .controls = click(ScriptEvent::Kind::ClickControls),
        .closedByUser = [this] { endNow(0); },
    });
    // Closed while a message box blocks it, or destroyed by another program: the game ends as
    // if its close button had been pressed.
    watch_ =
        WindowWatch::install([this](WId window) { return ours(window); }, [this] { endNow(0); });
}

Game::~Game() = default;

// A modal box with the text and a single OK button, under the program's name; one of a replay
// closes itself after closeAfterMs. The game keeps hold of it while it is open: a window that
// goes away meanwhile takes the box with it.
void Game::messageBox(const QString& message, int closeAfterMs) {
    QMessageBox box;
    // The game's own name, as the title window's caption spells it.
    box.setWindowTitle(text(kTitleCaption));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles put one on the button
    if (closeAfterMs > 0) {
        QTimer::singleShot(closeAfterMs, &box, &QMessageBox::accept);
    }
    box_ = &box;
    box.exec();
    box_ = nullptr;
}

// The title window and the open level windows; never a message box.
bool Game::ours(WId window) const {
    const auto is = [window](const QWidget* w) {
        return w != nullptr && w->testAttribute(Qt::WA_WState_Created) &&
               w->internalWinId() == window;
    };
    return is(title_.get()) ||
           std::any_of(levels_.begin(), levels_.end(), [&](const auto& w) { return is(w.get()); });
}

void Game::start() {
    title_->show();
    if (trace_ != nullptr) {
        trace_->start(kTickMs, frame_.outerTop, frame_.outerHeight);
        trace_->title(0);
    }
    if (replay_ != nullptr) {
        timer_.start(0);  // the first step opens the script, where a failed reading is caught
    }
}

LevelWindow* Game::levelWindow(int n) const {
    return levels_.at(slot(n)).get();
}

void Game::enter(const std::function<void()>& action) {
    step(inputMs(), action);
    arm();
}

// Within a millisecond the simulator plays the script's events before the timers due in it: an
// input comes after every timer that has run, and the timers due at its millisecond run after it.
std::int64_t Game::inputMs() const {
    return std::max({flowClock(), lastRun_ + 1, lastInput_});
}

void Game::playerInput(ScriptEvent event) {
    // A replay plays only its script; while a reaction's message box is open its step is still
    // under way.
    if (replay_ != nullptr || over_ || busy_) {
        return;
    }
    // A level reacts to a few letters only; a character a script cannot hold (Enter, a blank,
    // anything beyond ASCII) does nothing, and is not recorded either.
    if (event.kind == ScriptEvent::Kind::Press && (event.value < '!' || event.value > '~')) {
        return;
    }
    event.ms = inputMs();
    catchUp(event.ms - 1);
    if (over_) {
        return;
    }
    measureFrame(event.ms);
    lastInput_ = event.ms;
    record(event);
    step(event.ms, [this, &event] { deliver(event); });
    arm();
}

// Runs the timers due by upTo as the simulator would, each at its own millisecond, while the
// clock keeps up within a tick. Further behind, every due timer fires once, at upTo, not in a
// burst; the recording says so, since the simulator cannot know it.
void Game::catchUp(std::int64_t upTo) {
    while (!over_) {
        const std::int64_t due = flow_.nextDue();
        if (due < 0 || due > upTo) {
            return;
        }
        if (upTo - due < kTickMs) {
            measureFrame(due);
            runTimers(due);
        } else {
            // The frame is measured at the next step: a frame line before this one would hide
            // from the simulator that the clock was held up.
            record({.ms = upTo,
                    .kind = ScriptEvent::Kind::Late,
                    .since = std::max<std::int64_t>(lastRun_, 0)});
            runTimers(upTo);
        }
    }
}

void Game::runTimers(std::int64_t at) {
    lastRun_ = at;
    step(at, [this, at] { flow_.advanceTo(at); });
}

// One step of the flow at millisecond 'at'; false when the game has ended.
bool Game::step(std::int64_t at, const std::function<void()>& action) {
    if (over_ || busy_) {
        return false;
    }
    busy_ = true;
    now_ = at;
    try {
        action();
    } catch (const PictureError& error) {
        busy_ = false;
        fail(error);
        return false;
    } catch (const TraceError& error) {
        busy_ = false;
        stopWith(error.what(), 3);
        return false;
    } catch (const ScriptChanged& error) {  // the replay's script changed since it was checked
        busy_ = false;
        stopWith(error.what(), 2);
        return false;
    } catch (const ScriptInputError& error) {  // or cannot be read again
        busy_ = false;
        stopWith(error.what(), code(error.status()));
        return false;
    }
    busy_ = false;
    refreshLevels();
    return !over_;
}

void Game::deliver(const ScriptEvent& event) {
    playEvent(flow_, event, now_, frame_);
}

// Every level window is shown maximised, so one frame serves them all, as in the simulator.
void Game::measureFrame(std::int64_t at) {
    for (int n = 1; n <= kLevelCount; ++n) {
        if (levelWindow(n) == nullptr) {
            continue;
        }
        const FrameGeometry now = windowFrame(n);
        if (now.outerTop != frame_.outerTop || now.outerHeight != frame_.outerHeight) {
            frame_ = now;
            record({.ms = at,
                    .kind = ScriptEvent::Kind::Frame,
                    .frameTop = now.outerTop,
                    .frameHeight = now.outerHeight});
        }
        return;
    }
}

void Game::record(const ScriptEvent& event) {
    if (recorder_ == nullptr) {
        return;
    }
    try {
        recorder_->record(event);
    } catch (const RecordError& error) {
        // The game goes on; the player learns where the recording stops.
        recorder_ = nullptr;
        std::fprintf(stderr, "dovavu: %s\n", error.what());
        std::fflush(stderr);
    }
}

// Right after the last thing the flow did, so that the simulator stops where the game stopped.
void Game::recordQuit() {
    record({.ms = std::max(lastInput_, lastRun_ + 1), .kind = ScriptEvent::Kind::Quit});
}

void Game::tick() {
    if (replay_ != nullptr) {
        replayDue();
        return;
    }
    if (over_ || busy_) {
        return;
    }
    catchUp(flowClock());
    arm();
}

// The simulator's next stop after 'after': the next event, or a timer due before it (but none
// after the last on-time run before a held-up clock).
std::int64_t Game::replayStop(std::int64_t after) const {
    std::int64_t until = nextEvent_->ms;
    const std::int64_t due = flow_.nextDue();
    const bool heldUp = nextEvent_->kind == ScriptEvent::Kind::Late && due > nextEvent_->since;
    if (due > after && due < until && !heldUp) {
        until = due;
    }
    return until;
}

// Plays every stop of the script due by now, each as the simulator plays it: its events in the
// file's order, then its timers. The game then ends where the simulator stops.
void Game::replayDue() {
    while (!over_ && !busy_) {
        if (replayAt_ > flowClock()) {
            arm();
            return;
        }
        const std::int64_t at = replayAt_;
        bool quit = false;
        const bool going = step(at, [this, at, &quit] {
            if (!script_) {
                script_ = replay_->play();
                nextEvent_ = script_->next();
            }
            for (; nextEvent_ && nextEvent_->ms == at; nextEvent_ = script_->next()) {
                if (nextEvent_->kind == ScriptEvent::Kind::Quit) {
                    quit = true;
                    return;
                }
                deliver(*nextEvent_);
            }
            flow_.advanceTo(at);
        });
        if (!going) {
            return;
        }
        if (quit || !nextEvent_ || flow_.ended()) {
            endNow(0);
            return;
        }
        replayAt_ = replayStop(at);
    }
}

void Game::arm() {
    std::int64_t due = over_ ? -1 : flow_.nextDue();
    if (replay_ != nullptr && !over_) {
        due = replayAt_;
    }
    if (due < 0) {
        timer_.stop();
        return;
    }
    const std::int64_t wait = std::clamp<std::int64_t>(due - flowClock(), 0, INT_MAX);
    timer_.start(static_cast<int>(wait));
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
    if (over_) {
        return false;
    }
    over_ = true;
    timer_.stop();
    recordQuit();
    if (box_) {
        box_->done(QMessageBox::Ok);
    }
    hideAll();
    return true;
}

void Game::endNow(int status) {
    if (stopPlay()) {
        quit_(status);
    }
}

// The trace cannot be written, or a replay's script changed under it: the game ends with the
// message and the status the simulator would give.
void Game::stopWith(const char* message, int status) {
    if (!stopPlay()) {
        return;
    }
    std::fprintf(stderr, "dovavu: %s\n", message);
    std::fflush(stderr);
    quit_(status);
}

// A picture file that cannot be read ends the game: every window goes first, so nothing
// half-drawn stays on the screen, then the player learns which file and where it was looked for.
void Game::fail(const PictureError& error) {
    if (!stopPlay()) {
        return;
    }
    std::fprintf(stderr, "%s\n", error.what());
    std::fflush(stderr);
    messageBox(QString::fromStdString(error.what()));
    quit_(1);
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
    return pictures_.highDensity(which.file);
}

// ---- The windows as the flow asks for them ----

std::int64_t Game::nowMs() const {
    return now_;
}

void Game::showMessage(std::string_view message) {
    if (trace_ != nullptr) {
        trace_->message(now_, message);
    }
    // The level timer stays unarmed until this step of the flow returns: nothing moves behind
    // the box, and the reaction cannot start again. The flow's clock stands still meanwhile.
    refreshLevels();
    const std::int64_t opened = clock_();
    messageBox(text(message), replay_ != nullptr ? replayMessageMs_ : 0);
    held_ += clock_() - opened;
}

// Once the game has ended (a window closed while a message box was open) the rest of the
// reaction that box belonged to shows nothing more.
void Game::titleChanged(const TitleState& title) {
    if (over_) {
        return;
    }
    if (trace_ != nullptr && title.visible && !titleShown_) {
        trace_->title(now_);
    }
    titleShown_ = title.visible;
    title_->apply(title);
}

void Game::widenTitle() {
    title_->widen();
}

void Game::levelOpened(int n, const Level& level) {
    if (over_) {
        return;
    }
    if (trace_ != nullptr) {
        frameTicks_.at(slot(n)) = 0;
        trace_->open(now_, n);
    }
    auto& window = levels_.at(slot(n));
    window = std::make_unique<LevelWindow>(
        level, [this](const Picture& which) { return picture(which); },
        [this](const Picture& which) { return densePicture(which); },
        LevelWindow::Handlers{
            .keyDown =
                [this](int code) { playerInput({.kind = ScriptEvent::Kind::Down, .value = code}); },
            .keyUp =
                [this](int code) { playerInput({.kind = ScriptEvent::Kind::Up, .value = code}); },
            .keyPress =
                [this](int code) {
                    playerInput({.kind = ScriptEvent::Kind::Press, .value = code});
                },
            .closedByUser = [this] { endNow(0); },
        });
}

void Game::levelChanged(int n, bool visible, bool enabled) {
    LevelWindow* window = levelWindow(n);
    if (window == nullptr || over_) {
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
    if (trace_ != nullptr) {
        trace_->close(now_, n);
    }
    auto& window = levels_.at(slot(n));
    if (window) {
        window->hide();
        window.reset();
    }
}

// What the fall check sees: the frame measured before this step, which the recording holds.
FrameGeometry Game::levelFrame(int) const {
    return frame_;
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
    if (trace_ != nullptr) {
        trace_->end(now_);
    }
    endNow(0);
}

namespace {

// The blib's face at every size drawn for the desktop, so nothing is scaled from one picture.
QIcon gameIcon() {
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64, 128, 256}) {
        icon.addFile(
            QStringLiteral(":/icons/hicolor/%1x%1/apps/io.github.dovavu.Dovavu.png").arg(size),
            QSize(size, size));
    }
    return icon;
}

}  // namespace

int runGame(GameOptions options) {
    // The game decides when it ends: a hidden title window is not a closed one.
    QApplication::setQuitOnLastWindowClosed(false);
    Game game(std::move(options));
    // A blib on the task bar and in every window's corner, once the title window is on the
    // screen: reading seven pictures and handing them to the window system would hold it up, and
    // a window given an icon later takes it at once.
    QObject::connect(&game.titleWindow(), &TitleWindow::firstPainted, &game, [] {
        QTimer::singleShot(0, [] { QApplication::setWindowIcon(gameIcon()); });
    });
    game.start();
    return QApplication::exec();
}

}  // namespace dovavu
