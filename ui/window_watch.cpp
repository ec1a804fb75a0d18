// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "ui/x11.h"

namespace dovavu {
namespace {

// How long a window manager may take to say that a window it unmapped was minimised.
constexpr int kUnmapSettleMs = 300;

// The widget whose native window this is, among those the game has made.
bool isWindow(const QWidget* widget, WId id) {
    return widget != nullptr && widget->testAttribute(Qt::WA_WState_Created) &&
           widget->internalWinId() == id;
}

}  // namespace

WindowWatch::WindowWatch(Handlers handlers) : handlers_(std::move(handlers)) {}

QWidget* WindowWatch::window(WId id) const {
    for (QWidget* widget : handlers_.windows()) {
        if (isWindow(widget, id)) {
            return widget;
        }
    }
    return nullptr;
}

WindowWatch::~WindowWatch() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

std::unique_ptr<WindowWatch> WindowWatch::install(Handlers handlers) {
    if (!x11::connected()) {
        return nullptr;
    }
    auto watch = std::make_unique<WindowWatch>(std::move(handlers));
    watch->wmState_ = x11::atom("WM_STATE");
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

// A window Qt still shows, no longer on the screen and not kept as an icon, was unmapped by
// someone else.
bool WindowWatch::goneFromScreen(const QWidget* widget, WId window) const {
    if (widget == nullptr || !widget->isVisible() ||
        (widget->windowState() & Qt::WindowMinimized) != 0) {
        return false;
    }
    return !x11::viewable(window) && !x11::iconic(window, wmState_);
}

// The game's own showing and hiding, not what Qt sends as the window system minimises a window
// and shows it again.
bool WindowWatch::ShowsAndHides::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->testAttribute(Qt::WA_WState_Created)) {
            Seen& seen = watch_.seen_[widget->internalWinId()];
            seen.mapped = false;
            ++seen.shownOrHid;
        }
    }
    return false;
}

void WindowWatch::mapped(WId id, QWidget* widget) {
    seen_[id].mapped = true;
    // From its first mapping on, the game's own hiding and showing of it are heard.
    widget->installEventFilter(&showsAndHides_);
}

// Only a window the X server mapped since the game last showed it can be unmapped by someone
// else: any other unmap is the game's own hiding, heard late. A window the game shows again while
// the window manager is slow to map it is shown, not gone.
void WindowWatch::unmapped(WId id, bool box) {
    const auto seen = seen_.find(id);
    if (seen == seen_.end() || !seen->second.mapped) {
        return;
    }
    seen->second.mapped = false;
    QTimer::singleShot(
        kUnmapSettleMs, &pending_,
        [this, id, box, shownOrHid = seen->second.shownOrHid] { check(id, shownOrHid, box); });
}

// Mapped again, or shown or hidden by the game, since the unmap: not gone. The game hides its own
// box only once it is answered, or it is a box that has already gone.
void WindowWatch::check(WId id, unsigned shownOrHid, bool box) {
    const auto seen = seen_.find(id);
    if (seen == seen_.end() || seen->second.mapped || seen->second.shownOrHid != shownOrHid) {
        return;
    }
    if (box) {
        QWidget* open = handlers_.box();
        if (isWindow(open, id) && goneFromScreen(open, id)) {
            handlers_.boxGone();
        }
    } else if (goneFromScreen(window(id), id)) {
        handlers_.gone();
    }
}

bool WindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const std::optional<x11::WindowEvent> event = x11::windowEvent(eventType, message);
    if (!event) {
        return false;
    }
    const WId window = event->window;
    switch (event->kind) {
        case x11::WindowEvent::Kind::Destroyed:
            seen_.erase(window);
            // The game destroys only windows it has already let go of: one still its own was
            // destroyed by someone else.
            if (this->window(window) != nullptr) {
                QTimer::singleShot(0, &pending_, handlers_.gone);
            } else if (isWindow(handlers_.box(), window)) {
                QTimer::singleShot(0, &pending_, handlers_.boxGone);
            }
            break;
        case x11::WindowEvent::Kind::Mapped:
            if (QWidget* widget = this->window(window)) {
                mapped(window, widget);
            } else if (QWidget* box = handlers_.box(); isWindow(box, window)) {
                mapped(window, box);
            }
            break;
        case x11::WindowEvent::Kind::Unmapped:
            // A minimised window is unmapped too: only once the window manager has had time to
            // say so is it known which this was.
            if (this->window(window) != nullptr) {
                unmapped(window, false);
            } else if (isWindow(handlers_.box(), window)) {
                unmapped(window, true);
            }
            break;
    }
    return false;
}

}  // namespace dovavu
