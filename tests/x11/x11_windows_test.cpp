// SPDX-License-Identifier: GPL-3.0-or-later
// The game's windows on a real X server under a window manager, where the frame, the maximised
// size and the screen's size are the window manager's: the title window stays where the player
// left it and fits a small or high-density screen with its buttons where the pointer finds them,
// and a maximised level shows the hero on his platform and its whole scene on every screen: on
// the X server's own pixels, which Qt rounds to logical ones at a fractional scale.

#include <xcb/xcb.h>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "content/units.h"
#include "tests/support/run_program.h"
#include "tests/ui/game_fixture.h"
#include "tests/x11/waits.h"

namespace dovavu::test {

class X11WindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void titleStaysPutAfterDefeats();
    void titleFitsTheScreen();
    void levelFitsTheScreen();
};

namespace {

void pressOnFocus(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key);
}

// The window manager moves and sizes a window a little after it is shown: waits until its frame
// has stood still for a while.
QRect settledFrame(QWidget& window) {
    QRect frame = window.frameGeometry();
    for (int still = 0, i = 0; still < 6 && i < 200; ++i) {
        QTest::qWait(25);
        const QRect now = window.frameGeometry();
        still = now == frame ? still + 1 : 0;
        frame = now;
    }
    return frame;
}

// Where the window system has the window's client area, in its own pixels: not where Qt thinks
// it is, which a window manager may leave Qt guessing.
QRect shownAt(const QWidget& window) {
    const ProgramRun xwininfo =
        runProgram(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(window.winId())}, {.timeoutMs = 20000});
    const QString out = QString::fromLocal8Bit(xwininfo.out);
    const auto value = [&out](const char* name) {
        const QRegularExpression line(QStringLiteral("%1: *(-?[0-9]+)").arg(QLatin1String(name)));
        return line.match(out).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
}

QRect settledShownAt(const QWidget& window) {
    QRect shown = shownAt(window);
    for (int still = 0, i = 0; still < 4 && i < 100; ++i) {
        QTest::qWait(50);
        const QRect now = shownAt(window);
        still = now == shown ? still + 1 : 0;
        shown = now;
    }
    return shown;
}

// xdotool on the display where the pointer is (under a Wayland compositor not the X server the
// game draws on).
void movePointer(const QStringList& args) {
    RunOptions options{.timeoutMs = 30000};
    options.env.insert(
        QStringLiteral("DISPLAY"),
        qEnvironmentVariable("DOVAVU_POINTER_DISPLAY", qEnvironmentVariable("DISPLAY")));
    const ProgramRun xdotool = runProgram(QStringLiteral("xdotool"), args, options);
    QVERIFY2(xdotool.exitCode == 0, xdotool.err.constData());
}

