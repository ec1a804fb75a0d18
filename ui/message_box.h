// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's message box: a text and a single OK button under the game's name, over the window
// it speaks of. It waits in an event loop of its own rather than as a modal dialog, so that the
// window under it can still be closed, which ends the game; the game itself takes no input while
// it is open.

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace dovavu {

// Shows the box over 'over' (or on its own) and returns once it has been answered, or closed by
// open->done(). A box of a replay answers itself after closeAfterMs. 'open' points at the box
// while it is open.
void showMessageBox(QPointer<QMessageBox>& open, QWidget* over, const QString& text,
                    int closeAfterMs = 0);

}  // namespace dovavu
