// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/level_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include "content/units.h"

namespace dovavu {
namespace {

// The arrows as the level knows them; every other key has no code.
int keyCode(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Left:
            return kKeyLeft;
        case Qt::Key_Right:
            return kKeyRight;
        default:
            return 0;
    }
}

}  // namespace

LevelWindow::LevelWindow(const Level& level, PictureLookup pictures, Handlers handlers)
    : level_(level),
      pictures_(std::move(pictures)),
      handlers_(std::move(handlers)),
      requested_(level.scene()) {
    setObjectName(QString::fromLatin1(level.design().window.data(),
                                      static_cast<qsizetype>(level.design().window.size())));
    setWindowTitle(QStringLiteral(" "));
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Qt::white);
    setPalette(ground);
    setFocusPolicy(Qt::StrongFocus);
    const Rect& client = level.design().clientRect;
    setGeometry(pixelsFromTwips(client.left), pixelsFromTwips(client.top),
                pixelsFromTwips(client.width), pixelsFromTwips(client.height));
    setEnabled(false);
}

void LevelWindow::refresh() {
    // Only what moved is painted again: a hundred full repaints a second would cost the player
    // far more than the game itself.
    const QRegion changed = changedArea(requested_, level_.scene());
    if (!changed.isEmpty()) {
        requested_ = level_.scene();
        update(changed);
    }
}

void LevelWindow::takeFocus() {
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void LevelWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintScene(painter, size(), level_.scene(), pictures_);
}

void LevelWindow::keyPressEvent(QKeyEvent* event) {
    if (const int code = keyCode(*event)) {
        handlers_.keyDown(code);
    }
    // The character the key produced: Shift or Caps Lock give the upper-case letters, which the
    // level ignores.
    const QString text = event->text();
    if (text.size() == 1) {
        handlers_.keyPress(text.at(0).unicode());
    }
}

void LevelWindow::keyReleaseEvent(QKeyEvent* event) {
    // X11 repeats a held key as release and press pairs; only the real release lets go.
    if (event->isAutoRepeat()) {
        return;
    }
    if (const int code = keyCode(*event)) {
        handlers_.keyUp(code);
    }
}

// The game never closes its windows this way: this is the frame's close button.
void LevelWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    handlers_.closedByUser();
}

}  // namespace dovavu
