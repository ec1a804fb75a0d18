// SPDX-License-Identifier: GPL-3.0-or-later
// A play in the windows written down as a script: each input at the millisecond the flow handled
// it, the frame the fall check used, a held-up clock; the simulator replays the recording to the
// trace the windows wrote. And the program's --replay, --record and --trace from a shell.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "tests/support/run_program.h"
#include "tests/ui/game_fixture.h"
#include "tests/ui/recorded_files.h"

namespace dovavu::test {
namespace {

// The program run offscreen in the folder, the script (if any) through a pipe.
ProgramRun run(const QString& program, const QStringList& args, const QString& dir,
               const QByteArray& input = {},
               const std::function<void(QProcess&)>& whileRunning = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt warns without one, and the tests read standard error.
    const QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return runProgram(program, args,
                      {.workingDir = dir,
                       .env = env,
                       .input = input,
                       .whileRunning = whileRunning,
                       .timeoutMs = 60000});
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The simulator's trace of a script file, played in the picture files' folder.
QByteArray simTrace(const QString& script) {
    const ProgramRun sim =
        run(QStringLiteral(DOVAVU_SIM), {script}, QStringLiteral(DOVAVU_ASSETS_DIR));
    if (sim.exitCode != 0) {
        qWarning("dovavu-sim: %s", sim.err.constData());
        return "dovavu-sim failed";
    }
    return sim.out;
}

// What the game itself said on standard error, without the window system's chatter.
QList<QByteArray> gameSaid(const QByteArray& err) {
    QList<QByteArray> said;
    for (const QByteArray& line : err.split('\n')) {
        if (line.startsWith("dovavu")) {
            said.push_back(line);
        }
    }
    return said;
}

void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, const QString& text = {}) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &event);
}

}  // namespace

class RecordingTest : public QObject {
    Q_OBJECT
  private slots:
    void recordsWhatTheFlowHandledWhenItHandledIt();
    void replayPlaysTheScriptAndEndsWhereItEnds();
    void aRecordingChangedDuringItsReplayEndsIt();
    void aGameEndedInAMessageBoxReplaysThere_data();
    void aGameEndedInAMessageBoxReplaysThere();
    void aMinimisedLevelStandsStill();
    void aSignalEndsTheGameInThePictureFailureBox_data();
    void aSignalEndsTheGameInThePictureFailureBox();
    void badFilesStopTheGameBeforeAnyWindow();
};

void RecordingTest::recordsWhatTheFlowHandledWhenItHandledIt() {
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("play.txt"));
    const QString tracePath = dir.filePath(QStringLiteral("play.jsonl"));
    const int recordFile = ::open(qPrintable(recordPath), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::FILE* traceFile = std::fopen(qPrintable(tracePath), "wb");
    QVERIFY(recordFile >= 0 && traceFile != nullptr);
    {
        ScriptRecorder recorder(recordFile, "the recording");
        recorder.header(DOVAVU_VERSION, "today");
        TraceWriter writer(traceFile, "the trace");
        FlowTrace trace(writer);
        std::int64_t now = 1000;
        std::optional<int> quit;
        BoxAnswerer boxes;
        Game game(GameOptions{
            .clock = [&now] { return now; },
            .quit = [&quit](int status) { quit = status; },
            .pictureFolders = {QStringLiteral(DOVAVU_ASSETS_DIR)},
            .recorder = &recorder,
            .trace = &trace,
        });
        game.start();
        game.titleWindow().button(TitleButton::Command1)->click();
        now = 1005;
        game.titleWindow().button(TitleButton::Command2)->click();
        LevelWindow* level = game.levelWindow(1);
        QVERIFY(level != nullptr);
        now = 1015;
        game.tick();  // on time: the first frame tick, at its own millisecond
        // Pressed in the millisecond whose timers have run: handled after them.
        sendKey(level, QEvent::KeyPress, Qt::Key_Right);
        now = 1022;
        // Before a key, the timers due before its millisecond run, each on time within a tick.
        sendKey(level, QEvent::KeyRelease, Qt::Key_Right);
        now = 1060;
        game.tick();  // three ticks late: the frame tick fires once
        sendKey(level, QEvent::KeyPress, Qt::Key_V, QStringLiteral("v"));
        sendKey(level, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));  // not a script's
        now = 1100;
        level->close();  // the player ends the game, the timers of 1070 to 1100 not yet run
        QCOMPARE(quit, std::optional<int>(0));
        trace.flush();
    }
    ::close(recordFile);
    std::fclose(traceFile);

    QList<QByteArray> lines = readAll(recordPath).split('\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.takeFirst(),
             QByteArray("# Recorded by dovavu " DOVAVU_VERSION " on today; "
                        "replay it with dovavu --replay FILE or dovavu-sim FILE"));
    QCOMPARE(lines.takeLast(), QByteArray());
    // The frame the offscreen window has, in twips, as the fall check saw it.
    QList<QByteArray> frames;
    for (qsizetype i = 0; i < lines.size();) {
        if (lines[i].contains(" frame ")) {
            frames.push_back(lines.takeAt(i));
        } else {
            ++i;
        }
    }
    QCOMPARE(frames.size(), 1);
    QVERIFY2(frames[0].startsWith("1015 frame "), frames[0].constData());
    QCOMPARE(lines,
             (QList<QByteArray>{"1000 click next", "1005 click kill", "1016 down 39", "1022 up 39",
                                "1060 late 1015", "1061 press v", "1061 quit"}));
    // The simulator plays the recording as the windows played it.
    const QByteArray windows = readAll(tracePath);
    QCOMPARE(windows.count('\n'), 5);  // start, title, open 1 and the frame ticks at 1015, 1060
    QCOMPARE(simTrace(recordPath), windows);
}