// The real pointer drags the window by its title bar, as the player moves it.
void dragBy(const QWidget& window, QPoint by) {
    const QRect client = shownAt(window);
    QStringList args{QStringLiteral("mousemove"),
                     QString::number(client.x() + 100),
                     QString::number(client.y() - 12),
                     QStringLiteral("sleep"),
                     QStringLiteral("0.2"),
                     QStringLiteral("mousedown"),
                     QStringLiteral("1")};
    for (int step = 0; step < 10; ++step) {
        args << QStringLiteral("sleep") << QStringLiteral("0.03")
             << QStringLiteral("mousemove_relative") << QStringLiteral("--")
             << QString::number(by.x() / 10) << QString::number(by.y() / 10);
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup")
         << QStringLiteral("1");
    movePointer(args);
}

// The real pointer comes to rest over the window's client area, from outside it. Where the focus
// follows the pointer (twm), that is how the player gives it the keyboard.
void pointInto(const QWidget& window) {
    const QPoint centre = settledShownAt(window).center();
    movePointer({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0"),
                 QStringLiteral("sleep"), QStringLiteral("0.05"), QStringLiteral("mousemove"),
                 QString::number(centre.x()), QString::number(centre.y())});
}

// Whether the window becomes active with the pointer over it, brought there again while it is
// not: a window manager whose focus follows the pointer may miss the first crossing while it
// still frames the window.
bool activeUnderPointer(QWidget& window) {
    for (int i = 0; i < 5; ++i) {
        pointInto(window);
        if (QTest::qWaitForWindowActive(&window, 2000)) {
            return true;
        }
    }
    return false;
}

// Wins levels 1 to 3 with "p", then lets the unsteered hero of level 4 fall out of its window.
void loseInLevel4(GameFixture& f) {
    for (int n = 1; n <= 3; ++n) {
        LevelWindow* window = f.game.levelWindow(n);
        QVERIFY(window != nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
        QTest::keyClick(window, 'p');
        // The key is taken at the level's next frame tick, which may be a tick away or two: an
        // input after a tick's timers counts from the millisecond after them.
        for (int i = 0; i < 3 && f.game.flow().levelOpen(n); ++i) {
            f.advance(kTickMs);
        }
    }
    QVERIFY(f.game.levelWindow(4) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(f.game.levelWindow(4), kShownWithinMs));
    settledFrame(*f.game.levelWindow(4));
    for (int i = 0; i < 3000 && f.game.flow().levelOpen(4); ++i) {
        f.advance(kTickMs);
    }
    QVERIFY(!f.game.flow().levelOpen(4));
    QCOMPARE(f.boxes.seen.last().text, QStringLiteral("You died against the blibz!"));
}

// A click of the real pointer in the middle of the button, as the player's mouse gives it: through
// the X server and the window manager, at the screen's own pixels.
void clickWithPointer(QPushButton& button) {
    const QPoint centre = button.mapToGlobal(button.rect().center());
    const qreal ratio = button.devicePixelRatioF();
    const QStringList args{QStringLiteral("mousemove"), QString::number(qRound(centre.x() * ratio)),
                           QString::number(qRound(centre.y() * ratio)), QStringLiteral("click"),
                           QStringLiteral("1")};
    const ProgramRun xdotool = runProgram(QStringLiteral("xdotool"), args, {.timeoutMs = 20000});
    QVERIFY2(xdotool.exitCode == 0, xdotool.err.constData());
}

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* xConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The outside of the window manager's frame around the window, its X border included, as the X
// server has it: in its own pixels, whatever Qt makes of them at a fractional scale.
QRect outerFrame(const QWidget& window) {
    xcb_connection_t* c = xConnection();
    auto frame = static_cast<xcb_window_t>(window.winId());
    for (;;) {
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr), &std::free);
        if (!tree) {
            return {};
        }
        if (tree->parent == tree->root) {
            break;
        }
        frame = tree->parent;
    }
    XReply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr), &std::free);
    if (!g) {
        return {};
    }
    return {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
}

// Where the window manager has room for windows, in the X server's pixels: the work area it
// announces, or the whole screen.
QRect workArea() {
    xcb_connection_t* c = xConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_WORKAREA";
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr),
        &std::free);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        XReply<xcb_get_property_reply_t> area(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
            &std::free);
        if (area && xcb_get_property_value_length(area.get()) == 16) {
            const auto* v = static_cast<const quint32*>(xcb_get_property_value(area.get()));
            return QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                         static_cast<int>(v[3]));
        }
    }
    XReply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr), &std::free);
    return g ? QRect(0, 0, g->width, g->height) : QRect();
}

// The whole frame, title bar and borders included, where the screen has room for windows: as Qt
// sees it and, pixel for pixel, as the X server has it.
void checkFrameInside(QWidget& window, const char* when) {
    const QRect frame = settledFrame(window);
    const QRect room = window.screen()->availableGeometry();
    const QRect outer = outerFrame(window);
    const QRect area = workArea();
    qInfo(
        "%s: frame %d,%d %dx%d in %d,%d %dx%d, drawn at %.3f; on the X server %d,%d %dx%d in "
        "%d,%d %dx%d",
        when, frame.x(), frame.y(), frame.width(), frame.height(), room.x(), room.y(), room.width(),
        room.height(), static_cast<TitleWindow&>(window).scale(), outer.x(), outer.y(),
        outer.width(), outer.height(), area.x(), area.y(), area.width(), area.height());
    QVERIFY(room.contains(frame));
    QVERIFY(area.contains(outer));
}

}  // namespace

