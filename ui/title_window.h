// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title window, Form1: the villain's two-step story, the controls picture that a wider window
// shows, and the button that starts play.

#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

#include "shell/game_flow.h"
#include "ui/design_picture.h"

class QLabel;
class QPushButton;

namespace dovavu {

class TitleWindow : public QWidget {
    Q_OBJECT
  public:
    struct Handlers {
        std::function<void()> next;      // Command1, "NEXT >> "
        std::function<void()> kill;      // Command2, "KILL BLIBS"
        std::function<void()> controls;  // Command3, "Controls------------>>>"
        std::function<void()> closedByUser;
    };

    explicit TitleWindow(Handlers handlers);

    // Brings the window in line with the title's state.
    void apply(const TitleState& state);
    // Sets the outer width, frame included, to the widened width; the height stays.
    void widen();

    QPushButton* button(TitleButton which) const;
    // How much smaller than designed the window is drawn: 1 wherever it fits the screen.
    double scale() const { return scale_; }

  signals:
    // The window has been painted for the first time: what can wait until the player sees it
    // waits for this.
    void firstPainted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void showControls();
    void placeControls();
    void fitScreen();
    QSizeF designedClient() const;
    QSize designedSize() const;

    Handlers handlers_;
    QLabel* label1_;
    DesignPicture* image1_;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    DesignPicture* image2_;
    // Where the window goes back to when it is shown again: the frame's corner as the window
    // manager takes it, or, where it only takes a position for a window made anew, that window's.
    struct Place {
        QPointF at;
        bool anew = false;
    };
    std::optional<Place> leftAt_;
    bool painted_ = false;
    double scale_ = 1.0;  // below 1 where the screen is too small for the window
    bool widened_ = false;
    bool screenHeard_ = false;
};

}  // namespace dovavu
