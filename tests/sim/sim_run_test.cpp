// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of the real dovavu-sim: its command line, its exit statuses and its trace.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/level_design.h"
#include "tests/support/run_program.h"

namespace dovavu::test {
namespace {

const QString kSim = QStringLiteral(DOVAVU_SIM);

struct SimRun {
    int exitCode = -1;
    std::vector<QByteArray> raw;  // the trace's lines as written
    std::vector<QJsonObject> lines;
    QString errors;

    // The frame lines, in order.
    std::vector<QJsonObject> frames() const {
        std::vector<QJsonObject> out;
        for (const auto& line : lines) {
            if (!line.contains(QStringLiteral("event"))) {
                out.push_back(line);
            }
        }
        return out;
    }
    // Everything but the frame lines, as "t event [level|text]".
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            const QString event = line.value(QStringLiteral("event")).toString();
            if (event.isEmpty() || event == QStringLiteral("start")) {
                continue;
            }
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string.
            std::string s = std::to_string(line.value(QStringLiteral("t")).toInteger());
            s += ' ';
            s += event.toStdString();
            if (line.contains(QStringLiteral("level"))) {
                s += ' ';
                s += std::to_string(line.value(QStringLiteral("level")).toInt());
            }
            if (line.contains(QStringLiteral("text"))) {
                s += ' ';
                s += line.value(QStringLiteral("text")).toString().toStdString();
            }
            out.push_back(s);
        }
        return out;
    }
};

// Files in place of the pipes to and from the simulator.
struct Redirect {
    QString input;   // standard input from this file, instead of the script through a pipe
    QString output;  // standard output into this file (the trace is then not read back)
};

// Runs the simulator in a fresh working directory (unless told otherwise), the script on stdin.
SimRun runSim(const QStringList& args, const QByteArray& script, const QString& workDir = {},
              const QString& program = kSim, const Redirect& redirect = {}) {
    QTemporaryDir fresh;
    const ProgramRun ran = runProgram(program, args,
                                      {.workingDir = workDir.isEmpty() ? fresh.path() : workDir,
                                       .input = script,
                                       .inputFile = redirect.input,
                                       .outputFile = redirect.output});
    SimRun run;
    run.exitCode = ran.exitCode;
    run.errors = QString::fromUtf8(ran.err);
    for (const QByteArray& line : ran.out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        run.raw.push_back(line);
        run.lines.push_back(doc.object());
    }
    return run;
}

// Writes the script into the folder as a file of that name and returns its path; empty if it
// cannot be written.
QString scriptFile(const QTemporaryDir& dir, const QString& name, const QByteArray& script) {
    QFile out(dir.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size()) {
        return {};
    }
    return out.fileName();
}

