// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title window, Form1: the villain's two-step story, the controls picture that a wider window
// shows, and the button that starts play.

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "shell/game_flow.h"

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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showControls();

    Handlers handlers_;
    QLabel* label1_;
    QLabel* image1_;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QLabel* image2_;
    std::optional<QPoint> leftAt_;  // where the window was when play began
};

}  // namespace dovavu
