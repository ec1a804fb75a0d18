// SPDX-License-Identifier: GPL-3.0-or-later
// The letter keys under the keyboard layouts a player may have, set with setxkbmap on a real X
// server and pressed as a keyboard presses them: by key code, through XTEST. On a layout of
// another script the keys where V, C, X and P sit jump, swing, thrust and take the key; on a
// Latin one the letters do wherever they sit; Shift and Caps Lock silence them on either.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <cstdlib>

#include "level/hero_motion.h"
#include "tests/support/run_program.h"
#include "tests/ui/game_fixture.h"
#include "tests/x11/waits.h"

namespace dovavu::test {

class LayoutTest : public QObject {
    Q_OBJECT
  private slots:
    void lettersOnEachLayout_data();
    void lettersOnEachLayout();
};

namespace {

// xkb's key codes on a PC keyboard: the kernel's evdev codes plus 8.
constexpr int kShift = 50;
constexpr int kCapsLock = 66;
constexpr int kV = 55;
constexpr int kC = 54;
constexpr int kX = 53;
constexpr int kP = 33;
constexpr int kPeriod = 60;
constexpr int kGrave = 49;

// "ru" or "us dvorak": a layout and its variant.
void setLayout(const QString& layout) {
    QStringList args = layout.split(u' ');
    if (args.size() == 2) {
        args.insert(1, QStringLiteral("-variant"));
    }
    const ProgramRun setxkbmap =
        runProgram(QStringLiteral("setxkbmap"), args, {.timeoutMs = 20000});
    QVERIFY2(setxkbmap.exitCode == 0, setxkbmap.err.constData());
}

// The key events that reach a window: the text Qt made of each press, by key code.
class SeenKeys : public QObject {
  public:
    QHash<quint32, QString> pressed;
    QSet<quint32> released;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            pressed.insert(key->nativeScanCode(), key->text());
        } else if (event->type() == QEvent::KeyRelease) {
            released.insert(static_cast<QKeyEvent*>(event)->nativeScanCode());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Presses or lets go of the key with that code, as the keyboard would.
void fake(std::uint8_t type, int code) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11 != nullptr);
    xcb_test_fake_input(x11->connection(), type, static_cast<std::uint8_t>(code), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    xcb_flush(x11->connection());
}

// Whether the X server sends the keyboard to this window. Qt may take a window for active before
// the server has moved the keyboard to it: a key pressed then goes to the window that had it.
bool hasKeyboard(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(
        x11->connection(), xcb_get_input_focus(x11->connection()), nullptr);
    const bool result = focus != nullptr && focus->focus == window.winId();
    std::free(focus);
    return result;
}

void tap(int code) {
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
}

}  // namespace

void LayoutTest::lettersOnEachLayout_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("modifier");  // held down (Shift) or locked (Caps Lock) around the key
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("typed");   // the text Qt gives the press
    QTest::addColumn<QString>("letter");  // what the level takes it for; empty for nothing
    const QString ru = QStringLiteral("ru");
    QTest::newRow("ru V: м jumps") << ru << 0 << kV << QStringLiteral("м") << QStringLiteral("v");
    QTest::newRow("ru C: с swings") << ru << 0 << kC << QStringLiteral("с") << QStringLiteral("c");
    QTest::newRow("ru X: ч thrusts") << ru << 0 << kX << QStringLiteral("ч") << QStringLiteral("x");
    QTest::newRow("ru P: з takes the key")
        << ru << 0 << kP << QStringLiteral("з") << QStringLiteral("p");
    QTest::newRow("ru Shift V: М") << ru << kShift << kV << QStringLiteral("М") << QString();
    QTest::newRow("ru Caps Lock C: С") << ru << kCapsLock << kC << QStringLiteral("С") << QString();
    QTest::newRow("ru `: ё") << ru << 0 << kGrave << QStringLiteral("ё") << QString();
    QTest::newRow("Greek C: ψ swings")
        << QStringLiteral("gr") << 0 << kC << QStringLiteral("ψ") << QStringLiteral("c");
    QTest::newRow("Hebrew P: פ takes the key")
        << QStringLiteral("il") << 0 << kP << QStringLiteral("פ") << QStringLiteral("p");
    // Hebrew's Caps Lock types the Latin capitals.
    QTest::newRow("Hebrew Caps Lock V: V")
        << QStringLiteral("il") << kCapsLock << kV << QStringLiteral("V") << QString();
    // Scripts without capitals: Caps Lock types the same letter, and still silences it.
    const QString ara = QStringLiteral("ara");
    QTest::newRow("Arabic X: ء thrusts")
        << ara << 0 << kX << QStringLiteral("ء") << QStringLiteral("x");
    QTest::newRow("Arabic Caps Lock X: ء")
        << ara << kCapsLock << kX << QStringLiteral("ء") << QString();
    QTest::newRow("Arabic Caps Lock P: ح")
        << ara << kCapsLock << kP << QStringLiteral("ح") << QString();
    const QString th = QStringLiteral("th");
    QTest::newRow("Thai V: อ jumps") << th << 0 << kV << QStringLiteral("อ") << QStringLiteral("v");
    QTest::newRow("Thai Caps Lock V: อ")
        << th << kCapsLock << kV << QStringLiteral("อ") << QString();
    QTest::newRow("Thai Caps Lock C: แ")
        << th << kCapsLock << kC << QStringLiteral("แ") << QString();
    QTest::newRow("us V: v jumps")
        << QStringLiteral("us") << 0 << kV << QStringLiteral("v") << QStringLiteral("v");
    QTest::newRow("Dvorak V: k") << QStringLiteral("us dvorak") << 0 << kV << QStringLiteral("k")
                                 << QString();
    QTest::newRow("Dvorak .: v jumps") << QStringLiteral("us dvorak") << 0 << kPeriod
                                       << QStringLiteral("v") << QStringLiteral("v");
}

