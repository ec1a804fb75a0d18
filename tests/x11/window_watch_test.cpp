// SPDX-License-Identifier: GPL-3.0-or-later
// The window watch on a real X server under a window manager: a window or a message box that
// another program unmaps or destroys goes (the box counts as answered); one the game hides
// itself, or one minimised, stays, and so does one the game hides and shows again while the
// window manager is slow to map it; and what the watch has yet to check goes with it.

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/x11/waits.h"
#include "ui/window_watch.h"

namespace dovavu::test {

class WindowWatchTest : public QObject {
    Q_OBJECT
  private slots:
    void pendingChecksGoWithTheWatch();
    void goneBehindQtsBack_data();
    void goneBehindQtsBack();
    void shownAgainWhileTheWindowManagerWaits_data();
    void shownAgainWhileTheWindowManagerWaits();
};

namespace {

// The watch waits 300 ms after an unmap to learn whether the window was minimised.
constexpr int kPastSettleMs = 800;

// A window and a box, each hidden once the watch says it went, as the game ends or answers.
struct Watched {
    QWidget window;
    QWidget box;
    int gone = 0;
    int boxGone = 0;
    std::unique_ptr<WindowWatch> watch = WindowWatch::install({
        .windows = [this] { return std::vector<QWidget*>{&window}; },
        .box = [this] { return &box; },
        .gone =
            [this] {
                ++gone;
                window.hide();
            },
        .boxGone =
            [this] {
                ++boxGone;
                box.hide();
            },
    });
};

// Another program on the same X server: what it does to a window, the game hears of only from
// the server.
class OtherProgram {
  public:
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }
    void unmap(WId window) { done(xcb_unmap_window_checked(connection_, id(window))); }
    void destroy(WId window) { done(xcb_destroy_window_checked(connection_, id(window))); }
    // Asks the window manager to keep the window as an icon, as a taskbar does.
    void minimise(WId window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id(window);
        message.type = atom("WM_CHANGE_STATE");
        message.data.data32[0] = 3;  // IconicState
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        done(xcb_send_event_checked(
            connection_, 0, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message)));
    }

  private:
    static xcb_window_t id(WId window) { return static_cast<xcb_window_t>(window); }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }
    // Waits until the server has carried the request out.
    void done(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        QVERIFY2(error == nullptr, "the X server refused the other program's request");
    }
    xcb_connection_t* connection_;
};

// The window manager held still, as one on a loaded machine is slow to map a window: the one
// with_x11.sh started beside this test, named by DOVAVU_WM. It goes on once this goes.
class HeldWindowManager {
  public:
    HeldWindowManager() {
        const QByteArray name = qgetenv("DOVAVU_WM");
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // "pid (name) state ppid ..."
            const QByteArray line = stat.readAll();
            const qsizetype open = line.indexOf('(');
            const qsizetype close = line.lastIndexOf(')');
            if (open < 0 || close < open) {
                continue;
            }
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 &&
                rest[1].toLong() == getppid()) {
                pid_ = entry.toInt();
                break;
            }
        }
        if (pid_ > 0 && kill(pid_, SIGSTOP) != 0) {
            pid_ = 0;
        }
    }
    ~HeldWindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
        }
    }
    HeldWindowManager(const HeldWindowManager&) = delete;
    HeldWindowManager& operator=(const HeldWindowManager&) = delete;

    bool held() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

}  // namespace

// An unmap is checked a while after it is heard: a watch that goes meanwhile takes the check with
// it, rather than leave it to run on a watch and a game that are no more.
void WindowWatchTest::pendingChecksGoWithTheWatch() {
    auto watched = std::make_unique<Watched>();
    QVERIFY(watched->watch != nullptr);
    watched->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&watched->window, kShownWithinMs));
    watched->box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&watched->box, kShownWithinMs));
    for (QWidget* widget : {&watched->window, &watched->box}) {
        xcb_unmap_notify_event_t unmapped{};
        unmapped.response_type = XCB_UNMAP_NOTIFY;
        unmapped.event = unmapped.window = static_cast<xcb_window_t>(widget->winId());
        QVERIFY(!watched->watch->nativeEventFilter("xcb_generic_event_t", &unmapped, nullptr));
    }
    watched->watch.reset();
    QTest::qWait(kPastSettleMs);
    QCOMPARE(watched->gone, 0);
    QCOMPARE(watched->boxGone, 0);
}

void WindowWatchTest::goneBehindQtsBack_data() {
    QTest::addColumn<bool>("box");  // the message box, or else a window of the game
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("gone");  // whether the watch says it went
    for (const bool box : {false, true}) {
        const char* what = box ? "box" : "window";
        QTest::addRow("%s unmapped by another program", what) << box << "unmap" << true;
        QTest::addRow("%s destroyed by another program", what) << box << "destroy" << true;
        QTest::addRow("%s hidden by the game", what) << box << "hide" << false;
        QTest::addRow("%s minimised", what) << box << "minimise" << false;
    }
}

void WindowWatchTest::goneBehindQtsBack() {
    QFETCH(bool, box);
    QFETCH(QString, how);
    QFETCH(bool, gone);
    Watched watched;
    QVERIFY(watched.watch != nullptr);
    OtherProgram other;
    QVERIFY(other.connected());
    for (QWidget* widget : {&watched.window, &watched.box}) {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget, kShownWithinMs));
    }
    QWidget& target = box ? watched.box : watched.window;
    if (how == u"unmap") {
        other.unmap(target.winId());
    } else if (how == u"destroy") {
        other.destroy(target.winId());
    } else if (how == u"hide") {
        target.hide();
    } else {
        other.minimise(target.winId());
        QTRY_VERIFY(target.isMinimized());
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const int& heard = box ? watched.boxGone : watched.gone;
    const int& other_heard = box ? watched.gone : watched.boxGone;
    if (gone) {
        QTRY_COMPARE(heard, 1);
    }
    QTest::qWait(kPastSettleMs);
    QCOMPARE(heard, gone ? 1 : 0);
    QCOMPARE(other_heard, 0);
}

void WindowWatchTest::shownAgainWhileTheWindowManagerWaits_data() {
    QTest::addColumn<bool>("unmapHeard");  // the unmap of the hiding heard before the showing
    QTest::newRow("shown after the unmap is heard") << true;
    QTest::newRow("shown before the unmap is heard") << false;
}

// A defeat soon after a level starts shows the title window again within moments of hiding it;
// the window manager, slow on a loaded machine, maps it only later. Meanwhile the window is shown
// and not on the screen, as one another program unmapped: it must not count as gone.
void WindowWatchTest::shownAgainWhileTheWindowManagerWaits() {
    QFETCH(bool, unmapHeard);
    Watched watched;
    QVERIFY(watched.watch != nullptr);
    watched.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&watched.window, kShownWithinMs));
    {
        HeldWindowManager manager;
        QVERIFY2(manager.held(), "no window manager named by DOVAVU_WM beside the test");
        watched.window.hide();
        if (unmapHeard) {
            QTest::qWait(50);
        }
        watched.window.show();
        QTest::qWait(kPastSettleMs);
        QCOMPARE(watched.gone, 0);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&watched.window, kShownWithinMs));
    // And once mapped, an unmap by another program still ends it.
    OtherProgram other;
    QVERIFY(other.connected());
    other.unmap(watched.window.winId());
    QTRY_COMPARE(watched.gone, 1);
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::WindowWatchTest)
#include "window_watch_test.moc"
