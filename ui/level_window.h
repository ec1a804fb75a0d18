// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A level window, Form2 to Form7: shows one open level's scene and hands its keys to the game.

#include <QWidget>
#include <functional>

#include "level/level.h"
#include "ui/scene_painter.h"

namespace dovavu {

class LevelWindow : public QWidget {
    Q_OBJECT
  public:
    // What the window passes on; each returns at once.
    struct Handlers {
        std::function<void(int keyCode)> keyDown;
        std::function<void(int keyCode)> keyUp;
        std::function<void(int charCode)> keyPress;
        std::function<void()> closedByUser;
    };

    // The window over an open level; created at the designed client rectangle, disabled, not
    // yet shown.
    LevelWindow(const Level& level, PictureLookup pictures, Handlers handlers);

    // Asks for a repaint of the pixels that may differ from the scene last asked for.
    void refresh();
    // Takes the keyboard focus itself: the window has no control that could take it.
    void takeFocus();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const Level& level_;
    PictureLookup pictures_;
    Handlers handlers_;
    SceneLook requested_;
};

}  // namespace dovavu
