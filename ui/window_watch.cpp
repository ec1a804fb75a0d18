// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#if DOVAVU_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dovavu {
namespace {

// How long a window manager may take to say that a window it unmapped was minimised.
constexpr int kUnmapSettleMs = 300;

#if DOVAVU_HAVE_XCB
std::uint32_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return 0;
    }
    const std::uint32_t value = reply->atom;
    std::free(reply);
    return value;
}

// Whether the window manager keeps the window as an icon (ICCCM's IconicState): minimised, not
// gone.
bool iconic(xcb_connection_t* connection, xcb_window_t window, std::uint32_t wmState) {
    constexpr std::uint32_t kIconicState = 3;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr);
    if (reply == nullptr) {
        return false;
    }
    bool result = false;
    if (xcb_get_property_value_length(reply) >= 4) {
        std::uint32_t state = 0;
        std::memcpy(&state, xcb_get_property_value(reply), sizeof state);
        result = state == kIconicState;
    }
    std::free(reply);
    return result;
}

bool viewable(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (reply == nullptr) {
        return false;
    }
    const bool result = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}
#endif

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
#if DOVAVU_HAVE_XCB
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    auto watch = std::make_unique<WindowWatch>(std::move(handlers));
    watch->connection_ = x11->connection();
    watch->wmState_ = atom(x11->connection(), "WM_STATE");
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
#else
    (void)handlers;
    return nullptr;
#endif
}

// A window Qt still shows, no longer on the screen and not kept as an icon, was unmapped by
// someone else.
bool WindowWatch::goneFromScreen(const QWidget* widget, WId window) const {
#if DOVAVU_HAVE_XCB
    if (widget == nullptr || !widget->isVisible() ||
        (widget->windowState() & Qt::WindowMinimized) != 0) {
        return false;
    }
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    const auto id = static_cast<xcb_window_t>(window);
    return !viewable(connection, id) && !iconic(connection, id, wmState_);
#else
    (void)widget;
    (void)window;
    return false;
#endif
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
#if DOVAVU_HAVE_XCB
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_DESTROY_NOTIFY: {
            const WId window = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
            seen_.erase(window);
            // The game destroys only windows it has already let go of: one still its own was
            // destroyed by someone else.
            if (this->window(window) != nullptr) {
                QTimer::singleShot(0, &pending_, handlers_.gone);
            } else if (isWindow(handlers_.box(), window)) {
                QTimer::singleShot(0, &pending_, handlers_.boxGone);
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const WId window = static_cast<const xcb_map_notify_event_t*>(message)->window;
            if (QWidget* widget = this->window(window)) {
                mapped(window, widget);
            } else if (QWidget* box = handlers_.box(); isWindow(box, window)) {
                mapped(window, box);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const WId window = static_cast<const xcb_unmap_notify_event_t*>(message)->window;
            // A minimised window is unmapped too: only once the window manager has had time to
            // say so is it known which this was.
            if (this->window(window) != nullptr) {
                unmapped(window, false);
            } else if (isWindow(handlers_.box(), window)) {
                unmapped(window, true);
            }
            break;
        }
        default:
            break;
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}

}  // namespace dovavu
