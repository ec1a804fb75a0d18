// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

#include "ui/captions.h"

namespace dovavu {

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
    box->show();
    box->activateWindow();
    answered.exec();
    open = nullptr;
    delete box;
}

}  // namespace dovavu
