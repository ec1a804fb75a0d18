// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/level_window.h"

#include <QGuiApplication>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/units.h"
#include "replay/program_edge.h"

namespace dovavu {
namespace {

// For measuring play by hand: with DOVAVU_PAINT_TIMES set, every thousand paints of the level
// windows print how long their painting took.
class PaintTimes {
  public:
    static PaintTimes* get() {
        static PaintTimes times;
        static const bool wanted = qEnvironmentVariableIsSet("DOVAVU_PAINT_TIMES");
        return wanted ? &times : nullptr;
    }
    void add(qint64 ns) {
        ns_.push_back(ns);
        if (ns_.size() == 1000) {
            std::sort(ns_.begin(), ns_.end());
            tell(QString::asprintf("paint times (us) over %zu paints: p50 %.1f p99 %.1f max %.1f\n",
                                   ns_.size(), static_cast<double>(ns_[ns_.size() / 2]) / 1000,
                                   static_cast<double>(ns_[ns_.size() * 99 / 100]) / 1000,
                                   static_cast<double>(ns_.back()) / 1000)
                     .toStdString());
            ns_.clear();
        }
    }

  private:
    std::vector<qint64> ns_;
};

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

// The character a key press gives the level, or 0 for none. A Latin layout's keys give what they
// type, wherever they sit (us, de, fr, Dvorak): Shift and Caps Lock give the capitals, which the
// level ignores. Where the key types a letter of another script (Cyrillic, Greek, Hebrew...),
// which no level takes, the key's place counts instead: the keys where V, C, X and P sit on a US
// keyboard give those letters, so that the game plays without switching layouts. As on a Latin
// layout, Shift and Caps Lock make them give nothing: the lock itself decides, not the letter
// typed, since a script without capitals (Arabic, Thai, Hebrew) types the same letter under it or
// another lower-case one. So does Ctrl, which makes a control character of a Latin letter.
// Where V, C, X and P sit on a US keyboard, as xkb numbers the keys on X11 and Wayland alike: the
// kernel's evdev codes plus 8.
constexpr quint32 kPlaceOfV = 55;
constexpr quint32 kPlaceOfC = 54;
constexpr quint32 kPlaceOfX = 53;
constexpr quint32 kPlaceOfP = 33;
// Caps Lock as X11 and Wayland both report it in the native modifiers: xkb's Lock modifier.
constexpr quint32 kCapsLocked = 1U << 1;

int typedCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.size() != 1) {
        return 0;
    }
    const QChar typed = text.at(0);
    if (typed.unicode() < 0x80) {
        return typed.unicode();
    }
    if (!typed.isLetter() || typed.isUpper() || (event.nativeModifiers() & kCapsLocked) != 0 ||
        (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0) {
        return 0;
    }
    switch (event.nativeScanCode()) {
        case kPlaceOfV:
            return kCharJump;
        case kPlaceOfC:
            return kCharSwing;
        case kPlaceOfX:
            return kCharThrust;
        case kPlaceOfP:
            return kCharKey;
        default:
            return 0;
    }
}

}  // namespace

LevelWindow::LevelWindow(const Level& level, PictureLookup pictures, PictureLookup dense,
                         Handlers handlers)
    : level_(level),
      pictures_(std::move(pictures)),
      dense_(std::move(dense)),
      handlers_(std::move(handlers)),
      requested_(lookNow()) {
    setObjectName(QString::fromLatin1(level.design().window.data(),
                                      static_cast<qsizetype>(level.design().window.size())));
    setWindowTitle(QStringLiteral(" "));
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Qt::white);
    setPalette(ground);
    setFocusPolicy(Qt::StrongFocus);
    const Rect& client = level.design().clientRect;
    designed_ = QSize(pixelsFromTwips(client.width), pixelsFromTwips(client.height));
    setGeometry(pixelsFromTwips(client.left), pixelsFromTwips(client.top), designed_.width(),
                designed_.height());
    setEnabled(false);
}

