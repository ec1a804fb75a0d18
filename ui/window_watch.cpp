// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

#if DOVAVU_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dovavu {
namespace {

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
#endif

}  // namespace

WindowWatch::WindowWatch(std::function<bool(WId)> ours, std::function<void()> gone)
    : ours_(std::move(ours)), gone_(std::move(gone)) {}

WindowWatch::~WindowWatch() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

std::unique_ptr<WindowWatch> WindowWatch::install(std::function<bool(WId)> ours,
                                                  std::function<void()> gone) {
#if DOVAVU_HAVE_XCB
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    auto watch = std::make_unique<WindowWatch>(std::move(ours), std::move(gone));
    watch->protocols_ = atom(x11->connection(), "WM_PROTOCOLS");
    watch->deleteWindow_ = atom(x11->connection(), "WM_DELETE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
#else
    (void)ours;
    (void)gone;
    return nullptr;
#endif
}

bool WindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#if DOVAVU_HAVE_XCB
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            if (client->format == 32 && client->type == protocols_ && protocols_ != 0 &&
                client->data.data32[0] == deleteWindow_ && ours_(client->window)) {
                // Qt also hands it on as a close event, unless a message box blocks the window.
                QMetaObject::invokeMethod(QCoreApplication::instance(), gone_,
                                          Qt::QueuedConnection);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            // The game destroys only windows it has already let go of: one still its own was
            // destroyed by someone else.
            if (ours_(destroyed->window)) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), gone_,
                                          Qt::QueuedConnection);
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
