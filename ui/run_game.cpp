// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the program runs it: its icon, the signals that end it, and Qt's event loop.

#include <QApplication>
#include <QIcon>
#include <QTimer>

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
    game.start();
    return QApplication::exec();
}

}  // namespace dovavu
