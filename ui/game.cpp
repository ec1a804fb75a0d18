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
      flow_(*this, pictures_, random_, kTickMs) {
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

    title_ = std::make_unique<TitleWindow>(TitleWindow::Handlers{
        .next = [this] { enter([this] { flow_.clickNext(); }); },
        .kill = [this] { enter([this] { flow_.clickKill(); }); },
        .controls = [this] { enter([this] { flow_.clickControls(); }); },
        .closedByUser = [this] { endNow(0); },
    });
    // Closed while a message box blocks it, or destroyed by another program: the game ends as
    // if its close button had been pressed.
    watch_ =
        WindowWatch::install([this](WId window) { return ours(window); }, [this] { endNow(0); });
}

Game::~Game() = default;

// A modal box with the text and a single OK button, under the program's name. The game keeps
// hold of it while it is open: a window that goes away meanwhile takes the box with it.
void Game::messageBox(const QString& message) {
    QMessageBox box;
    // The game's own name, as the title window's caption spells it.
    box.setWindowTitle(text(kTitleCaption));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles put one on the button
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
}

LevelWindow* Game::levelWindow(int n) const {
    return levels_.at(slot(n)).get();
}

void Game::enter(const std::function<void()>& action) {
    // While a reaction's message box is open its step is still under way: nothing else runs.
    if (over_ || busy_) {
        return;
    }
    busy_ = true;
    try {
        action();
    } catch (const PictureError& error) {
        busy_ = false;
        fail(error);
        return;
    }
    busy_ = false;
    refreshLevels();
    arm();
}

void Game::tick() {
    enter([this] { flow_.advanceTo(clock_()); });
}

void Game::arm() {
    const std::int64_t due = over_ ? -1 : flow_.nextDue();
    if (due < 0) {
        timer_.stop();
        return;
    }
    const std::int64_t wait = std::clamp<std::int64_t>(due - clock_(), 0, INT_MAX);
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

void Game::endNow(int status) {
    if (over_) {
        return;
    }
    over_ = true;
    timer_.stop();
    if (box_) {
        box_->done(QMessageBox::Ok);
    }
    hideAll();
    quit_(status);
}

// A picture file that cannot be read ends the game: every window goes first, so nothing
// half-drawn stays on the screen, then the player learns which file and where it was looked for.
void Game::fail(const PictureError& error) {
    if (over_) {
        return;
    }
    over_ = true;
    timer_.stop();
    hideAll();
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
    return clock_();
}

void Game::showMessage(std::string_view message) {
    // The level timer stays unarmed until this step of the flow returns: nothing moves behind
    // the box, and the reaction cannot start again.
    refreshLevels();
    messageBox(text(message));
}

// Once the game has ended (a window closed while a message box was open) the rest of the
// reaction that box belonged to shows nothing more.
void Game::titleChanged(const TitleState& title) {
    if (!over_) {
        title_->apply(title);
    }
}

void Game::widenTitle() {
    title_->widen();
}

void Game::levelOpened(int n, const Level& level) {
    if (over_) {
        return;
    }
    auto& window = levels_.at(slot(n));
    window = std::make_unique<LevelWindow>(
        level, [this](const Picture& which) { return picture(which); },
        [this](const Picture& which) { return densePicture(which); },
        LevelWindow::Handlers{
            .keyDown = [this](int code) { enter([this, code] { flow_.keyDown(code); }); },
            .keyUp = [this](int code) { enter([this, code] { flow_.keyUp(code); }); },
            .keyPress = [this](int code) { enter([this, code] { flow_.keyPress(code); }); },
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
    auto& window = levels_.at(slot(n));
    if (window) {
        window->hide();
        window.reset();
    }
}

// Only an open level asks, and its window opened with it: without one there is no frame to
// measure, and a made-up one would read as a hero fallen out of it.
FrameGeometry Game::levelFrame(int n) const {
    const LevelWindow* window = levelWindow(n);
    if (window == nullptr) {
        throw std::logic_error("level " + std::to_string(n) + " has no window to measure");
    }
    // On a screen too small for the scene it is drawn shrunk: the frame is measured in the
    // scene's units, so that the fall limit is still the bottom of what the player sees.
    return window->frameInSceneUnits();
}

void Game::endProgram() {
    endNow(0);
}

int runGame() {
    // A blib on the task bar and in every window's corner.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/blib.png")));
    // The game decides when it ends: a hidden title window is not a closed one.
    QApplication::setQuitOnLastWindowClosed(false);
    Game game;
    game.start();
    return QApplication::exec();
}

}  // namespace dovavu