void RecordingTest::aGameEndedInAMessageBoxReplaysThere_data() {
    QTest::addColumn<bool>("byWindow");  // or as a signal ends it
    QTest::newRow("level window closed") << true;
    QTest::newRow("ended from outside") << false;
}

namespace {

// A game on a clock the test moves, recording and tracing into a folder of its own; level 1 is
// opened from the title window at millisecond 1000.
struct RecordedGame : RecordedFiles {
    RecordedGame()
        : game(GameOptions{
              .clock = [this] { return now; },
              .quit = [this](int status) { quit = status; },
              .pictureFolders = {QStringLiteral(DOVAVU_ASSETS_DIR)},
              .recorder = &recorder,
              .trace = &trace,
          }) {
        game.start();
        game.titleWindow().button(TitleButton::Command1)->click();
        game.titleWindow().button(TitleButton::Command2)->click();
    }
    RecordedGame(const RecordedGame&) = delete;
    RecordedGame& operator=(const RecordedGame&) = delete;

    // The recording's lines but its frame lines, and the trace, once the game has ended.
    QList<QByteArray> recorded() const {
        QList<QByteArray> lines;
        for (const QByteArray& line : readAll(recordPath).split('\n')) {
            if (!line.isEmpty() && !line.contains(" frame ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    QByteArray traced() {
        trace.flush();
        return readAll(tracePath);
    }

    std::int64_t now = 1000;
    std::optional<int> quit;
    Game game;
};

}  // namespace

// Ended while the victory box is open: nothing more of the reaction happens, and the recording
// says so, so that the simulator stops in the same box.
void RecordingTest::aGameEndedInAMessageBoxReplaysThere() {
    QFETCH(bool, byWindow);
    BoxAnswerer boxes;
    RecordedGame played;
    QVERIFY(played.recordFile >= 0 && played.traceFile != nullptr);
    Game& game = played.game;
    boxes.whileOpen = [&] {
        played.now += 2000;  // the box stays open a while: the flow's clock stands still
        if (byWindow) {
            game.levelWindow(1)->close();
        } else {
            game.close();
        }
    };
    QVERIFY(game.levelWindow(1) != nullptr);
    sendKey(game.levelWindow(1), QEvent::KeyPress, Qt::Key_P, QStringLiteral("p"));
    played.now = 1010;
    game.tick();  // the key is taken: the victory box opens, and the game ends in it
    QCOMPARE(played.quit, std::optional<int>(0));
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(game.levelWindow(2) == nullptr);

    QCOMPARE(played.recorded(), (QList<QByteArray>{"1000 click next", "1000 click kill",
                                                   "1000 press p", "1010 quit message"}));
    const QByteArray windows = played.traced();
    QVERIFY(windows.contains("\"event\":\"message\""));
    QVERIFY(!windows.contains("\"level\":2"));
    QVERIFY(windows.endsWith("{\"t\":1010,\"event\":\"close\",\"level\":1}\n"));
    QCOMPARE(simTrace(played.recordPath), windows);
}

// Nothing moves while the player cannot see the level: its clock goes on only while it is shown,
// and the recording replays as played.
void RecordingTest::aMinimisedLevelStandsStill() {
    RecordedGame played;
    QVERIFY(played.recordFile >= 0 && played.traceFile != nullptr);
    Game& game = played.game;
    LevelWindow* level = game.levelWindow(1);
    QVERIFY(level != nullptr);
    const auto play = [&](std::int64_t ms) {
        for (const std::int64_t until = played.now + ms; played.now < until;) {
            played.now += 5;
            game.tick();
        }
    };
    const auto ticks = [&] { return game.flow().level(1).frameTicks(); };
    play(100);
    const auto shown = ticks();
    QVERIFY(shown >= 9);
    level->showMinimized();
    QTRY_VERIFY(level->isMinimized());
    QVERIFY(!game.levelTimerArmed());
    play(2000);
    QCOMPARE(ticks(), shown);
    level->showMaximized();
    QTRY_VERIFY(!level->isMinimized());
    play(100);
    QVERIFY(ticks() >= shown + 9 && ticks() <= shown + 11);
    game.close();
    QCOMPARE(played.quit, std::optional<int>(0));
    QCOMPARE(simTrace(played.recordPath), played.traced());
}

void RecordingTest::replayPlaysTheScriptAndEndsWhereItEnds() {
    QTemporaryDir dir;
    struct Case {
        QByteArray script;
        qint64 lastMs;
    };
    const QList<Case> cases = {
        {"0 click next\n5 click kill\n300 down 39\n500 late 290\n600 up 39\n700 quit\n", 700},
        {"0 click next\n5 click kill\n200 frame 0 3000\n400 press v\n", 400},  // no quit
    };
    const QString script = dir.filePath(QStringLiteral("script.txt"));
    const QString trace = dir.filePath(QStringLiteral("trace.jsonl"));
    for (const Case& c : cases) {
        writeFile(script, c.script);
        // A file, or standard input through a pipe by either name.
        for (const QString& name : {script, QStringLiteral("-"), QStringLiteral("/dev/stdin")}) {
            const ProgramRun game =
                run(QStringLiteral(DOVAVU_GAME),
                    {QStringLiteral("--replay"), name, QStringLiteral("--trace"), trace},
                    QStringLiteral(DOVAVU_ASSETS_DIR), name == script ? QByteArray() : c.script);
            QVERIFY2(game.exitCode == 0, qPrintable(name + QLatin1String(": ") + game.err));
            QCOMPARE(gameSaid(game.err), QList<QByteArray>());
            QVERIFY2(game.ms >= c.lastMs, "a replay runs in real time");
            QCOMPARE(readAll(trace), simTrace(script));
        }
    }
    // Another version's recording plays, with one line of warning.
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    writeFile(old, "# Recorded by dovavu 0.9 on then\n0 click next\n10 quit\n");
    const ProgramRun game = run(QStringLiteral(DOVAVU_GAME), {QStringLiteral("--replay"), old},
                                QStringLiteral(DOVAVU_ASSETS_DIR));
    QCOMPARE(game.exitCode, 0);
    const QList<QByteArray> said = gameSaid(game.err);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains("the recording \"" + old.toUtf8() +
                              "\" was recorded by dovavu 0.9, this is " DOVAVU_VERSION),
             said[0]);
}

// A recording changed on the disk while it is replayed ends the replay, saying so, with the
// status of bad input.
void RecordingTest::aRecordingChangedDuringItsReplayEndsIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.txt"));
    // The warning for another version says that the check is done. The padding puts the last
    // line far past the first reading, in what the replay reads only after 2000 ms.
    QByteArray script =
        "# Recorded by dovavu 0.9 on then\n0 click next\n5 click kill\n2000 press z\n";
    for (int i = 0; i < 4000; ++i) {
        script += "# a comment that is there to take room and nothing else\n";
    }
    const qsizetype last = script.size();
    script += "2500 quit\n";
    writeFile(path, script);
    const auto change = [&](QProcess& game) {
        game.setReadChannel(QProcess::StandardError);
        QByteArray said;
        while (!said.contains("was recorded by") && game.waitForReadyRead(30000)) {
            said += game.readAll();
        }
        // In place, byte for byte: a reading at any moment sees one whole file or the other.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(last));
        QCOMPARE(file.write("2500 hop!"), 9);
    };
    const ProgramRun game = run(QStringLiteral(DOVAVU_GAME), {QStringLiteral("--replay"), path},
                                QStringLiteral(DOVAVU_ASSETS_DIR), {}, change);
    QCOMPARE(game.exitCode, 2);
    const QList<QByteArray> said = gameSaid(game.err);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith("dovavu: the recording \"" + path.toUtf8() +
                                "\" changed after it was checked: script line 4005: unknown event "
                                "\"hop!\""),
             said[0]);
}