void LayoutTest::lettersOnEachLayout() {
    QFETCH(QString, layout);
    QFETCH(int, modifier);
    QFETCH(int, code);
    QFETCH(QString, typed);
    QFETCH(QString, letter);
    setLayout(layout);
    if (QTest::currentTestFailed()) {
        return;
    }
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(1); });
    LevelWindow* window = f.game.levelWindow(1);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window, kShownWithinMs));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
    QTRY_VERIFY(hasKeyboard(*window));
    // The hero lands on his platform first: only there can he jump.
    const LevelState& state = f.game.flow().levelState(1);
    for (int i = 0; i < 400 && state.airborne != 0; ++i) {
        f.advance(kTickMs);
    }
    QCOMPARE(state.airborne, 0);
    const Scene& scene = f.game.flow().level(1).scene();
    const Rect keyBefore = scene.key.box;

    SeenKeys seen;
    window->installEventFilter(&seen);
    if (modifier == kShift) {
        fake(XCB_KEY_PRESS, kShift);
        tap(code);
        fake(XCB_KEY_RELEASE, kShift);
    } else if (modifier == kCapsLock) {
        tap(kCapsLock);
        tap(code);
        tap(kCapsLock);  // unlocked again for the next case
    } else {
        tap(code);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(seen.released.contains(quint32(code)),
                              qPrintable(QStringLiteral("pressed %1 released %2 focus %3 active %4")
                                             .arg(seen.pressed.keys().size())
                                             .arg(seen.released.size())
                                             .arg(QApplication::focusWidget() == window)
                                             .arg(window->isActiveWindow())),
                              10000);
    window->removeEventFilter(&seen);
    // The layout is the one asked for, as Qt sees it.
    QCOMPARE(seen.pressed.value(quint32(code)), typed);

    // No frame tick has run since the key: each start shows as the key left it.
    QCOMPARE(state.airborne == 1 && state.verticalSpeed == kJumpSpeed, letter == u"v");
    QCOMPARE(state.swingActive == 1, letter == u"c");
    QCOMPARE(state.thrustActive == 1, letter == u"x");
    const bool keyTaken =
        scene.key.box.left == scene.image1.box.left && scene.key.box.top == scene.image1.box.top;
    QCOMPARE(keyTaken, letter == u"p");
    if (!keyTaken) {
        QCOMPARE(scene.key.box, keyBefore);
        return;
    }
    // The key wins the level at a frame tick soon after.
    for (int i = 0; i < 3 && f.game.flow().levelOpen(1); ++i) {
        f.advance(kTickMs);
    }
    QVERIFY(!f.game.flow().levelOpen(1));
    QVERIFY(f.game.levelWindow(2) != nullptr);
    QTRY_COMPARE(f.boxes.seen.size(), 1);
    QCOMPARE(f.boxes.seen.first().text,
             QStringLiteral("You have won this battle, but the war is not over!"));
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::LayoutTest)
#include "layout_test.moc"
