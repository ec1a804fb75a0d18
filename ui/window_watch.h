// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the X window system says of the game's windows that Qt does not pass on: a close request
// to a window that a message box blocks (Qt drops it), and a window destroyed by another program
// (Qt never learns that it is gone, and the game would run on with nothing on the screen).

#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>

namespace dovavu {

class WindowWatch final : public QAbstractNativeEventFilter {
  public:
    // ours: whether a native window is one of the game's own (the title and level windows, not a
    // message box); gone: one of them was asked to close or was destroyed.
    WindowWatch(std::function<bool(WId)> ours, std::function<void()> gone);
    ~WindowWatch() override;

    // Watches the application's X connection; does nothing on another window system.
    static std::unique_ptr<WindowWatch> install(std::function<bool(WId)> ours,
                                                std::function<void()> gone);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::function<bool(WId)> ours_;
    std::function<void()> gone_;
    std::uint32_t protocols_ = 0;     // WM_PROTOCOLS
    std::uint32_t deleteWindow_ = 0;  // WM_DELETE_WINDOW
};

}  // namespace dovavu
