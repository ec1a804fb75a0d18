// SPDX-License-Identifier: GPL-3.0-or-later
// The programs as a player starts them: the game's command line without a desktop session, and
// an installed copy finding its pictures wherever its folder was moved to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "replay/script_input.h"
#include "tests/support/run_program.h"

namespace {

using dovavu::test::RunOptions;
using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int exitCode = -1;  // -1: crashed
    std::string out;
    std::string err;
};

Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& workingDir = QDir::tempPath(), const QByteArray& input = {}) {
    const dovavu::test::ProgramRun r = dovavu::test::runProgram(
        program, args, {.workingDir = workingDir, .env = env, .input = input});
    return {r.exitCode, r.out.toStdString(), r.err.toStdString()};
}

// The environment of a machine with no desktop session.
QProcessEnvironment noDesktop() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

struct Case {
    QStringList args;
    int exitCode;
    const char* out;  // what standard output holds (a part of it)
    const char* err;  // likewise standard error; "" for nothing at all
};

TEST(GameCommandLine, AnswersWithoutADesktopSession) {
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage:", ""},
        {{QStringLiteral("-h")}, 0, "--version", ""},
        {{QStringLiteral("--help-all")}, 0, "--platform <name>", ""},
        {{QStringLiteral("--version")}, 0, "dovavu " DOVAVU_VERSION "\n", ""},
        {{QStringLiteral("--bogus")}, 2, "", "dovavu: Unknown option 'bogus'.\nUsage:"},
        {{QStringLiteral("level7")}, 2, "", "dovavu: unexpected argument 'level7'.\nUsage:"},
        {{QStringLiteral("--version"), QStringLiteral("--bogus")}, 2, "", "Unknown option"},
        {{},
         1,
         "",
         "Dovavu! needs a desktop session (X11 or Wayland); none was found. To try it without "
         "one: xvfb-run -a dovavu\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(QStringLiteral(DOVAVU_GAME), c.args, noDesktop());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (*c.out == '\0') {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_THAT(r.out, HasSubstr(c.out));
        }
        if (*c.err == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_THAT(r.err, HasSubstr(c.err));
        }
    }
    // The window system's own options are not refused as unknown; the help names them only in
    // --help-all.
    const Outcome help = run(QStringLiteral(DOVAVU_GAME), {QStringLiteral("--help")}, noDesktop());
    EXPECT_THAT(help.out, Not(HasSubstr("platform")));
    const Outcome qtOption = run(QStringLiteral(DOVAVU_GAME),
                                 {QStringLiteral("-style"), QStringLiteral("fusion"),
                                  QStringLiteral("-reverse"), QStringLiteral("--version")},
                                 noDesktop());
    EXPECT_EQ(qtOption.exitCode, 0) << qtOption.err;
}

