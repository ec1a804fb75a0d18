// SPDX-License-Identifier: GPL-3.0-or-later
// The programs as a player starts them: the game's command line without a desktop session, and
// an installed copy finding its pictures wherever its folder was moved to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int exitCode = -1;  // -1: crashed or never ended
    std::string out;
    std::string err;
};

Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& workingDir = QDir::tempPath(), const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    process.closeWriteChannel();
    Outcome result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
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
