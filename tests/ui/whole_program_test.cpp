// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the program runs it, in a process of its own: a picture file that cannot be read
// ends it with a message and exit status 1, and six victories end it with status 0.
//
// A modal message box cannot be answered from another process under the offscreen platform, so
// this test starts itself again as a "player": that process runs the game's own entry (the one
// main() calls) and plays it as a person would, with Enter on the title window, "p" in each
// level and OK on every message box, writing what each box said to its standard output.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "game_fixture.h"
#include "tests/support/run_program.h"
#include "ui/game.h"

namespace dovavu::test {
namespace {

constexpr const char* kPlayer = "--player";

// Plays whatever the screen shows, a few times a second.
class Player : public QObject {
  public:
    Player() {
        connect(&poll_, &QTimer::timeout, this, &Player::play);
        poll_.start(30);
    }

  private:
    void play() {
        if (QMessageBox* box = openMessageBox()) {
            QStringList shown;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != box && w->isVisible() && !w->objectName().isEmpty()) {
                    shown << w->objectName();
                }
            }
            std::printf("box [%s] shown [%s]: %s\n", qPrintable(box->windowTitle()),
                        qPrintable(shown.join(QLatin1Char(' '))), qPrintable(box->text()));
            std::fflush(stdout);
            box->button(QMessageBox::Ok)->click();
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || !focus->window()->isVisible()) {
            return;
        }
        if (focus->window()->objectName() == QLatin1String("Form1")) {
            press(focus, Qt::Key_Return, 0);
            return;
        }
        // Level 1 is watched for a moment first, long enough for the hero's first picture; the
        // others are won at once, before their blibs can reach the hero (level 3's can within
        // half a second) on however slow a machine.
        if (focus->window() != level_) {
            level_ = focus->window();
            inLevel_.start();
        }
        const bool first = level_->objectName() == QLatin1String("Form2");
        if (!first || inLevel_.elapsed() >= 280) {
            press(focus, Qt::Key_P, 'p');
        }
    }

    // From a timer of its own: a box that the key brings up is answered by the next poll, which
    // could not run while this one waits for the box.
    void press(QWidget* to, Qt::Key key, char character) {
        QTimer::singleShot(0, to, [to, key, character] {
            if (character != 0) {
                QTest::keyClick(to, character);
            } else {
                QTest::keyClick(to, key);
            }
        });
    }
    QTimer poll_;
    QPointer<QWidget> level_;
    QElapsedTimer inLevel_;
};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runPlayer(const QString& workingDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run =
        runProgram(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPlayer)},
                   {.workingDir = workingDir, .env = env});
    return {run.exitCode, QString::fromLocal8Bit(run.out), QString::fromLocal8Bit(run.err)};
}

}  // namespace

class WholeProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void brokenPictureEndsWithItsMessage_data();
    void brokenPictureEndsWithItsMessage();
    void sixVictoriesEndWithStatusZero();
};

void WholeProgramTest::brokenPictureEndsWithItsMessage_data() {
    QTest::addColumn<QString>("file");
    // Read when level 1 opens, and at its first animation tick while the hero falls.
    QTest::newRow("enemy, at the opening") << "blib.bmp";
    QTest::newRow("hero, falling in level 1") << "keltofall.bmp";
}

void WholeProgramTest::brokenPictureEndsWithItsMessage() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The working directory is searched first; a broken file there is not passed over.
    QFile broken(QDir(dir.path()).filePath(file));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a bitmap\n");
    broken.close();

    const Run run = runPlayer(dir.path());
    QCOMPARE(run.exitCode, 1);
    const QStringList boxes = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(boxes.size(), 1);
    // The box names the file, the broken copy's full path and why, and nothing else is left on
    // screen.
    QVERIFY2(boxes[0].startsWith(QStringLiteral("box [Dovavu!] shown []: ")), qPrintable(boxes[0]));
    const QString message = boxes[0].section(QStringLiteral(": "), 1);
    QVERIFY2(message.contains(QLatin1Char('"') + file + QLatin1Char('"')), qPrintable(message));
    const QString path = QDir::toNativeSeparators(QDir(dir.path()).filePath(file));
    QVERIFY2(message.contains(path + QStringLiteral(": not a picture")), qPrintable(message));
    // The same on standard error.
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void WholeProgramTest::sixVictoriesEndWithStatusZero() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = runPlayer(dir.path());
    QCOMPARE(run.exitCode, 0);
    const QStringList boxes = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(boxes.size(), 6);
    QVERIFY2(boxes.last().endsWith(QStringLiteral(
                 "shown [Form7]: Divivar; you have defeated all of my blibz minions!")),
             qPrintable(boxes.last()));
    QVERIFY2(!run.err.contains(QStringLiteral("Cannot load")), qPrintable(run.err));
}

}  // namespace dovavu::test

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], dovavu::test::kPlayer) == 0) {
        dovavu::test::Player player;
        return dovavu::runGame();
    }
    dovavu::test::WholeProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "whole_program_test.moc"
