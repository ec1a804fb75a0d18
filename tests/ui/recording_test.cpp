// SPDX-License-Identifier: GPL-3.0-or-later
// A play in the windows written down as a script: each input at the millisecond the flow handled
// it, the frame the fall check used, a held-up clock; the simulator replays the recording to the
// trace the windows wrote. And the program's --replay, --record and --trace from a shell.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "tests/ui/game_fixture.h"

namespace dovavu::test {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;
};

Ran run(const QString& program, const QStringList& args, const QString& dir) {
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt warns without one, and the tests read standard error.
    const QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    process.waitForFinished(60000);
    Ran ran;
    ran.ms = timer.elapsed();
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

// The simulator's trace of a script file, played in the picture files' folder.
QByteArray simTrace(const QString& script) {
    const Ran sim = run(QStringLiteral(DOVAVU_SIM), {script}, QStringLiteral(DOVAVU_ASSETS_DIR));
    if (sim.status != 0) {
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
    void badFilesStopTheGameBeforeAnyWindow();
};

void RecordingTest::recordsWhatTheFlowHandledWhenItHandledIt() {
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("play.txt"));
    const QString tracePath = dir.filePath(QStringLiteral("play.jsonl"));
    std::FILE* recordFile = std::fopen(qPrintable(recordPath), "w");
    std::FILE* traceFile = std::fopen(qPrintable(tracePath), "wb");
    QVERIFY(recordFile != nullptr && traceFile != nullptr);
    {
        ScriptRecorder recorder(recordFile, "the recording");
        recorder.header(DOVAVU_VERSION, "today");
        TraceWriter trace(traceFile, "the trace");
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
    std::fclose(recordFile);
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
    for (const Case& c : cases) {
        const QString script = dir.filePath(QStringLiteral("script.txt"));
        const QString trace = dir.filePath(QStringLiteral("trace.jsonl"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.script);
        file.close();
        const Ran game = run(QStringLiteral(DOVAVU_GAME),
                             {QStringLiteral("--replay"), script, QStringLiteral("--trace"), trace},
                             QStringLiteral(DOVAVU_ASSETS_DIR));
        QCOMPARE(game.status, 0);
        QCOMPARE(gameSaid(game.err), QList<QByteArray>());
        QVERIFY2(game.ms >= c.lastMs, "a replay runs in real time");
        QCOMPARE(readAll(trace), simTrace(script));
    }
    // Another version's recording plays, with one line of warning.
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Recorded by dovavu 0.9 on then\n0 click next\n10 quit\n");
    file.close();
    const Ran game = run(QStringLiteral(DOVAVU_GAME), {QStringLiteral("--replay"), old},
                         QStringLiteral(DOVAVU_ASSETS_DIR));
    QCOMPARE(game.status, 0);
    const QList<QByteArray> said = gameSaid(game.err);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains("recorded by dovavu 0.9, this is " DOVAVU_VERSION), said[0]);
}

void RecordingTest::badFilesStopTheGameBeforeAnyWindow() {
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0 click next\n5 frame 0 tall\n");
    file.close();
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/play.txt"));
    struct Case {
        QStringList args;
        QByteArray message;
    };
    const QList<Case> cases = {
        {{QStringLiteral("--replay"), bad},
         "dovavu: script line 2: the frame \"tall\" is not a number of twips: \"5 frame 0 "
         "tall\"\n"},
        {{QStringLiteral("--replay"), dir.filePath(QStringLiteral("none.txt"))},
         "dovavu: cannot read the recording \"" +
             dir.filePath(QStringLiteral("none.txt")).toUtf8() + "\": No such file or directory\n"},
        {{QStringLiteral("--record"), nowhere},
         "dovavu: cannot write the recording \"" + nowhere.toUtf8() +
             "\": No such file or directory\n"},
        {{QStringLiteral("--trace"), nowhere},
         "dovavu: cannot write the trace to \"" + nowhere.toUtf8() +
             "\": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // No display at all: the files are checked before the window system is looked for.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DOVAVU_GAME), c.args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardError(), c.message);
    }
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::RecordingTest)
#include "recording_test.moc"
