// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the X window system says of the game's windows that Qt does not act on: a window
// destroyed or unmapped by another program (Qt never learns that it is gone, and the game would
// run on with nothing on the screen), and a message box destroyed or unmapped by another program
// (the game would wait for an answer that cannot come).

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace dovavu {

class WindowWatch final : public QAbstractNativeEventFilter {
  public:
    struct Handlers {
        // The game's title and level windows.
        std::function<std::vector<QWidget*>()> windows;
        // The message box that is open, or null.
        std::function<QWidget*()> box;
        // One of the game's windows went away behind Qt's back.
        std::function<void()> gone;
        // The message box went away behind Qt's back (destroyed, or unmapped and not minimised):
        // that counts as its OK.
        std::function<void()> boxGone;
    };

    explicit WindowWatch(Handlers handlers);
    ~WindowWatch() override;

    // Watches the application's X connection; does nothing on another window system.
    static std::unique_ptr<WindowWatch> install(Handlers handlers);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    // What the watch has seen of one window since the game last showed or hid it.
    struct Seen {
        bool mapped = false;      // the X server mapped it since
        unsigned shownOrHid = 0;  // how many times the game showed or hid it
    };
    // Hears the game showing and hiding its windows itself.
    class ShowsAndHides final : public QObject {
      public:
        explicit ShowsAndHides(WindowWatch& watch) : watch_(watch) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

      private:
        WindowWatch& watch_;
    };

    void mapped(WId id, QWidget* widget);
    void unmapped(WId id, bool box);
    void check(WId id, unsigned shownOrHid, bool box);
    bool goneFromScreen(const QWidget* widget, WId window) const;
    QWidget* window(WId id) const;

    Handlers handlers_;
    std::map<WId, Seen> seen_;
    ShowsAndHides showsAndHides_{*this};
    // What the watch has yet to do runs in this one's name, and goes with the watch: nothing of
    // it runs once the game that owns it has gone.
    QObject pending_;
    std::uint32_t wmState_ = 0;  // the atom WM_STATE
};

}  // namespace dovavu
