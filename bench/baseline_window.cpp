// SPDX-License-Identifier: GPL-3.0-or-later
// Two small Qt programs to measure the game against (bench/measure_play.sh runs them):
//   baseline_window          a maximised window that moves 5 small pictures and 2 of its 15
//                            rectangles every 10 ms and asks to repaint only what moved, painting
//                            the plain Qt way: everything, under the paint event's clip;
//   baseline_window --empty  an empty window the size of the title window, for the start-up
//                            time; with DOVAVU_EXIT_AFTER_FIRST_PAINT it ends once painted, as
//                            the game does;
//   baseline_window --text   the same with one line of text in the desktop's font: what
//                            finding any font at all adds to the start.

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdlib>

namespace {

class Moving final : public QWidget {
  public:
    Moving() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < 15; ++i) {
            rects_[static_cast<std::size_t>(i)] = QRect(60 + 80 * i, 150 + 37 * (i % 9), 90, 25);
        }
        for (int i = 0; i < 5; ++i) {
            const QSize size = i == 0 ? QSize(72, 107) : QSize(66, 41);
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setBrush(QColor::fromHsv(60 * i, 200, 200));
            p.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
            images_[static_cast<std::size_t>(i)] = {std::move(image), QPoint(100 + 200 * i, 400)};
        }
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Moving::step);
        timer_.start(10);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        for (const QRect& r : rects_) {
            p.fillRect(r, Qt::black);
        }
        for (const Picture& i : images_) {
            p.drawImage(i.at, i.image);
        }
    }

  private:
    struct Picture {
        QImage image;
        QPoint at;
    };

    void step() {
        ++ticks_;
        const int dx = (ticks_ / 300) % 2 == 0 ? 1 : -1;
        for (Picture& i : images_) {
            const QRect before(i.at, i.image.size());
            i.at += QPoint(dx, 0);
            update(before | QRect(i.at, i.image.size()));
        }
        for (std::size_t r : {std::size_t{3}, std::size_t{7}}) {
            const QRect before = rects_[r];
            rects_[r].translate(0, dx);
            update(before | rects_[r]);
        }
    }

    std::array<QRect, 15> rects_;
    std::array<Picture, 5> images_;
    QTimer timer_;
    int ticks_ = 0;
};

class ExitOnPaint final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--empty" || mode == "--text") {
        QWidget window;
        window.resize(367, 566);
        if (mode == "--text") {
            (new QLabel(QStringLiteral("Dovavu!"), &window))->move(40, 24);
        }
        ExitOnPaint exitOnPaint;
        if (qEnvironmentVariableIsSet("DOVAVU_EXIT_AFTER_FIRST_PAINT")) {
            window.installEventFilter(&exitOnPaint);
        }
        window.show();
        return QApplication::exec();
    }
    Moving window;
    window.showMaximized();
    return QApplication::exec();
}