// The keys of a JSON object's text at its top level, in the order written.
std::vector<std::string> keysInOrder(const QByteArray& text) {
    std::vector<std::string> keys;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const qsizetype end = text.indexOf('"', i + 1);
            if (depth == 1 && end + 1 < text.size() && text[end + 1] == ':') {
                keys.push_back(text.mid(i + 1, end - i - 1).toStdString());
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

std::vector<double> numbers(const QJsonValue& v) {
    std::vector<double> out;
    for (const QJsonValue& x : v.toArray()) {
        out.push_back(x.toDouble());
    }
    return out;
}

double heroTop(const QJsonObject& frame) {
    return frame.value(QStringLiteral("hero")).toArray().at(1).toDouble();
}

int intOf(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toInt();
}

TEST(SimStart, StartLineCarriesTickAndFrame) {
    const SimRun plain = runSim({}, "");
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    ASSERT_EQ(plain.raw.size(), 2U);
    EXPECT_EQ(keysInOrder(plain.raw[0]),
              (std::vector<std::string>{"event", "tickMs", "frameTop", "frameHeight"}));
    const QJsonObject start = plain.lines[0];
    EXPECT_EQ(start.value(QStringLiteral("event")).toString(), QStringLiteral("start"));
    const int tick = intOf(start, "tickMs");
    EXPECT_GE(tick, 10);
    EXPECT_LE(tick, 16);
    EXPECT_EQ(start.value(QStringLiteral("frameTop")).toDouble(), 0);
    EXPECT_EQ(start.value(QStringLiteral("frameHeight")).toDouble(),
              dovavu::kDefaultOuterHeightTwips);
    EXPECT_EQ(plain.events(), std::vector<std::string>{"0 title"});

    const SimRun framed = runSim({"--frame-top", "-300", "--frame-height", "9000.5"}, "");
    ASSERT_EQ(framed.exitCode, 0);
    EXPECT_EQ(framed.lines[0].value(QStringLiteral("frameTop")).toDouble(), -300);
    EXPECT_EQ(framed.lines[0].value(QStringLiteral("frameHeight")).toDouble(), 9000.5);
}

// The trace promises the start line's frame numbers as integers; a fraction stays a real.
TEST(SimStart, FrameNumbersAreWrittenAsIntegers) {
    struct Case {
        QStringList args;
        QByteArray frame;  // the start line from "frameTop"
    };
    const std::vector<Case> cases = {
        {{"--frame-height", "1000000"}, "\"frameTop\":0,\"frameHeight\":1000000}"},
        {{"--frame-top", "-0"},
         "\"frameTop\":0,\"frameHeight\":" +
             QByteArray::number(static_cast<qint64>(dovavu::kDefaultOuterHeightTwips)) + "}"},
        {{"--frame-top", "1e5", "--frame-height", "12345678901"},
         "\"frameTop\":100000,\"frameHeight\":12345678901}"},
        {{"--frame-top", "-300", "--frame-height", "9000.5"},
         "\"frameTop\":-300,\"frameHeight\":9000.5}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const SimRun run = runSim(c.args, "");
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_FALSE(run.raw.empty());
        EXPECT_EQ(run.raw[0], "{\"event\":\"start\",\"tickMs\":10," + c.frame);
    }
}

TEST(SimTrace, FrameTicksOfLevelOne) {
    const SimRun run = runSim({"--level", "1"}, "1000 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.events(), std::vector<std::string>{"0 open 1"});
    const int tickMs = intOf(run.lines[0], "tickMs");
    const auto frames = run.frames();
    // quit at 1000 comes before that millisecond's timers.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>((1000 - 1) / tickMs));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(intOf(frames[i], "t"), static_cast<int>(i + 1) * tickMs);
        EXPECT_EQ(intOf(frames[i], "tick"), static_cast<int>(i + 1));
        EXPECT_EQ(intOf(frames[i], "level"), 1);
    }

    // The first frame line, field by field and in the order written.
    const QByteArray& first = run.raw[2];
    EXPECT_EQ(keysInOrder(first),
              (std::vector<std::string>{
                  "t",          "level",         "tick",           "hero",       "picture",
                  "airborne",   "verticalSpeed", "walkDirection",  "walkFrame",  "rightHeld",
                  "leftHeld",   "sword",         "swingActive",    "swingAngle", "thrustActive",
                  "thrustStep", "enemies",       "enemyJumpSpeed", "key",        "shape7",
                  "timers"}));
    EXPECT_TRUE(first.startsWith("{\"t\":" + QByteArray::number(tickMs) +
                                 ",\"level\":1,\"tick\":1,\"hero\":[960,5402,1080,1605],"
                                 "\"picture\":\"design\",\"airborne\":1,\"verticalSpeed\":2,"))
        << first.toStdString();
    const QJsonObject f1 = frames[0];
    const QJsonObject timers = f1.value(QStringLiteral("timers")).toObject();
    EXPECT_EQ(keysInOrder(first.mid(first.indexOf("\"timers\":") + 9)),
              (std::vector<std::string>{"blibleft", "blibright", "blibjump"}));
    EXPECT_FALSE(timers.value(QStringLiteral("blibleft")).toBool());
    EXPECT_TRUE(timers.value(QStringLiteral("blibright")).toBool());
    EXPECT_FALSE(timers.value(QStringLiteral("blibjump")).toBool());
    const QJsonArray enemies = f1.value(QStringLiteral("enemies")).toArray();
    ASSERT_EQ(enemies.size(), 4);
    for (const QJsonValue& e : enemies) {
        ASSERT_EQ(e.toArray().size(), 5);
        EXPECT_EQ(e.toArray().at(4).toInt(), 0);
    }
    EXPECT_EQ(numbers(f1.value(QStringLiteral("sword"))).size(), 4U);
    EXPECT_EQ(numbers(f1.value(QStringLiteral("key"))).size(), 2U);
    EXPECT_EQ(numbers(f1.value(QStringLiteral("shape7"))).size(), 2U);

    // Falling 2, 3, 4, ... twips a tick until the feet reach Shape2's top at the 79th tick.
    for (std::size_t i = 0; i + 1 < 79; ++i) {
        EXPECT_EQ(intOf(frames[i], "airborne"), 1) << "tick " << i + 1;
    }
    const QJsonObject landing = frames[78];
    EXPECT_EQ(intOf(landing, "tick"), 79);
    EXPECT_EQ(intOf(landing, "airborne"), 0);
    EXPECT_EQ(heroTop(landing), 10200 - 1605);
    EXPECT_EQ(intOf(landing, "verticalSpeed"), 0);

    // The first Timer2 comes after the frame tick due in the same millisecond.
    for (const auto& f : frames) {
        const QString picture = f.value(QStringLiteral("picture")).toString();
        EXPECT_EQ(picture == QStringLiteral("design"), intOf(f, "t") <= 250)
            << intOf(f, "t") << " " << picture.toStdString();
    }
}

// Positions and angles are floats written so that they read back the same, in the fewest digits.
TEST(SimTrace, RealsReadBackToTheSameFloat) {
    const SimRun run = runSim({"--level", "2"},
                              "100 press c\n900 press x\n1200 down 39\n1400 press v\n2500 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const auto frames = run.frames();
    ASSERT_FALSE(frames.empty());
    int fractional = 0;
    const auto check = [&](double v) {
        const auto f = static_cast<float>(v);
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        ASSERT_EQ(ec, std::errc{});
        EXPECT_EQ(std::strtod(std::string(buf, end).c_str(), nullptr), v) << v;
        fractional += v != std::floor(v) ? 1 : 0;
    };
    for (const auto& frame : frames) {
        for (const char* key : {"hero", "sword", "key", "shape7"}) {
            for (double v : numbers(frame.value(QLatin1String(key)))) {
                check(v);
            }
        }
        for (const QJsonValue& e : frame.value(QStringLiteral("enemies")).toArray()) {
            for (double v : numbers(e)) {
                check(v);
            }
        }
        check(frame.value(QStringLiteral("swingAngle")).toDouble());
    }
    EXPECT_GT(fractional, 100);  // the swing really produced values with fractions
}

TEST(SimFlow, TitleThroughSixVictoriesToTheEnd) {
    // Each level opens at a frame tick of the one before; "p" puts the key on the hero and the
    // next frame tick wins.
    QByteArray script = "0 click controls\n0 click next\n1 click kill\n";
    for (int level = 1; level <= 6; ++level) {
        script += QByteArray::number(5 + 10 * (level - 1)) + " press p\n";
    }
    script += "5000 quit\n";
    const SimRun run = runSim({}, script);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(intOf(run.lines[0], "tickMs"), 10) << "the script's times assume a 10 ms tick";
    const std::string won = "You have won this battle, but the war is not over!";
    EXPECT_EQ(run.events(), (std::vector<std::string>{
                                "0 title",
                                "1 open 1",
                                "11 message " + won,
                                "11 open 2",
                                "11 close 1",
                                "21 message " + won,
                                "21 open 3",
                                "21 close 2",
                                "31 message You have won this battle but the war is not over!",
                                "31 open 4",
                                "31 close 3",
                                "41 message " + won,
                                "41 open 5",
                                "41 close 4",
                                "51 message " + won,
                                "51 open 6",
                                "51 close 5",
                                "61 message Divivar; you have defeated all of my blibz minions!",
                                "61 end",
                            }));
    // One frame tick per level, written before its reaction; nothing after the end.
    const auto frames = run.frames();
    ASSERT_EQ(frames.size(), 6U);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(intOf(frames[static_cast<std::size_t>(i)], "level"), i + 1);
        EXPECT_EQ(intOf(frames[static_cast<std::size_t>(i)], "tick"), 1);
    }
    EXPECT_EQ(run.lines.back().value(QStringLiteral("event")).toString(), QStringLiteral("end"));
    EXPECT_EQ(
        run.raw[run.raw.size() - 2],
        QByteArray("{\"t\":61,\"event\":\"message\",\"text\":\"Divivar; you have defeated all "
                   "of my blibz minions!\"}"));
}

// Only the start line and the events, exactly as the full trace writes them.
TEST(SimTrace, EventsTraceIsTheFullTraceWithoutFrameLines) {
    QByteArray victories = "0 click next\n1 click kill\n";
    for (int level = 1; level <= 6; ++level) {
        victories += QByteArray::number(5 + 10 * (level - 1)) + " press p\n";
    }
    struct Case {
        const char* name;
        QStringList args;
        QByteArray script;
    };
    const std::vector<Case> cases = {
        {"six victories to the end", {}, victories},
        {"a fall and level one again", {"--level", "4"}, "30000 click kill\n31000 quit\n"},
        {"nothing but frame ticks", {"--level", "2", "--frame-top", "300"}, "2000 quit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun full = runSim(c.args, c.script);
        const SimRun events = runSim(c.args + QStringList{"--trace", "events"}, c.script);
        ASSERT_EQ(full.exitCode, 0) << full.errors.toStdString();
        ASSERT_EQ(events.exitCode, 0) << events.errors.toStdString();
        std::vector<QByteArray> expected;
        for (std::size_t i = 0; i < full.raw.size(); ++i) {
            if (full.lines[i].contains(QStringLiteral("event"))) {
                expected.push_back(full.raw[i]);
            }
        }
        EXPECT_LT(expected.size(), full.raw.size()) << "the full trace has frame lines";
        EXPECT_EQ(events.raw, expected);
    }
    const SimRun bad = runSim({"--trace", "frames"}, "");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.errors.contains(QStringLiteral("--trace"))) << bad.errors.toStdString();
    EXPECT_TRUE(bad.errors.contains(QStringLiteral("frames"))) << bad.errors.toStdString();
}

// Twelve seconds of level 1: sixteen draws of each 750 ms random timer, which turn the blibz
// around and make them jump. The same script gives the same trace, however it is read.
TEST(SimTrace, SameScriptSameTraceThroughManyRandomDraws) {
    const QByteArray script =
        "300 down 39\n700 up 39\n1000 press v\n1800 press c\n2500 press x\n3000 down 37\n"
        "3400 up 37\n4000 press v\n5200 press c\n6100 down 39\n6300 up 39\n7000 press x\n"
        "8200 press v\n9500 press c\n10400 down 37\n10600 up 37\n11300 press v\n12000 quit\n";
    QTemporaryDir dir;
    const QString file = scriptFile(dir, QStringLiteral("play.txt"), script);
    ASSERT_FALSE(file.isEmpty());

    const QStringList args = {"--level", "1"};
    const SimRun first = runSim(args + QStringList{file}, {});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.events(), std::vector<std::string>{"0 open 1"}) << "the hero lives throughout";
    const auto frames = first.frames();
    ASSERT_EQ(frames.size(), 1199U);
    // The draws really steered the blibz: their walk turned and they jumped.
    int turns = 0;
    int jumpTicks = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QJsonObject timers = frames[i].value(QStringLiteral("timers")).toObject();
        jumpTicks += timers.value(QStringLiteral("blibjump")).toBool() ? 1 : 0;
        if (i > 0 && timers != frames[i - 1].value(QStringLiteral("timers")).toObject()) {
            ++turns;
        }
    }
    EXPECT_GE(turns, 4);
    EXPECT_GT(jumpTicks, 0);

    const SimRun again = runSim(args + QStringList{file}, {});
    const SimRun piped = runSim(args, script);
    const SimRun redirected = runSim(args, {}, {}, kSim, {file, {}});
    for (const SimRun* run : {&again, &piped, &redirected}) {
        ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
        EXPECT_EQ(run->raw, first.raw);
    }
}

// Level 4's hero, not steered, misses every platform and falls out of the window.
TEST(SimFlow, FallInLevelFourBackToTitleThenLevelOneAfresh) {
    for (const int frameTop : {0, 3000}) {
        SCOPED_TRACE(frameTop);
        const double limit = frameTop + dovavu::kDefaultOuterHeightTwips;
        const SimRun run = runSim({"--level", "4", "--frame-top", QString::number(frameTop)},
                                  "30000 click kill\n30200 quit\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const auto events = run.events();
        ASSERT_EQ(events.size(), 5U);
        const auto frames = run.frames();
        // The defeat comes in the first frame tick that leaves the hero's Top below the limit.
        std::size_t fall = 0;
        while (fall < frames.size() && heroTop(frames[fall]) <= limit) {
            ++fall;
        }
        ASSERT_LT(fall, frames.size());
        ASSERT_GT(fall, 0U);
        EXPECT_EQ(intOf(frames[fall], "level"), 4);
        EXPECT_EQ(intOf(frames[fall], "airborne"), 1);
        const std::string t = std::to_string(intOf(frames[fall], "t"));
        EXPECT_EQ(events, (std::vector<std::string>{"0 open 4",
                                                    t + " message You died against "
                                                        "the blibz!",
                                                    t + " title", t + " close 4", "30000 open 1"}));
        // Level 4 ticks no more; level 1 starts from its design.
        ASSERT_GT(frames.size(), fall + 1);
        const QJsonObject again = frames[fall + 1];
        EXPECT_EQ(intOf(again, "level"), 1);
        EXPECT_EQ(intOf(again, "tick"), 1);
        EXPECT_EQ(intOf(again, "t"), 30010);
        EXPECT_EQ(numbers(again.value(QStringLiteral("hero"))),
                  (std::vector<double>{960, 5402, 1080, 1605}));
        EXPECT_EQ(frames.back().value(QStringLiteral("level")).toInt(), 1);
    }
}

TEST(SimFlow, ClicksAndKeysReachOnlyWhatIsShown) {
    struct Case {
        const char* name;
        QByteArray script;
        std::vector<std::string> events;
        int thrustActive;  // in level 1's first frame tick
    };
    const std::vector<Case> cases = {
        // "KILL BLIBS" is hidden until "NEXT >> ": that press is lost.
        {"kill before next",
         "5 click kill\n10 click next\n20 click kill\n100 quit\n",
         {"0 title", "20 open 1"},
         0},
        // While level 1 is shown the title window takes no clicks.
        {"clicks during play",
         "0 click next\n1 click kill\n5 click kill\n5 click next\n50 quit\n",
         {"0 title", "1 open 1"},
         0},
        // No level window is shown: the thrust key goes nowhere.
        {"key on the title",
         "0 press x\n1 click next\n2 click kill\n50 quit\n",
         {"0 title", "2 open 1"},
         0},
        // Level 1 opens at 0; a key in the millisecond of its first frame tick comes before it.
        {"key in the level",
         "0 click next\n0 click kill\n10 press x\n50 quit\n",
         {"0 title", "0 open 1"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run = runSim({}, c.script);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.events(), c.events);
        const auto frames = run.frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(intOf(frames[0], "tick"), 1);
        EXPECT_EQ(intOf(frames[0], "thrustActive"), c.thrustActive);
    }
}

// The run ends at the last line after that millisecond's timers, or at quit before them.
TEST(SimClock, EndsAtTheLastLineOrAtQuit) {
    struct Case {
        QByteArray script;
        int lastTick;
    };
    const std::vector<Case> cases = {
        {"100 quit\n", 9},
        {"100 press z\n", 10},
        {"100 press z\n100 quit\n200 press z\n", 9},
        {"55 down 200\n", 5},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const SimRun run = runSim({"--level", "3"}, c.script);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_EQ(intOf(run.lines[0], "tickMs"), 10);
        const auto frames = run.frames();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.lastTick));
    }
}

// A held-up clock: no frame tick between the last on-time run and the late one, then one.
TEST(SimClock, HeldUpClockFiresEachDueTimerOnce) {
    const auto ticks = [](const QByteArray& script) {
        const SimRun run = runSim({"--level", "3"}, script);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        std::vector<int> out;
        for (const auto& frame : run.frames()) {
            out.push_back(intOf(frame, "t"));
            EXPECT_EQ(intOf(frame, "tick"), static_cast<int>(out.size()));
        }
        return out;
    };
    EXPECT_EQ(ticks("30 press z\n100 late 30\n130 quit\n"),
              (std::vector<int>{10, 20, 30, 100, 110, 120}));
    // Held up since before the events that come before the late line: no timer due after
    // 'since' runs before it, however many events come between.
    EXPECT_EQ(ticks("60 press z\n100 late 50\n130 quit\n"),
              (std::vector<int>{10, 20, 30, 40, 50, 100, 110, 120}));
    EXPECT_EQ(ticks("30 press z\n45 press z\n100 late 20\n120 quit\n"),
              (std::vector<int>{10, 20, 100, 110}));
    EXPECT_EQ(ticks("30 press z\n100 late 0\n120 quit\n"), (std::vector<int>{100, 110}));
    // Timers that ran on time up to 'since' still run, though the previous event is earlier.
    EXPECT_EQ(ticks("5 press z\n57 late 40\n75 quit\n"),
              (std::vector<int>{10, 20, 30, 40, 57, 60, 70}));
    EXPECT_EQ(ticks("60 late 50\n60 quit\n"), (std::vector<int>{10, 20, 30, 40, 50, 60}));
}

// Every late line ahead holds the timers due after its SINCE, not only the next one: the hold
// reaches back to the earliest SINCE ahead, however many lines come between.
TEST(SimClock, EveryLateLineAheadHoldsItsTimers) {
    struct Case {
        QByteArray script;
        std::vector<int> ticks;
    };
    const std::vector<Case> cases = {
        {"100 late 80\n150 late 50\n200 quit\n",
         {10, 20, 30, 40, 50, 100, 150, 160, 170, 180, 190}},
        // The earliest SINCE ahead holds, and after it is played the next earliest.
        {"100 late 80\n150 late 50\n170 late 30\n200 quit\n",
         {10, 20, 30, 100, 150, 170, 180, 190}},
        {"100 late 80\n150 late 50\n160 late 60\n200 quit\n",
         {10, 20, 30, 40, 50, 100, 150, 160, 170, 180, 190}},
        {"30 late 30\n100 late 90\n150 late 50\n200 quit\n",
         {10, 20, 30, 40, 50, 100, 150, 160, 170, 180, 190}},
        {"30 late 30\n60 press z\n90 press z\n100 late 20\n130 quit\n",
         {10, 20, 30, 100, 110, 120}},
        // Nothing after the quit line is played, nor holds anything.
        {"100 late 80\n200 quit\n250 late 10\n",
         {10, 20, 30, 40, 50, 60, 70, 80, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const SimRun run = runSim({"--level", "1"}, c.script);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        std::vector<int> ticks;
        for (const auto& frame : run.frames()) {
            ticks.push_back(intOf(frame, "t"));
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

// "quit message" ends the play in the first message box shown in its millisecond, whatever lines
// of that millisecond come between: nothing more of the box's reaction plays.
TEST(SimClock, QuitMessageEndsThePlayInTheBoxOfItsMillisecond) {
    const std::vector<std::string> inTheBox = {
        "0 open 1", "20 message You have won this battle, but the war is not over!", "20 close 1"};
    const std::vector<QByteArray> scripts = {
        "15 press p\n20 late 20\n20 quit message\n",
        "15 press p\n20 late 20\n20 press v\n20 quit message\n",
        "15 press p\n20 late 20\n20 press v\n20 down 39\n20 frame 0 9000\n20 quit message\n",
    };
    for (const QByteArray& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        const SimRun run = runSim({"--level", "1", "--trace", "events"}, script);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.events(), inTheBox);
    }
    // Without a box in its millisecond, the play ends after that millisecond's events and timers.
    const SimRun none = runSim({"--level", "1", "--trace", "events"},
                               "15 press p\n20 late 20\n25 press v\n25 quit message\n");
    ASSERT_EQ(none.exitCode, 0) << none.errors.toStdString();
    const std::vector<std::string> played = none.events();
    EXPECT_NE(std::find(played.begin(), played.end(), "20 open 2"), played.end());
}

// A frame line from millisecond 0 plays as the same frame given on the command line.
TEST(SimFlow, FrameLineMovesTheFallLimitAsTheOptionDoes) {
    const QByteArray keys = "30000 click kill\n30200 quit\n";
    const SimRun option = runSim({"--level", "4", "--frame-top", "3000"}, keys);
    const SimRun line = runSim(
        {"--level", "4"},
        "0 frame 3000 " + QByteArray::number(dovavu::kDefaultOuterHeightTwips) + "\n" + keys);
    const SimRun plain = runSim({"--level", "4"}, keys);
    ASSERT_EQ(line.exitCode, 0) << line.errors.toStdString();
    ASSERT_GT(option.raw.size(), 2U);
    ASSERT_EQ(option.raw.size(), line.raw.size());
    EXPECT_NE(option.raw[0], line.raw[0]);  // the start line tells the command line's frame
    for (std::size_t i = 1; i < option.raw.size(); ++i) {
        ASSERT_EQ(option.raw[i], line.raw[i]) << i;
    }
    EXPECT_NE(plain.events(), line.events());  // the fall comes later
    // A frame changed in the middle moves the limit from then on.
    const SimRun late = runSim(
        {"--level", "4"},
        "1000 frame 3000 " + QByteArray::number(dovavu::kDefaultOuterHeightTwips) + "\n" + keys);
    EXPECT_EQ(late.events(), line.events());
}

TEST(SimInput, RecordingOfAnotherVersionPlaysWithAWarning) {
    const QByteArray script = "0 click next\n10 quit\n";
    const SimRun other = runSim({}, "# Recorded by dovavu 0.1 on 2020-01-01\n" + script);
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(
        other.errors,
        QStringLiteral("dovavu-sim: the script from standard input was recorded by dovavu 0.1, "
                       "this is " DOVAVU_VERSION
                       ": its replay may differ from the game that was played\n"));
    const SimRun same = runSim({}, "# Recorded by dovavu " DOVAVU_VERSION " on today\n" + script);
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.errors, QString());
    EXPECT_EQ(same.raw, other.raw);
}

// Standard input by every name, through a pipe or from a file, plays as the file does.
TEST(SimInput, ScriptFromFileOrStandardInput) {
    QTemporaryDir dir;
    const QByteArray script = "# two ticks\n25 quit\n";
    const QString file = scriptFile(dir, QStringLiteral("moves.txt"), script);
    ASSERT_FALSE(file.isEmpty());
    const SimRun fromFile = runSim({"--level", "1", file}, "999 quit\n");
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.errors.toStdString();
    EXPECT_EQ(fromFile.frames().size(), 2U);
    struct Case {
        QStringList name;  // of standard input
        QString inputFile;
    };
    const std::vector<Case> cases = {
        {{}, {}}, {{"-"}, {}}, {{"/dev/stdin"}, {}}, {{"-"}, file}, {{"/dev/stdin"}, file}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.join(' ').toStdString() + " from " +
                     (c.inputFile.isEmpty() ? "a pipe" : "a file"));
        const SimRun run =
            runSim(QStringList{"--level", "1"} + c.name, script, {}, kSim, {c.inputFile, {}});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.raw, fromFile.raw);
    }
}

TEST(SimInput, BadCommandLineOrScriptLineExitsTwoBeforeSimulating) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    struct Case {
        QStringList args;
        QByteArray script;
        std::vector<QString> named;  // what the message must name
    };
    const std::vector<Case> cases = {
        {{"--level", "0"}, "", {"--level", "0"}},
        {{"--level", "7"}, "", {"7"}},
        {{"--level", "two"}, "", {"two"}},
        {{"--level"}, "", {"level"}},
        {{"--level", "1", "--level", "2"}, "", {"--level"}},
        {{"--frame-top", "abc"}, "", {"--frame-top", "abc"}},
        {{"--frame-height", "1e999"}, "", {"--frame-height"}},
        {{"--speed", "2"}, "", {"speed"}},
        {{"a.txt", "b.txt"}, "", {"a.txt", "b.txt"}},
        {{missing}, "", {missing}},
        {{"--level", "1"}, "10 press v\n\n30 press vee\n40 quit\n", {"line 3", "30 press vee"}},
        {{}, "10 quit\n9 quit\n", {"line 2", "9 quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " / " + c.script.toStdString());
        const SimRun run = runSim(c.args, c.script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.raw.empty()) << "simulated anyway";
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        for (const QString& name : c.named) {
            EXPECT_TRUE(run.errors.contains(name)) << run.errors.toStdString();
        }
    }
}

// A bad line anywhere, even after an hour of good ones, stops the run before anything is traced,
// whether the script is a named file, a pipe or a file on standard input.
TEST(SimInput, BadLineAfterALongScriptTracesNothing) {
    QByteArray script;
    for (int ms = 0; ms < 3600000; ms += 300) {
        script += QByteArray::number(ms) + (ms % 600 == 0 ? " down 39\n" : " up 39\n");
    }
    const qsizetype goodLines = script.count('\n');
    script += "3600000 hop\n";
    QTemporaryDir dir;
    const QString file = scriptFile(dir, QStringLiteral("long.txt"), script);
    ASSERT_FALSE(file.isEmpty());
    const QString line = QStringLiteral("line %1:").arg(goodLines + 1);
    const std::vector<SimRun> runs = {
        runSim({"--level", "1", file}, {}),
        runSim({"--level", "1"}, script),
        runSim({"--level", "1"}, {}, {}, kSim, {file, {}}),
    };
    for (const SimRun& run : runs) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.raw.empty()) << "simulated anyway";
        EXPECT_TRUE(run.errors.contains(line)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("\"3600000 hop\"")))
            << run.errors.toStdString();
    }
}