void RecordingTest::aSignalEndsTheGameInThePictureFailureBox_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The box that names a picture that cannot be read stays open until it is answered; a signal
// answers it too, and the game ends with the failure's status.
void RecordingTest::aSignalEndsTheGameInThePictureFailureBox() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    // Level 1 reads blib.bmp as it opens; the other pictures come from the build tree.
    writeFile(dir.filePath(QStringLiteral("blib.bmp")), "this is not a bitmap\n");
    const QString script = dir.filePath(QStringLiteral("script.txt"));
    writeFile(script, "0 click next\n5 click kill\n9000 quit\n");
    QByteArray said;  // what the game says before the signal
    const auto signalInTheBox = [signal, &said](QProcess& game) {
        game.setReadChannel(QProcess::StandardError);
        while (!said.contains("Cannot load the picture") && game.waitForReadyRead(30000)) {
            said += game.readAll();
        }
        QVERIFY2(said.contains("Cannot load the picture"), said.constData());
        // Said just before the box opens; the signal is heard once its event loop runs.
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(game.processId()), signal);
    };
    const ProgramRun game = run(QStringLiteral(DOVAVU_GAME), {QStringLiteral("--replay"), script},
                                dir.path(), {}, signalInTheBox);
    QCOMPARE(game.exitCode, 1);
    QVERIFY2(game.ms < 9000, "the replay went on to its end: the signal did nothing");
    QCOMPARE((said + game.err).count("Cannot load the picture \"blib.bmp\""), 1);
}