FrameGeometry LevelWindow::frameInSceneUnits() const {
    const QRect frame = frameGeometry();
    // A Wayland client cannot know where its window is, and Qt puts its own title bar above a
    // maximised one: the top counts as 0, as for a maximised window at the top of an X screen,
    // so that the same screen gives the same fall limit on both.
    static const bool placed =
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const double top = placed ? twipsFromPixels(frame.top()) / scale_ : 0.0;
    return {top, twipsFromPixels(frame.height()) / scale_};
}

// At a fractional or high scale the window's logical size is rounded from its device pixels, up
// as often as down: the scene is shrunk to the fewest device pixels the window can have, so that
// its last rows and columns are never drawn past the window's edge.
void LevelWindow::rescale() {
    const qreal ratio = devicePixelRatioF();
    const auto shown = [ratio](int logical) { return std::ceil((logical - 0.5) * ratio) / ratio; };
    const double width = std::min<double>(this->width(), shown(this->width()));
    const double height = std::min<double>(this->height(), shown(this->height()));
    double scale = 1.0;
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 &&
        (width < designed_.width() || height < designed_.height())) {
        scale = std::min(width / designed_.width(), height / designed_.height());
    }
    if (scale != scale_) {
        scale_ = scale;
        update();
    }
}

void LevelWindow::resizeEvent(QResizeEvent* event) {
    rescale();
    QWidget::resizeEvent(event);
}

void LevelWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        rescale();
        const bool minimised = (windowState() & Qt::WindowMinimized) != 0;
        if (minimised != minimised_) {
            minimised_ = minimised;
            if (handlers_.minimised) {
                handlers_.minimised(minimised);
            }
        }
    }
    QWidget::changeEvent(event);
}

ScenePaint LevelWindow::lookNow() const {
    return scenePaint(level_.scene(), pictures_,
                      devicePixelRatioF() > 1.0 ? dense_ : PictureLookup());
}

void LevelWindow::refresh() {
    // Only the pixels that may have changed are painted again: a hundred full repaints a second
    // would cost the player far more than the game itself. A move too small to show a pixel
    // asks for nothing. The paint draws this look, its pictures found here once.
    ScenePaint now = lookNow();
    if (now.look == requested_.look) {
        return;
    }
    for (const QRect& box : changedArea(requested_.look, now.look)) {
        if (scale_ == 1.0) {
            update(box);
        } else {
            // Every window pixel the shrunk box touches.
            const QRectF shown(box.x() * scale_, box.y() * scale_, box.width() * scale_,
                               box.height() * scale_);
            update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
    requested_ = std::move(now);
}

void LevelWindow::takeFocus() {
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void LevelWindow::paintEvent(QPaintEvent* event) {
    PaintTimes* times = PaintTimes::get();
    QElapsedTimer timer;
    if (times != nullptr) {
        timer.start();
    }
    // Moved to a high-density screen since the last refresh: the companions are found now, and
    // where the scene has moved meanwhile, it is painted whole again.
    if (devicePixelRatioF() > 1.0 && !requested_.withDense) {
        ScenePaint now = lookNow();
        if (!(now.look == requested_.look)) {
            update();
        }
        requested_ = std::move(now);
    }
    QPainter painter(this);
    if (scale_ == 1.0) {
        paintSceneArea(painter, event->region(), requested_);
    } else {
        // The scene's pixels that cover the window's, a pixel more around each for the pictures
        // that the shrinking spreads over it.
        QRegion scene;
        for (const QRect& part : event->region()) {
            const QRectF back(part.x() / scale_, part.y() / scale_, part.width() / scale_,
                              part.height() / scale_);
            scene += back.toAlignedRect().adjusted(-1, -1, 1, 1);
        }
        painter.scale(scale_, scale_);
        paintSceneArea(painter, scene, requested_);
    }
    if (times != nullptr) {
        painter.end();
        times->add(timer.nsecsElapsed());
    }
}

void LevelWindow::keyPressEvent(QKeyEvent* event) {
    if (const int code = keyCode(*event)) {
        handlers_.keyDown(code);
    }
    if (const int typed = typedCharacter(*event)) {
        handlers_.keyPress(typed);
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

// The game never closes its windows this way: this is the frame's close button, Alt+F4 or the
// window manager's close request.
void LevelWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    handlers_.closedByUser();
}

}  // namespace dovavu