// One exit status per cause, each with one line naming it.
TEST(SimExit, EachCauseHasItsStatus) {
    // A copy of the program with no pictures anywhere.
    QTemporaryDir bare;
    const QString alone = bare.filePath(QStringLiteral("dovavu-sim"));
    ASSERT_TRUE(QFile::copy(kSim, alone));
    const QByteArray endless(10 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        QByteArray script;
        QString output;  // standard output into this file
        int status;
        std::vector<QString> named;
    };
    const std::vector<Case> cases = {
        {"played", kSim, {"--level", "1"}, "100 quit\n", {}, 0, {}},
        {"bad line", kSim, {"--level", "1"}, "10 press v\n20 hop\n", {}, 2, {"line 2", "20 hop"}},
        {"line over the limit",
         kSim,
         {"--level", "1"},
         "# fine\n10 quit " + endless + "\n",
         {},
         2,
         {"line 2", "longer than 4096 bytes", "\"10 quit " + QString(72, 'x') + "\"..."}},
        {"missing picture", alone, {"--level", "2"}, "100 quit\n", {}, 1, {"blib.bmp"}},
        {"trace to a full disk",
         kSim,
         {"--level", "1"},
         "60000 quit\n",
         "/dev/full",
         3,
         {"cannot write the trace to standard output", "No space left on device"}},
        {"short trace to a full disk",
         kSim,
         {"--level", "1", "--trace", "events"},
         "100 quit\n",
         "/dev/full",
         3,
         {"cannot write the trace to standard output"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun run = runSim(c.args, c.script, {}, c.program, {{}, c.output});
        EXPECT_EQ(run.exitCode, c.status) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count('\n'), c.status == 0 ? 0 : 1) << run.errors.toStdString();
        EXPECT_LT(run.errors.size(), 200) << "a message, not the whole line";
        for (const QString& name : c.named) {
            EXPECT_TRUE(run.errors.contains(name)) << run.errors.toStdString();
        }
    }
}

TEST(SimExit, HelpListsTheStatusesAndVersionIsTheProjects) {
    const ProgramRun help = runProgram(kSim, {"--help"});
    const QString text = QString::fromUtf8(help.out);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"Exit status", "1 a picture", "2 bad input", "3 the trace",
                             "--trace <full|events>", "--version", "--level <N>"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("--help-all"))) << text.toStdString();

    const ProgramRun version = runProgram(kSim, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "dovavu-sim " DOVAVU_VERSION "\n");

    const SimRun all = runSim({"--help-all"}, "");
    EXPECT_EQ(all.exitCode, 2);
    EXPECT_TRUE(all.raw.empty());
}

