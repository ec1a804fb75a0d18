// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/x11.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#if DOVAVU_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dovavu::x11 {

#if DOVAVU_HAVE_XCB
namespace {

// A reply of the X server, freed as xcb asks.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes over the reply, which may be null: a null one is never passed to free and tests false, so
// callers check the result before reading a field.
template <typename Reply>
Owned<Reply> owned(Reply* reply) {
    return {reply, &std::free};
}

xcb_connection_t* connection() {
    // Null before the application object exists, and also when Qt runs on another platform plugin,
    // where the X11 interface is not there to be had.
    auto* x11 = qGuiApp == nullptr ? nullptr
                                   : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The widget's own X window, or nothing before it has one or without X.
std::optional<xcb_window_t> windowOf(const QWidget& widget) {
    // The created check comes first because internalWinId() does not make a window: it would give
    // 0 for a widget that has none yet.
    if (connection() == nullptr || !widget.testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    return static_cast<xcb_window_t>(widget.internalWinId());
}

// A property's value as bytes; empty where the window has none.
QByteArray property(xcb_window_t window, xcb_atom_t name) {
    // Not checked for null here: callers must have made sure of the connection, as iconic() does
    // itself and the frame queries do through windowOf().
    xcb_connection_t* c = connection();
    // The length is counted in 32-bit units, so up to 1024 bytes are read and anything longer is
    // cut off. The call waits for the server's answer, and an error, such as a window already
    // destroyed, comes back as a null reply.
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_ATOM_ANY, 0, 256), nullptr));
    if (!reply) {
        return {};
    }
    // The bytes are copied, so the value outlives the reply freed on return.
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get())};
}

// The window's root and parent: the window manager's frame, or the root itself where none.
struct Tree {
    xcb_window_t root;
    xcb_window_t parent;
};
std::optional<Tree> tree(xcb_window_t window) {
    xcb_connection_t* c = connection();
    const auto reply = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return Tree{reply->root, reply->parent};
}

// Weston's frames keep a shadow of this width outside their visible corner.
constexpr int kWestonShadow = 32;

}  // namespace

bool connected() {
    return connection() != nullptr;
}

std::uint32_t atom(const char* name) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return 0;
    }
    // The 0 after the connection is only_if_exists: a name the server does not know yet is made an
    // atom, so 0 comes back only when the request fails.
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

bool viewable(WId window) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return false;
    }
    const auto reply = owned(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr));
    // A window that no longer exists gives no reply and so counts as not viewable, the same as an
    // unmapped one.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool iconic(WId window, std::uint32_t wmState) {
    constexpr std::uint32_t kIconicState = 3;
    if (connection() == nullptr) {
        return false;
    }
    const QByteArray value = property(static_cast<xcb_window_t>(window), wmState);
    std::uint32_t state = 0;
    // A window without the property gives an empty value and is not iconic. The state is the first
    // 32-bit word; whatever follows it is ignored.
    if (value.size() < static_cast<qsizetype>(sizeof state)) {
        return false;
    }
    std::memcpy(&state, value.constData(), sizeof state);
    return state == kIconicState;
}

std::optional<WindowEvent> windowEvent(const QByteArray& eventType, const void* message) {
    if (eventType != "xcb_generic_event_t") {
        return std::nullopt;
    }
    // The top bit marks an event another client sent with SendEvent. Masking it off lets those
    // match too: 0x92 becomes 0x12, which is 18, XCB_UNMAP_NOTIFY.
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
        case XCB_DESTROY_NOTIFY:
            // The window the event is about, not the event field, which names the window it was
            // reported on and may be the parent.
            return WindowEvent{WindowEvent::Kind::Destroyed,
                               static_cast<const xcb_destroy_notify_event_t*>(message)->window};
        case XCB_MAP_NOTIFY:
            return WindowEvent{WindowEvent::Kind::Mapped,
                               static_cast<const xcb_map_notify_event_t*>(message)->window};
        case XCB_UNMAP_NOTIFY:
            return WindowEvent{WindowEvent::Kind::Unmapped,
                               static_cast<const xcb_unmap_notify_event_t*>(message)->window};
        default:
            return std::nullopt;
    }
}

// The frame window's corner plus the shadow, a fixed part of Weston's frames.
std::optional<QPoint> westonFrameCorner(const QWidget& window) {
    const std::optional<xcb_window_t> client = windowOf(window);
    const std::optional<Tree> up = client ? tree(*client) : std::nullopt;
    if (!up) {
        return std::nullopt;
    }
    const QByteArray check = property(up->root, atom("_NET_SUPPORTING_WM_CHECK"));
    // A parent that is the root means there is no frame to measure.
    if (check.size() != sizeof(xcb_window_t) || up->parent == up->root) {
        return std::nullopt;
    }
    xcb_window_t manager = 0;
    std::memcpy(&manager, check.constData(), sizeof manager);
    if (property(manager, atom("_NET_WM_NAME")) != "Weston WM") {
        return std::nullopt;
    }
    xcb_connection_t* c = connection();
    // The frame's own origin, 0,0, expressed in the root's coordinates: a frame at 100,50 gives
    // 132,82 once the shadow is added.
    const auto at = owned(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, up->parent, up->root, 0, 0), nullptr));
    if (!at) {
        return std::nullopt;
    }
    return QPoint(at->dst_x + kWestonShadow, at->dst_y + kWestonShadow);
}

int unannouncedFrameBorder(const QWidget& window) {
    const std::optional<xcb_window_t> client = windowOf(window);
    // Any value at all means the window manager has announced its frame, and the answer is 0
    // without asking for the tree.
    if (!client || !property(*client, atom("_NET_FRAME_EXTENTS")).isEmpty()) {
        return 0;
    }
    const std::optional<Tree> up = tree(*client);
    if (!up || up->parent == up->root) {
        return 0;
    }
    xcb_connection_t* c = connection();
    const auto geometry =
        owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, up->parent), nullptr));
    return geometry ? geometry->border_width : 0;
}

#else

// With this false, WindowWatch::install() returns null and installs no event filter.
bool connected() {
    return false;
}

std::uint32_t atom(const char*) {
    return 0;
}

bool viewable(WId) {
    return false;
}

bool iconic(WId, std::uint32_t) {
    return false;
}

std::optional<WindowEvent> windowEvent(const QByteArray&, const void*) {
    return std::nullopt;
}

std::optional<QPoint> westonFrameCorner(const QWidget&) {
    return std::nullopt;
}

int unannouncedFrameBorder(const QWidget&) {
    return 0;
}

#endif

}  // namespace dovavu::x11
