// SPDX-License-Identifier: GPL-3.0-or-later
// Game controllers in the real game, offscreen, through SDL's virtual controllers plugged in from
// the test: each control on a level, on the title window and in a message box, the stick's
// hysteresis, a direction held by several sources, a controller unplugged while walking, input
// while another window is active, a game without any controller, and a play recorded with a
// controller replayed by the simulator.

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <QTest>
#include <memory>

#include "tests/support/run_program.h"
#include "tests/ui/game_fixture.h"
#include "tests/ui/recorded_files.h"
#include "tests/ui/virtual_pad.h"
#include "ui/gamepad.h"

namespace dovavu::test {
namespace {

// A game on a clock the test moves, recording and tracing into a folder of its own.
struct PadGame : RecordedFiles {
    explicit PadGame(bool answerBoxes = true)
        : boxes(answerBoxes ? std::make_unique<BoxAnswerer>() : nullptr),
          game(GameOptions{
              .clock = [this] { return now; },
              .quit = [this](int status) { quit = status; },
              .pictureFolders = {QStringLiteral(DOVAVU_ASSETS_DIR)},
              .recorder = &recorder,
              .trace = &trace,
          }) {
        recorder.header("test", "today");
        game.start();
    }
    PadGame(const PadGame&) = delete;
    PadGame& operator=(const PadGame&) = delete;

    // SDL starts once the title window has been painted.
    bool padsStarted() {
        return QTest::qWaitFor([this] { return game.gamepads() != nullptr; }, 5000);
    }
    void poll() { game.gamepads()->poll(); }
    void tick() {
        now += kTickMs;
        game.tick();
        poll();
    }
    // Level n opened directly, its window active.
    bool openLevel(int n) {
        game.enter([&] { game.flow().startAtLevel(n); });
        QWidget* window = game.levelWindow(n);
        return window != nullptr && QTest::qWaitForWindowActive(window);
    }
    // The recording's input lines without their milliseconds; frame lines and comments left out.
    QList<QByteArray> inputs() const {
        QList<QByteArray> lines;
        for (const QByteArray& line : readAll(recordPath).split('\n')) {
            if (line.isEmpty() || line.startsWith('#') || line.contains(" frame ")) {
                continue;
            }
            lines.push_back(line.mid(line.indexOf(' ') + 1));
        }
        return lines;
    }
    // What the recording gained since the last call.
    QList<QByteArray> newInputs() {
        QList<QByteArray> all = inputs();
        QList<QByteArray> fresh = all.mid(seen);
        seen = all.size();
        return fresh;
    }

    std::unique_ptr<BoxAnswerer> boxes;
    std::int64_t now = 1000;
    std::optional<int> quit;
    qsizetype seen = 0;
    Game game;
};

std::optional<SDL_GameControllerButton> buttonNamed(const QString& name) {
    static const std::pair<const char*, SDL_GameControllerButton> kButtons[] = {
        {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {"a", SDL_CONTROLLER_BUTTON_A},
        {"b", SDL_CONTROLLER_BUTTON_B},
        {"x", SDL_CONTROLLER_BUTTON_X},
        {"back", SDL_CONTROLLER_BUTTON_BACK},
        {"start", SDL_CONTROLLER_BUTTON_START},
    };
    for (const auto& [text, button] : kButtons) {
        if (name == QLatin1String(text)) {
            return button;
        }
    }
    return std::nullopt;
}

// Plays steps on the pad, each read by the game at once: "right+" presses the d-pad's right,
// "right-" lets it go, "lx=0.6" and "ly=-1" push the left stick, "tick" moves the clock on a
// tick with whatever is held.
void play(PadGame& f, VirtualPad& pad, const QString& steps) {
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("tick")) {
            f.tick();
            continue;
        }
        if (step.startsWith(QLatin1String("lx=")) || step.startsWith(QLatin1String("ly="))) {
            pad.axis(step[1] == u'x' ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                     step.mid(3).toDouble());
        } else {
            const auto button = buttonNamed(step.chopped(1));
            QVERIFY2(button.has_value(), qPrintable(step));
            pad.button(*button, step.endsWith(u'+'));
        }
        f.poll();
    }
}

// The keyboard's keys on the window that has the focus: "Return", "Tab", "Backtab".
void type(const QString& keys) {
    for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts)) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        if (key == QLatin1String("Return")) {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (key == QLatin1String("Tab")) {
            QTest::keyClick(focus, Qt::Key_Tab);
        } else {
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        }
    }
}

QList<QByteArray> lines(const QString& joined) {
    QList<QByteArray> out;
    for (const QString& line : joined.split(u',', Qt::SkipEmptyParts)) {
        out.push_back(line.trimmed().toUtf8());
    }
    return out;
}

}  // namespace

class GamepadTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void controlsOnALevel_data();
    void controlsOnALevel();
    void controlsOnTheTitleAsItsKeys_data();
    void controlsOnTheTitleAsItsKeys();
    void aMessageBoxIsAnswered_data();
    void aMessageBoxIsAnswered();
    void aDirectionHeldBySeveralSources();
    void unpluggedWhileWalking();
    void inputWhileAnotherWindowIsActive();
    void noControllerAtAll();
    void aRecordingWithAControllerReplays();
    void listsTheControllers();
};

void GamepadTest::initTestCase() {
    onlyVirtualPads();
}

void GamepadTest::controlsOnALevel_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");  // the recording's input lines, comma separated
    QTest::newRow("d-pad right") << "right+ tick right-"
                                 << "down 39, up 39";
    QTest::newRow("d-pad left") << "left+ tick left-"
                                << "down 37, up 37";
    QTest::newRow("stick right") << "lx=1 tick lx=0"
                                 << "down 39, up 39";
    QTest::newRow("stick left") << "lx=-0.8 tick lx=0"
                                << "down 37, up 37";
    QTest::newRow("stick from side to side") << "lx=1 lx=-1 lx=0"
                                             << "down 39, up 39, down 37, up 37";
    // Past half way to hold, back within 40 % to let go: no chatter round half way.
    QTest::newRow("stick near half way")
        << "lx=0.45 lx=0.55 lx=0.45 lx=0.52 lx=0.41 lx=0.39 lx=0.49"
        << "down 39, up 39";
    QTest::newRow("stick's dead zone") << "lx=0.3 ly=-0.3 lx=-0.45 lx=0"
                                       << "";
    QTest::newRow("A jumps once however long held") << "a+ tick tick tick a-"
                                                    << "press v";
    QTest::newRow("A twice") << "a+ a- a+ a-"
                             << "press v, press v";
    QTest::newRow("X swings") << "x+ x-"
                              << "press c";
    QTest::newRow("B thrusts") << "b+ b-"
                               << "press x";
    QTest::newRow("Back takes the key") << "back+ back-"
                                        << "press p";
    QTest::newRow("up, down and Start do nothing")
        << "up+ up- down+ down- ly=-1 ly=1 ly=0 start+ start-"
        << "";
}

// Each control as the key line the level gets, and the level's own reaction to it.
void GamepadTest::controlsOnALevel() {
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    PadGame f;
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    QVERIFY(pad.plugged());
    f.poll();
    QCOMPARE(f.game.gamepads()->open(), 1);
    QVERIFY(f.openLevel(1));
    const LevelState& state = f.game.flow().levelState(1);
    f.newInputs();
    play(f, pad, steps);
    QCOMPARE(f.newInputs(), lines(expected));
    // The level heard them: the arrows it last got and the sword's moves.
    QCOMPARE(state.rightHeld, 0);
    QCOMPARE(state.leftHeld, 0);
    if (expected.contains(QLatin1String("press c"))) {
        QCOMPARE(state.swingActive, 1);
    }
    if (expected.contains(QLatin1String("press x"))) {
        QCOMPARE(state.thrustActive, 1);
    }
}

void GamepadTest::controlsOnTheTitleAsItsKeys_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("keys");  // what the keyboard does to the same effect
    QTest::newRow("A presses the focused button") << "a+ a-"
                                                  << "Return";
    QTest::newRow("Start too") << "start+ start-"
                               << "Return";
    QTest::newRow("A twice starts play") << "a+ a- a+ a-"
                                         << "Return Return";
    QTest::newRow("d-pad down: the next button") << "a+ a- down+ down- a+ a-"
                                                 << "Return Tab Return";
    QTest::newRow("d-pad up: the previous one") << "a+ a- down+ down- up+ up- start+ start-"
                                                << "Return Tab Backtab Return";
    QTest::newRow("stick down") << "a+ a- ly=1 ly=0 a+ a-"
                                << "Return Tab Return";
    QTest::newRow("stick up") << "a+ a- ly=-0.9 ly=0 a+ a-"
                              << "Return Backtab Return";
    QTest::newRow("held A presses once") << "a+ tick tick a-"
                                         << "Return";
    QTest::newRow("the others do nothing")
        << "x+ x- b+ b- back+ back- left+ left- right+ right- lx=1 lx=0"
        << "";
}