TEST(SimPictures, UnreadablePictureExitsOneNamingTheFile) {
    // A broken file in the working directory is found before the game's own.
    QTemporaryDir work;
    QFile broken(work.filePath(QStringLiteral("blib.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a bitmap");
    broken.close();
    const SimRun run = runSim({"--level", "2"}, "100 quit\n", work.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("blib.bmp"))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(work.path())) << run.errors.toStdString();
    ASSERT_EQ(run.raw.size(), 1U);  // the start line, flushed before the message
}

TEST(SimPictures, MissingHeroPictureStopsAtTheFirstAnimation) {
    // A copy of the program whose assets folder holds only "blib.bmp".
    QTemporaryDir home;
    const QString program = home.filePath(QStringLiteral("dovavu-sim"));
    ASSERT_TRUE(QFile::copy(kSim, program));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("assets")));
    ASSERT_TRUE(QFile::copy(QFileInfo(kSim).dir().filePath(QStringLiteral("assets/blib.bmp")),
                            home.filePath(QStringLiteral("assets/blib.bmp"))));
    const SimRun run = runSim({"--level", "1"}, "1000 quit\n", {}, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("keltofall.bmp"))) << run.errors.toStdString();
    // Every frame tick up to the first Timer2 was traced before the error.
    const auto frames = run.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(intOf(frames.back(), "t"), 250);
    EXPECT_EQ(frames.back().value(QStringLiteral("picture")).toString(), QStringLiteral("design"));

    QTemporaryDir bare;
    const QString alone = bare.filePath(QStringLiteral("dovavu-sim"));
    ASSERT_TRUE(QFile::copy(kSim, alone));
    const SimRun none = runSim({}, "0 click next\n0 click kill\n10 quit\n", {}, alone);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.errors.contains(QStringLiteral("blib.bmp"))) << none.errors.toStdString();
    EXPECT_EQ(none.events(), std::vector<std::string>{"0 title"});
}

}  // namespace
}  // namespace dovavu::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