void RecordingTest::badFilesStopTheGameBeforeAnyWindow() {
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    writeFile(bad, "0 click next\n5 frame 0 tall\n");
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/play.txt"));
    // Bad input ends the game with 2; a trace that cannot be written with 3, as it would in play.
    struct Case {
        QStringList args;
        int status;
        QByteArray message;
    };
    const QList<Case> cases = {
        {{QStringLiteral("--replay"), bad},
         2,
         "dovavu: script line 2: the frame \"tall\" is not a number of twips: \"5 frame 0 "
         "tall\"\n"},
        {{QStringLiteral("--replay"), dir.filePath(QStringLiteral("none.txt"))},
         2,
         "dovavu: cannot read the recording \"" +
             dir.filePath(QStringLiteral("none.txt")).toUtf8() + "\": No such file or directory\n"},
        {{QStringLiteral("--record"), nowhere},
         2,
         "dovavu: cannot write the recording \"" + nowhere.toUtf8() +
             "\": No such file or directory\n"},
        {{QStringLiteral("--trace"), nowhere},
         3,
         "dovavu: cannot write the trace to \"" + nowhere.toUtf8() +
             "\": No such file or directory\n"},
    };
    // No display at all: the files are checked before the window system is looked for.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    for (const Case& c : cases) {
        const ProgramRun game = runProgram(QStringLiteral(DOVAVU_GAME), c.args, {.env = env});
        QCOMPARE(game.exitCode, c.status);
        QCOMPARE(game.err, c.message);
    }
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::RecordingTest)
#include "recording_test.moc"