// On the title window a controller does what Tab, Shift+Tab and Enter do: the same clicks reach
// the game, in the same order.
void GamepadTest::controlsOnTheTitleAsItsKeys() {
    QFETCH(QString, steps);
    QFETCH(QString, keys);
    QList<QByteArray> byKeys;
    {
        PadGame f;
        QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
        type(keys);
        byKeys = f.inputs();
    }
    PadGame f;
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    f.poll();
    play(f, pad, steps);
    QCOMPARE(f.inputs(), byKeys);
    QCOMPARE(byKeys.isEmpty(), keys.isEmpty());
}

void GamepadTest::aMessageBoxIsAnswered_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("A") << "a";
    QTest::newRow("Start") << "start";
}

// The victory box is answered by the controller: its OK, and the next level opens.
void GamepadTest::aMessageBoxIsAnswered() {
    QFETCH(QString, button);
    PadGame f(false);
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    f.poll();
    QVERIFY(f.openLevel(1));
    bool pressed = false;
    bool forced = false;
    QString seen;
    // Runs inside the box's own event loop, where the game reads the controller on its timer.
    QTimer whileOpen;
    QElapsedTimer since;
    since.start();
    connect(&whileOpen, &QTimer::timeout, [&] {
        QMessageBox* box = openMessageBox();
        if (box != nullptr && !pressed && QApplication::activeWindow() == box) {
            seen = box->text();
            pad.button(*buttonNamed(button), true);
            pressed = true;
        } else if (box != nullptr && since.elapsed() > 10000) {
            forced = true;  // the controller did not answer it
            box->button(QMessageBox::Ok)->click();
        }
    });
    whileOpen.start(5);
    play(f, pad, QStringLiteral("back+ back- tick"));  // the key is taken at the next tick
    whileOpen.stop();
    QVERIFY(!forced);
    QVERIFY(pressed);
    QCOMPARE(seen, QStringLiteral("You have won this battle, but the war is not over!"));
    QVERIFY(f.game.levelWindow(2) != nullptr);
    QVERIFY(openMessageBox() == nullptr);
    QCOMPARE(f.inputs().last(), QByteArray("press p"));  // the OK is no line of the recording
}

// The level gets one down when the first source takes a direction and one up when the last lets
// go: two controllers, a d-pad and a stick, the keyboard.
void GamepadTest::aDirectionHeldBySeveralSources() {
    PadGame f;
    QVERIFY(f.padsStarted());
    VirtualPad one;
    VirtualPad two;
    f.poll();
    QCOMPARE(f.game.gamepads()->open(), 2);
    QVERIFY(f.openLevel(1));
    LevelWindow* window = f.game.levelWindow(1);
    const LevelState& state = f.game.flow().levelState(1);
    f.newInputs();

    play(f, one, QStringLiteral("right+"));
    play(f, two, QStringLiteral("right+"));
    play(f, one, QStringLiteral("lx=1 right-"));
    QCOMPARE(f.newInputs(), lines(QStringLiteral("down 39")));
    play(f, two, QStringLiteral("right-"));
    QCOMPARE(state.rightHeld, 1);
    play(f, one, QStringLiteral("lx=0"));
    QCOMPARE(f.newInputs(), lines(QStringLiteral("up 39")));
    QCOMPARE(state.rightHeld, 0);

    // The keyboard with a controller: its presses while the controller holds the arrow, its
    // own auto-repeat among them, say nothing more; the last to let go does.
    play(f, two, QStringLiteral("left+"));
    QTest::keyPress(window, Qt::Key_Left);
    QTest::keyPress(window, Qt::Key_Left, Qt::NoModifier, -1);
    QTest::keyRelease(window, Qt::Key_Left);
    QCOMPARE(f.newInputs(), lines(QStringLiteral("down 37")));
    QTest::keyPress(window, Qt::Key_Left);
    play(f, two, QStringLiteral("left-"));
    QCOMPARE(f.newInputs(), QList<QByteArray>());
    QCOMPARE(state.leftHeld, 1);
    QTest::keyRelease(window, Qt::Key_Left);
    QCOMPARE(f.newInputs(), lines(QStringLiteral("up 37")));
    QCOMPARE(state.leftHeld, 0);
}

// A controller unplugged while it holds a direction lets it go; another one plugged in
// meanwhile plays on.
void GamepadTest::unpluggedWhileWalking() {
    PadGame f;
    QVERIFY(f.padsStarted());
    QVERIFY(f.openLevel(1));
    const LevelState& state = f.game.flow().levelState(1);
    auto pad = std::make_unique<VirtualPad>();
    f.poll();
    play(f, *pad, QStringLiteral("right+ tick tick"));
    QCOMPARE(state.rightHeld, 1);
    pad.reset();
    f.poll();
    QCOMPARE(f.game.gamepads()->open(), 0);
    QCOMPARE(state.rightHeld, 0);
    VirtualPad again;
    f.poll();
    play(f, again, QStringLiteral("left+ left-"));
    QCOMPARE(f.inputs(), lines(QStringLiteral("down 39, up 39, down 37, up 37")));
}

