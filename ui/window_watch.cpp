// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_watch.h"

#include <QCoreApplication>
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

void WindowWatch::checkUnmapped(WId window) {
    if (goneFromScreen(this->window(window), window)) {
        handlers_.gone();
    }
}

// The game hides its own box only once it is answered, or it is a box that has already gone:
// one Qt still shows is a box another program took off the screen.
void WindowWatch::checkBoxUnmapped(WId window) {
    QWidget* box = handlers_.box();
    if (isWindow(box, window) && goneFromScreen(box, window)) {
        handlers_.boxGone();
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
            // The game destroys only windows it has already let go of: one still its own was
            // destroyed by someone else.
            if (this->window(window) != nullptr) {
                QTimer::singleShot(0, &pending_, handlers_.gone);
            } else if (isWindow(handlers_.box(), window)) {
                QTimer::singleShot(0, &pending_, handlers_.boxGone);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const WId window = static_cast<const xcb_unmap_notify_event_t*>(message)->window;
            // The game hides its windows and its boxes itself, and a minimised window is unmapped
            // too: only once the window manager has had time to say so is it known which this
            // was.
            if (this->window(window) != nullptr) {
                QTimer::singleShot(kUnmapSettleMs, &pending_,
                                   [this, window] { checkUnmapped(window); });
            } else if (isWindow(handlers_.box(), window)) {
                QTimer::singleShot(kUnmapSettleMs, &pending_,
                                   [this, window] { checkBoxUnmapped(window); });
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
