// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A whole game on a virtual clock: the test moves time on and fires the level timer itself, and
// every message box is answered as soon as it opens.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <optional>

#include "ui/game.h"

namespace dovavu::test {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    int buttons;
};

// The game's message box that is open, if any.
inline QMessageBox* openMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Answers each message box with its OK button, noting what it showed.
class BoxAnswerer : public QObject {
  public:
    BoxAnswerer() {
        connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::answer);
        poll_.start(5);
    }
    QList<SeenBox> seen;
    // Runs while a box is open, before it is answered.
    std::function<void()> whileOpen;

  private:
    void answer() {
        QMessageBox* box = openMessageBox();
        if (box == nullptr) {
            return;
        }
        seen.push_back({box->windowTitle(), box->text(), box->icon(),
                        static_cast<int>(box->buttons().size())});
        if (whileOpen) {
            whileOpen();
        }
        box->button(QMessageBox::Ok)->click();
    }
    QTimer poll_;
};

struct GameFixture {
    GameFixture()
        : game(GameOptions{
              .clock = [this] { return now; },
              .quit = [this](int status) { quitStatus = status; },
              .pictureFolders = {QStringLiteral(DOVAVU_ASSETS_DIR)},
          }) {
        QApplication::setApplicationName(QStringLiteral("Dovavu!"));
        game.start();
    }

    // Moves the clock on and fires the level timer, as its firing would.
    void advance(std::int64_t ms) {
        now += ms;
        game.tick();
    }

    std::int64_t now = 1000;
    std::optional<int> quitStatus;
    BoxAnswerer boxes;
    Game game;
};

}  // namespace dovavu::test