// While another window is active the controller's input is not seen, as a key's: a direction
// let go there stays held for the level, whose rules keep an arrow held until its release is
// seen; pressed again on the level, it walks on and lets go as usual.
void GamepadTest::inputWhileAnotherWindowIsActive() {
    PadGame f;
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    f.poll();
    QVERIFY(f.openLevel(1));
    LevelWindow* window = f.game.levelWindow(1);
    const LevelState& state = f.game.flow().levelState(1);
    f.newInputs();
    play(f, pad, QStringLiteral("right+"));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(Gamepads::target(), PadTarget::None);
    play(f, pad, QStringLiteral("right- a+ a- x+ x- left+ left- lx=1 lx=0"));
    QCOMPARE(f.newInputs(), lines(QStringLiteral("down 39")));
    QCOMPARE(state.rightHeld, 1);
    other.hide();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    play(f, pad, QStringLiteral("right+ right-"));
    // The keyboard plays on as ever.
    QTest::keyPress(window, Qt::Key_Left);
    QTest::keyRelease(window, Qt::Key_Left);
    QCOMPARE(f.newInputs(), lines(QStringLiteral("down 39, up 39, down 37, up 37")));
    QCOMPARE(state.rightHeld, 0);
}

// No controller: the game starts, SDL looks for one now and then, and the keyboard plays as
// ever, the auto-repeat of a held arrow reaching the level each time.
void GamepadTest::noControllerAtAll() {
    PadGame f;
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
    QVERIFY(f.padsStarted());
    f.poll();
    QCOMPARE(f.game.gamepads()->open(), 0);
    type(QStringLiteral("Return Return"));
    LevelWindow* window = f.game.levelWindow(1);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyPress(window, Qt::Key_Right);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window, &repeated);
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window, &repeatedRelease);
    QApplication::sendEvent(window, &repeated);
    QTest::keyRelease(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_V, Qt::NoModifier);
    QCOMPARE(
        f.inputs(),
        lines(QStringLiteral("click next, click kill, down 39, down 39, down 39, up 39, press v")));
}

// A play with a controller is recorded as its key lines, which the simulator replays to the
// trace the windows wrote.
void GamepadTest::aRecordingWithAControllerReplays() {
    PadGame f;
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    f.poll();
    play(f, pad, QStringLiteral("a+ a- tick a+ a-"));
    QVERIFY(f.game.levelWindow(1) != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(f.game.levelWindow(1)));
    play(f, pad,
         QStringLiteral("right+ tick tick tick tick tick right- tick lx=-1 tick tick lx=0 tick a+ "
                        "tick a- tick tick x+ x- tick tick b+ tick b- tick back+ back- tick"));
    QVERIFY(f.game.levelWindow(2) != nullptr);
    f.game.close();
    QCOMPARE(f.quit, std::optional<int>(0));
    f.trace.flush();
    QCOMPARE(f.inputs(), lines(QStringLiteral("click next, click kill, down 39, up 39, down 37, "
                                              "up 37, press v, press c, press x, press p, quit")));
    const QByteArray windows = readAll(f.tracePath);
    QVERIFY(windows.count('\n') > 20);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const ProgramRun sim = runProgram(
        QStringLiteral(DOVAVU_SIM), {f.recordPath},
        {.workingDir = QStringLiteral(DOVAVU_ASSETS_DIR), .env = env, .timeoutMs = 60000});
    QCOMPARE(sim.exitCode, 0);
    QCOMPARE(sim.out, windows);
}

// dovavu --gamepads: each controller's name, whether SDL maps it, its GUID.
void GamepadTest::listsTheControllers() {
    const auto listed = [] {
        QTemporaryFile out;
        if (!out.open()) {
            return QByteArray("no file");
        }
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(out.handle(), STDOUT_FILENO);
        const int status = listGamepads();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        out.seek(0);
        return QByteArray::number(status) + ' ' + out.readAll();
    };
    QCOMPARE(listed(), QByteArray("0 No game controller is plugged in.\n"));
    // SDL started as the game has it, so that the test's controller can be plugged in.
    PadGame f;
    QVERIFY(f.padsStarted());
    VirtualPad pad;
    const QList<QByteArray> fields = listed().chopped(1).split('\t');
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0], QByteArray("0 Dovavu test pad"));
    QCOMPARE(fields[1], QByteArray("mapped"));
    QCOMPARE(fields[2].size(), 32);  // the GUID, in hexadecimal
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::GamepadTest)
#include "gamepad_test.moc"