TEST(GameCommandLine, ADisplayThatCannotBeReachedEndsWithoutACoreDump) {
    QProcessEnvironment env = noDesktop();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4093"));
    const Outcome r = run(QStringLiteral(DOVAVU_GAME), {}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Dovavu! could not open a window on the desktop session. To try "
                                 "it without one: xvfb-run -a dovavu\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("Reinstalling")));
}

struct Program {
    QString path;
    std::string name;  // as its messages start
    QStringList args;
};

// What --help and --version were asked for is not lost unseen: output that cannot be written
// fails them, with one line saying so.
TEST(BothPrograms, AnswersThatCannotBeWrittenFail) {
    const QString game = QStringLiteral(DOVAVU_GAME);
    const QString sim = QStringLiteral(DOVAVU_SIM);
    const Program cases[] = {
        {game, "dovavu", {QStringLiteral("--help")}},
        {game, "dovavu", {QStringLiteral("--help-all")}},
        {game, "dovavu", {QStringLiteral("--version")}},
        {sim, "dovavu-sim", {QStringLiteral("--help")}},
        {sim, "dovavu-sim", {QStringLiteral("--version")}},
    };
    for (const Program& c : cases) {
        SCOPED_TRACE(c.name + " " + c.args.join(QLatin1Char(' ')).toStdString());
        const dovavu::test::ProgramRun r = dovavu::test::runProgram(
            c.path, c.args, {.env = noDesktop(), .outputFile = QStringLiteral("/dev/full")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(),
                  c.name + ": cannot write to standard output: No space left on device\n");
    }
}

// Started with standard input or output closed: whatever the program opens first would take the
// stream's number and be read or written as the stream. Each says which stream is closed, with
// the status it gives for that stream's failure; a closed stream it does not use is no matter.
TEST(BothPrograms, SayWhichStandardStreamIsClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QDir(dir.path()).filePath(QStringLiteral("script.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0 click next\n10 quit\n");
    }
    const QString game = QStringLiteral(DOVAVU_GAME);
    const QString sim = QStringLiteral(DOVAVU_SIM);
    const QString replay = QStringLiteral("--replay");
    const QString trace = QStringLiteral("--trace");
    const std::string noInput = "standard input is closed\n";
    const std::string noOutput = "standard output is closed\n";
    const struct {
        const char* closing;  // the shell's redirections
        QString program;
        QStringList args;
        int exitCode;
        std::string err;  // all of standard error
    } cases[] = {
        {"<&-", sim, {}, 2, "dovavu-sim: cannot read the script from standard input: " + noInput},
        {"<&-",
         sim,
         {"-"},
         2,
         "dovavu-sim: cannot read the script from standard input: " + noInput},
        {"<&- >&-",
         sim,
         {"/dev/stdin"},
         2,
         "dovavu-sim: cannot read the script from standard input: " + noInput},
        {">&-",
         sim,
         {script},
         3,
         "dovavu-sim: cannot write the trace to standard output: " + noOutput},
        {">&-", sim, {"--help"}, 1, "dovavu-sim: cannot write to standard output: " + noOutput},
        {">&-", sim, {"--version"}, 1, "dovavu-sim: cannot write to standard output: " + noOutput},
        {"<&-", sim, {script}, 0, ""},
        {">&-", game, {"--version"}, 1, "dovavu: cannot write to standard output: " + noOutput},
        {">&-", game, {"--help-all"}, 1, "dovavu: cannot write to standard output: " + noOutput},
        {"<&-",
         game,
         {replay, "-"},
         2,
         "dovavu: cannot read the recording from standard input: " + noInput},
        {">&-",
         game,
         {replay, script, trace, "-"},
         3,
         "dovavu: cannot write the trace to standard output: " + noOutput},
        {"<&-", game, {"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        const QStringList args =
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("exec \"$@\" ") + QString::fromLatin1(c.closing),
                        QStringLiteral("sh"), c.program} +
            c.args;
        SCOPED_TRACE(QFileInfo(c.program).fileName().toStdString() + " " +
                     c.args.join(QLatin1Char(' ')).toStdString() + " " + c.closing);
        const dovavu::test::ProgramRun r =
            dovavu::test::runProgram(QStringLiteral("/bin/sh"), args, {.env = noDesktop()});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err.toStdString(), c.err);
    }
}

// A script that never ends, through a pipe: each program keeps a copy of it up to the limit and
// no further, then stops, telling the player to give it as a file; the copy leaves nothing
// behind in the temporary folder.
TEST(BothPrograms, RefuseAPipedScriptPastTheLimit) {
    const struct {
        QString path;
        QStringList args;
        std::string script;  // how the message calls it
    } cases[] = {
        {QStringLiteral(DOVAVU_GAME), {QStringLiteral("--replay"), "-"}, "dovavu: the recording"},
        {QStringLiteral(DOVAVU_SIM), {}, "dovavu-sim: the script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        QProcessEnvironment env = noDesktop();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        // Long comment lines, so that the limit comes quickly even in a sanitized build.
        const QStringList args =
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("yes '# %1' | \"$@\"").arg(QString(100, QLatin1Char('x'))),
                        QStringLiteral("sh"), c.path} +
            c.args;
        const dovavu::test::ProgramRun r = dovavu::test::runProgram(
            QStringLiteral("/bin/sh"), args,
            {.env = env, .inChild = [] {
                 // A copy growing past the limit would end the program with SIGXFSZ.
                 const rlimit limit{dovavu::kMaxPipedScriptBytes, dovavu::kMaxPipedScriptBytes};
                 setrlimit(RLIMIT_FSIZE, &limit);
             }});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.toStdString(),
                  c.script +
                      " from standard input is longer than 64 MiB, the most that is kept of a "
                      "script that is not a file: give it as a file\n");
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << "left behind in the temporary folder";
    }
}

void copyPictures(const QString& to) {
    ASSERT_TRUE(QDir().mkpath(to));
    const QDir from(QStringLiteral(DOVAVU_ASSETS_DIR));
    for (const QString& name : from.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(from.filePath(name), QDir(to).filePath(name)));
    }
}

void writeJunk(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a bitmap\n");
}

// An install moved to a folder of its own, started from yet another folder: the pictures are
// found beside it, and the working directory and the installed folder come before the build
// tree's assets folder, in that order.
TEST(InstalledPrograms, FindThePicturesFromWhereTheyAre) {
    QTemporaryDir prefix;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(prefix.isValid() && elsewhere.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/bin")));
    const QString sim = root.filePath(QStringLiteral("usr/bin/dovavu-sim"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DOVAVU_SIM), sim));
    const QString data = root.filePath(QStringLiteral("usr/share/dovavu"));
    copyPictures(data);

    // Level 1 opens, reading blib.bmp.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto play = [&] {
        return run(sim, {QStringLiteral("--level"), QStringLiteral("1")}, env, elsewhere.path(),
                   "100 quit\n");
    };
    Outcome r = play();
    EXPECT_EQ(r.exitCode, 0) << r.err;

    const QString assets = root.filePath(QStringLiteral("usr/bin/assets"));
    ASSERT_TRUE(QDir().mkpath(assets));
    writeJunk(QDir(assets).filePath(QStringLiteral("blib.bmp")));
    r = play();
    EXPECT_EQ(r.exitCode, 0) << "the installed folder comes before assets: " << r.err;

    const QString mine = QDir(elsewhere.path()).filePath(QStringLiteral("blib.bmp"));
    writeJunk(mine);
    r = play();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(QDir::toNativeSeparators(mine).toStdString() + ": not a picture"));

    ASSERT_TRUE(QFile::remove(mine));
    ASSERT_TRUE(QFile::remove(QDir(data).filePath(QStringLiteral("blib.bmp"))));
    r = play();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(
        r.err, HasSubstr(QDir::toNativeSeparators(QDir(assets).filePath(QStringLiteral("blib.bmp")))
                             .toStdString() +
                         ": not a picture"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
