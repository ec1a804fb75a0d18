// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the program runs it: its icon, the signals that end it, a lost display, and Qt's
// event loop.

#include <QApplication>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "replay/exit_status.h"
#include "replay/program_edge.h"
#include "ui/end_signals.h"
#include "ui/game.h"

namespace dovavu {
namespace {

// The blib's face at every size drawn for the desktop, so nothing is scaled from one picture.
QIcon gameIcon() {
    QIcon icon;
    for (const int size : {DOVAVU_ICON_SIZES}) {
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/" DOVAVU_APP_ID ".png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

// Qt ends the program itself when the connection to the display breaks (the X server or the
// compositor gone, or the game's client killed): right after its warning, with exit(1) on X11
// and _exit(1) on Wayland. The warning is the last moment the game can finish its files, so
// that the recording ends with its quit line and replays to the trace.
class DisplayLoss {
  public:
    explicit DisplayLoss(Game& game) {
        game_ = &game;
        previous_ = qInstallMessageHandler(heard);
    }
    ~DisplayLoss() {
        qInstallMessageHandler(previous_.load());
        game_ = nullptr;
    }
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

  private:
    // What the window system is called for the player, when the message says it is lost.
    static const char* lost(const QString& text) {
        if (text.startsWith(QLatin1String("The X11 connection broke"))) {
            return "the X server";
        }
        if (text.startsWith(QLatin1String("The Wayland connection broke")) ||
            text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))) {
            return "the Wayland compositor";
        }
        return nullptr;
    }

    static void heard(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const char* display = lost(text);
        if (display == nullptr || game_ == nullptr) {
            if (const QtMessageHandler previous = previous_) {
                previous(type, context, text);
            } else {  // heard on another thread before the handler it replaces was known
                tell(qFormatLogMessage(type, context, text).toStdString() + '\n');
            }
            return;
        }
        if (QThread::currentThread() == qApp->thread()) {
            finish(display);
        }
        // Qt's Wayland client may hear of it on a thread of its own, while the game's own thread
        // may be in the middle of a step: the game's thread finishes the files, between two
        // events, and ends the program. This thread waits for that, but not for ever: a game
        // thread held up in Qt would leave the files as they are.
        QMetaObject::invokeMethod(
            qApp, [display] { finish(display); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        say(std::string("the connection to the display (") + display +
            ") was lost; the recording and the trace may end short of it");
        std::_Exit(code(ExitStatus::DisplayLost));
    }

    // On the game's thread.
    [[noreturn]] static void finish(const char* display) {
        int status = code(ExitStatus::DisplayLost);
        try {
            if (Game* game = game_) {
                game->displayLost();
            }
        } catch (const TraceError& error) {
            say(error.what());
            status = code(ExitStatus::OutputFailed);
        }
        say(std::string("the connection to the display (") + display +
            ") was lost: the game ends here");
        // Nothing of Qt may run after this: its windows are gone with the connection.
        std::_Exit(status);
    }

    // Read on whichever thread Qt warns on.
    static inline std::atomic<Game*> game_ = nullptr;
    static inline std::atomic<QtMessageHandler> previous_ = nullptr;
};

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
    // Ended from outside as by the close button: exit status 0, the recording's quit line.
    const EndSignals endSignals([&game] { game.close(); });
    const DisplayLoss displayLoss(game);
    game.start();
    return QApplication::exec();
}

}  // namespace dovavu