void X11WindowsTest::titleStaysPutAfterDefeats() {
    GameFixture f;
    QWidget& title = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&title, kShownWithinMs));
    QVERIFY(activeUnderPointer(title));
    // Widened and dragged by the player, away from where the window manager put it.
    f.game.titleWindow().button(TitleButton::Command3)->click();
    const QRect placed = settledShownAt(title);
    // The screen in the window system's pixels too.
    const QRect screen(QPoint(0, 0), title.screen()->geometry().size() * title.devicePixelRatioF());
    const QPoint by(placed.center().x() < screen.center().x() ? 100 : -100,
                    placed.center().y() < screen.center().y() ? 80 : -80);
    dragBy(title, by);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QRect before = settledShownAt(title);
    qInfo("title client area placed at %d,%d %dx%d, dragged to %d,%d", placed.x(), placed.y(),
          placed.width(), placed.height(), before.x(), before.y());
    // Most of the way at least: a window manager may start moving it at the drag's second step,
    // or stop it at a panel.
    const QPoint moved = before.topLeft() - placed.topLeft();
    QVERIFY(moved.x() * by.x() > 0 && moved.y() * by.y() > 0);
    QVERIFY(moved.manhattanLength() >= by.manhattanLength() / 2);
    // Weston counts its frame's shadow in the frame Qt sees: only the window system's own
    // positions say where the window is.
    const bool frameKnown = qEnvironmentVariable("DOVAVU_WM") != QStringLiteral("weston");
    const QRect frame = settledFrame(title);
    if (frameKnown) {
        QCOMPARE(frame.width(), 890);
    }
    pressOnFocus(Qt::Key_Return);
    for (int defeat = 1; defeat <= 3; ++defeat) {
        pressOnFocus(Qt::Key_Return);  // "KILL BLIBS"
        QVERIFY(!title.isVisible());
        loseInLevel4(f);
        QVERIFY(QTest::qWaitForWindowExposed(&title, kShownWithinMs));
        QVERIFY(activeUnderPointer(title));
        const QRect after = settledShownAt(title);
        qInfo("title client area after defeat %d: %d,%d %dx%d", defeat, after.x(), after.y(),
              after.width(), after.height());
        QCOMPARE(after, before);
        if (frameKnown) {
            QCOMPARE(settledFrame(title), frame);
        }
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(f.game.titleWindow().button(TitleButton::Command2)));
    }
    QCOMPARE(f.quitStatus, std::nullopt);
}

// On a screen too small for it (a small one, or a high-density one with few logical pixels) the
// window is drawn smaller: its frame stays inside the screen, narrow and widened, and every
// button works under the real pointer.
void X11WindowsTest::titleFitsTheScreen() {
    GameFixture f;
    TitleWindow& title = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&title, kShownWithinMs));
    checkFrameInside(title, "narrow");
    if (QTest::currentTestFailed()) {
        return;
    }

    // Widened, the controls picture right of the story comes into view.
    const QWidget* controls = title.findChild<QWidget*>(QStringLiteral("Image2"));
    QVERIFY(controls != nullptr);
    QVERIFY(title.width() <= controls->x());
    clickWithPointer(*title.button(TitleButton::Command3));  // "Controls------------>>>"
    QTRY_VERIFY(title.width() > controls->geometry().right());
    checkFrameInside(title, "widened");
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(title.scale() < 1);  // neither screen has room for the widened window as designed

    clickWithPointer(*title.button(TitleButton::Command1));  // "NEXT >> "
    QTRY_VERIFY(title.button(TitleButton::Command2)->isVisible());
    clickWithPointer(*title.button(TitleButton::Command2));  // "KILL BLIBS"
    QTRY_VERIFY(f.game.levelWindow(1) != nullptr);
    QVERIFY(!title.isVisible());
    QCOMPARE(f.quitStatus, std::nullopt);
}

