// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the game asks the X server itself, on the connection Qt already has: the few things Qt
// does not say of the game's windows. Every call to the X server is made here; on another
// window system, or in a build without xcb, each answers as if there were nothing to see.

#include <QByteArray>
#include <QPoint>
#include <QWindow>
#include <cstdint>
#include <optional>

class QWidget;

namespace dovavu::x11 {

// Whether the application talks to an X server.
bool connected();

// An atom of the X server by its name; 0 where there is none.
std::uint32_t atom(const char* name);

// Whether the X server shows the window (mapped, and its parents too).
bool viewable(WId window);

// Whether the window manager keeps the window as an icon (ICCCM's IconicState): minimised, not
// gone. wmState: the atom WM_STATE.
bool iconic(WId window, std::uint32_t wmState);

// One of the X server's events that tells of a window going or coming.
struct WindowEvent {
    enum class Kind : std::uint8_t { Destroyed, Mapped, Unmapped };
    Kind kind;
    WId window;
};
// The event Qt hands a native event filter, when it is one of those.
std::optional<WindowEvent> windowEvent(const QByteArray& eventType, const void* message);

// Where the frame's visible corner is, in the X server's pixels, when the window manager is
// Weston's; nothing under any other. Weston's X window manager places a window that is mapped
// again where the outside of its frame window was, shadow included, as if it were the frame's
// visible corner, and takes a position only for a window made anew.
std::optional<QPoint> westonFrameCorner(const QWidget& window);

// The X border of the window manager's frame, in the X server's pixels, where the window manager
// does not say how wide its frame is (twm); 0 under any other.
int unannouncedFrameBorder(const QWidget& window);

}  // namespace dovavu::x11
