// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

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

}  // namespace

void showMessageBox(QPointer<QMessageBox>& open, QWidget* over, const QString& text,
                    int closeAfterMs) {
    // Owned here, not by the window it stands over: that one may go while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(over);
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
    box->show();
    answered.exec();
    open = nullptr;
    delete box;
}

}  // namespace dovavu
