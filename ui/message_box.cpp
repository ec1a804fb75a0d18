// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/captions.h"

namespace dovavu {
namespace {

// The box asks for the keyboard once it is on the screen, after its first paint has gone out: a
// compositor asked before then may let the request go (mutter does, the box not yet showing, when
// a key is still held as the box opens), and the player's Enter would not reach the box.
class ActivateOnceShown final : public QObject {
  public:
    explicit ActivateOnceShown(QWidget* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::Paint) {
            box_->removeEventFilter(this);
            // After the paint is flushed to the window system, not within it.
            QTimer::singleShot(0, box_, [box = box_] { box->activateWindow(); });
        }
        return false;
    }

  private:
    QWidget* box_;
};

// Qt 6.4's Wayland client can free a window's frame callback twice when the window goes in the
// very moment the compositor answers its last frame, and the game then aborts inside libwayland.
// A box is often answered a few milliseconds after it painted the focus on its button, just as
// that answer comes. So under Wayland the player's keys and clicks that come that soon after a
// paint reach the box a little later, in their order, once the frame's answer is surely in; the
// flow's clock stands still while the box is open, so nothing of the play moves meanwhile.
class SettlingBox final : public QMessageBox {
  public:
    explicit SettlingBox(QWidget* over)
        : QMessageBox(over),
          wayland_(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {}

    // The box and its parts paint together and go out in one frame.
    void watch() {
        installEventFilter(this);
        for (QWidget* part : findChildren<QWidget*>()) {
            part->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_.start();
        } else if (wayland_ && !passing_ && isInput(event->type()) &&
                   (!held_.empty() || waitMs() > 0)) {
            held_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
            if (held_.size() == 1) {
                QTimer::singleShot(waitMs(), this, &SettlingBox::pass);
            }
            return true;
        }
        return QMessageBox::eventFilter(watched, event);
    }

  private:
    static bool isInput(QEvent::Type type) {
        return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
               type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
               type == QEvent::MouseButtonDblClick;
    }

    // How long until the last paint's frame is surely answered.
    qint64 waitMs() const {
        constexpr qint64 kFrameAnsweredMs = 120;
        return painted_.isValid() ? std::max<qint64>(0, kFrameAnsweredMs - painted_.elapsed()) : 0;
    }

    void pass() {
        if (waitMs() > 0) {  // it painted again meanwhile
            QTimer::singleShot(waitMs(), this, &SettlingBox::pass);
            return;
        }
        std::vector<Held> held;
        held.swap(held_);
        passing_ = true;
        for (const Held& input : held) {
            if (input.to) {
                QCoreApplication::sendEvent(input.to, input.event.get());
            }
        }
        passing_ = false;
    }

    struct Held {
        QPointer<QObject> to;
        std::unique_ptr<QEvent> event;
    };
    const bool wayland_;
    bool passing_ = false;
    QElapsedTimer painted_;
    std::vector<Held> held_;
};

}  // namespace

void showMessageBox(QPointer<QMessageBox>& open, QWidget* over, const QString& text,
                    int closeAfterMs) {
    // Owned here, not by the window it stands over: that one may go while the box is open.
    auto* settling = new SettlingBox(over);
    QPointer<QMessageBox> box = settling;
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(Qt::NonModal);
    // The game's own name, as the title window's caption spells it.
    box->setWindowTitle(dovavu::text(kTitleCaption));
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setIcon(QIcon());  // some styles put one on the button
    QEventLoop answered;
    QObject::connect(box, &QDialog::finished, &answered, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &answered, &QEventLoop::quit);
    if (closeAfterMs > 0) {
        QTimer::singleShot(closeAfterMs, box, &QMessageBox::accept);
    }
    open = box;
    new ActivateOnceShown(box);
    settling->watch();
    box->show();
    answered.exec();
    open = nullptr;
    delete box;
}

}  // namespace dovavu
