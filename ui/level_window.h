// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A level window, Form2 to Form7: shows one open level's scene and hands its keys to the game.

#include <QWidget>
#include <functional>

#include "level/level.h"
#include "shell/game_flow.h"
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
        // The window was minimised (true) or shown again (false).
        std::function<void(bool)> minimised;
    };

    // The window over an open level; created at the designed client rectangle, disabled, not
    // yet shown.
    // dense: the high-density companions of the pictures, where there are any.
    LevelWindow(const Level& level, PictureLookup pictures, PictureLookup dense, Handlers handlers);

    // Asks for a repaint of the pixels that may differ from the scene last asked for.
    void refresh();
    // Takes the keyboard focus itself: the window has no control that could take it.
    void takeFocus();

    // How much the scene is shrunk to fit: below 1 only while the window is maximised on a
    // screen too small for the designed client area, so that the whole level can be seen.
    double sceneScale() const { return scale_; }
    // The outer frame's top and height in the scene's own twips: the fall limit read from them
    // is still the bottom of what the player sees. Exactly the frame's twips at scale 1.
    FrameGeometry frameInSceneUnits() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rescale();
    // The scene's look as it is now, with its pictures; their companions where the window is on
    // a high-density screen.
    ScenePaint lookNow() const;

    const Level& level_;
    PictureLookup pictures_;
    PictureLookup dense_;
    Handlers handlers_;
    ScenePaint requested_;  // the look last asked to be painted, and its pictures
    QSize designed_;        // the designed client area, pixels
    double scale_ = 1.0;
    bool minimised_ = false;
};

}  // namespace dovavu