void X11WindowsTest::levelFitsTheScreen() {
    GameFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow(), kShownWithinMs));
    pressOnFocus(Qt::Key_Return);
    pressOnFocus(Qt::Key_Return);
    LevelWindow* window = f.game.levelWindow(1);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window, kShownWithinMs));
    QTRY_VERIFY(window->isMaximized());
    settledFrame(*window);
    // The hero falls onto his platform.
    for (int i = 0; i < 400; ++i) {
        f.advance(kTickMs);
    }
    const Scene& scene = f.game.flow().level(1).scene();
    QCOMPARE(f.game.flow().levelState(1).airborne, 0);
    QCOMPARE(f.boxes.seen.size(), 0);

    // The client area where the X server has it, in its own pixels: at a fractional scale Qt's
    // logical pixels are rounded from them.
    const QRect client = settledShownAt(*window);
    const QRect area = workArea();
    const double ratio = window->devicePixelRatioF();
    const double scale = window->sceneScale();
    const bool fits = client.width() >= 1012 * ratio && client.height() >= 704 * ratio;
    QCOMPARE(scale == 1.0, fits);
    qInfo("work area %dx%d, client area %d,%d %dx%d (%dx%d logical), scene scale %.4f",
          area.width(), area.height(), client.x(), client.y(), client.width(), client.height(),
          window->width(), window->height(), scale);
    QVERIFY(area.contains(client));

    // The objects as drawn on the screen: their scene boxes times the scale, in the client area.
    const QImage shown = window->screen()->grabWindow(0).toImage();
    const auto onScreen = [&](const Rect& r) {
        const double by = scale * ratio / kTwipsPerPixel;
        return QRectF(client.x() + r.left * by, client.y() + r.top * by, r.width * by,
                      r.height * by)
            .normalized();
    };
    const QRectF hero = onScreen(scene.image1.box);
    const QRectF key = onScreen(scene.key.box);
    const QRectF platform = onScreen(scene.platform(Platform::Shape2));
    qInfo("hero %.1f,%.1f-%.1f,%.1f platform %.1f,%.1f-%.1f,%.1f key %.1f,%.1f-%.1f,%.1f",
          hero.left(), hero.top(), hero.right(), hero.bottom(), platform.left(), platform.top(),
          platform.right(), platform.bottom(), key.left(), key.top(), key.right(), key.bottom());
    const QRectF visible(client);
    QVERIFY(visible.contains(hero));
    QVERIFY(visible.contains(key));
    // The platform he stands on: its top, where he stands, and its whole width.
    QVERIFY(visible.contains(QRectF(platform.topLeft(), QSizeF(platform.width(), 1))));
    // And the screen shows it there: black under the hero's feet.
    const QPoint underFeet(qRound(hero.center().x()), qRound(platform.top() + 2 * ratio));
    QCOMPARE(QColor(shown.pixel(underFeet)), QColor(Qt::black));

    // Every object of the scene that the designed window shows lies inside the client area,
    // device pixel for device pixel: nothing cut at an edge.
    const Rect designed{0, 0, 1012 * kTwipsPerPixel, 704 * kTwipsPerPixel};
    const QRectF shownScene = onScreen(designed);
    std::vector<Rect> boxes(scene.platforms.begin(), scene.platforms.end());
    for (const Image& image : scene.blib) {
        boxes.push_back(image.box);
    }
    boxes.push_back(scene.key.box);
    boxes.push_back(scene.image1.box);
    QRectF reach;
    for (const Rect& r : boxes) {
        reach |= onScreen(r).intersected(shownScene);
    }
    qInfo("the scene's objects reach %.2f,%.2f-%.2f,%.2f", reach.left(), reach.top(), reach.right(),
          reach.bottom());
    // (Beyond the rounding of the arithmetic that places them.)
    QVERIFY(visible.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(reach));

    // The fall limit is the bottom of what is seen, in the scene's units.
    const FrameGeometry frame = window->frameInSceneUnits();
    QCOMPARE(frame.outerHeight, twipsFromPixels(window->frameGeometry().height()) / scale);
    QCOMPARE(frame.outerTop, twipsFromPixels(window->frameGeometry().top()) / scale);
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::X11WindowsTest)
#include "x11_windows_test.moc"
