// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ui/game.h"

namespace {

constexpr int kNoDesktop = 1;
constexpr int kBadUsage = 2;

constexpr const char* kTryWithout = "To try it without one: xvfb-run -a dovavu";

void nameTheGame() {
    // No "!" in the program's name: it becomes the window class and any settings folder.
    QCoreApplication::setApplicationName(QStringLiteral("dovavu"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVAVU_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("dovavu.github.io"));
    // No display name either: the window system would append it to every caption, and a level
    // window's caption is a single blank. The desktop file gives the menus "Dovavu!".
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.dovavu.Dovavu"));
}

struct QtOption {
    const char* name;
    const char* valueName;  // null for a switch
    const char* description;
};

// Qt's own window-system options, which QApplication takes from the command line itself: known
// here so that they are not refused, and listed by --help-all.
constexpr QtOption kQtOptions[] = {
    {"platform", "name", "The window system plugin to use (xcb, wayland, offscreen, ...)."},
    {"platformpluginpath", "path", "Where to look for window system plugins."},
    {"platformtheme", "name", "The platform theme to use."},
    {"plugin", "name", "An extra input plugin to load."},
    {"display", "display", "The X server to use."},
    {"qwindowgeometry", "geometry", "The first window's geometry."},
    {"geometry", "geometry", "The first window's geometry."},
    {"qwindowicon", "icon", "The windows' icon."},
    {"qwindowtitle", "title", "The first window's caption."},
    {"title", "title", "The first window's caption."},
    {"name", "name", "The program's name for the window system."},
    {"session", "id", "The session to restore."},
    {"style", "style", "The widget style."},
    {"stylesheet", "file", "A style sheet for the widgets."},
    {"reverse", nullptr, "Lay the windows out right to left."},
    {"widgetcount", nullptr, "Report the number of widgets left at the end."},
    {"nograb", nullptr, "Never grab the mouse or the keyboard."},
    {"dograb", nullptr, "Grab the mouse and the keyboard even under a debugger."},
    {"sync", nullptr, "Talk to the X server synchronously."},
};

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption helpAll{QStringLiteral("help-all"),
                               QStringLiteral("Show this help with Qt's window system options.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};

    explicit Parser(bool showQtOptions) {
        // Qt's options start with a single dash, so every option is a word, never a cluster.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral(
            "Dovavu! - steer the hero across six levels past the blibs to the key.\n"
            "Keys: left and right arrows walk, v jumps, c swings the sword, x thrusts it."));
        parser.addOptions({help, helpAll, version});
        for (const QtOption& qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name),
                                      QString::fromLatin1(qt.description),
                                      QString::fromLatin1(qt.valueName));
            if (!showQtOptions) {
                option.setFlags(QCommandLineOption::HiddenFromHelp);
            }
            parser.addOption(option);
        }
    }
};

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The exit status when the command line asks for no game (help, version, a mistake); nothing
// when the game should start. platformChosen: the window system was named on the command line.
std::optional<int> readCommandLine(int argc, char* argv[], bool& platformChosen) {
    // Read before any window system is touched, so --help and --version work without one.
    QCoreApplication app(argc, argv);
    Parser cl(false);
    if (!cl.parser.parse(app.arguments())) {
        std::fprintf(stderr, "dovavu: %s\n%s", qPrintable(cl.parser.errorText()),
                     qPrintable(cl.parser.helpText()));
        return kBadUsage;
    }
    if (cl.parser.isSet(cl.helpAll)) {
        std::fputs(qPrintable(Parser(true).parser.helpText()), stdout);
        return 0;
    }
    if (cl.parser.isSet(cl.help)) {
        std::fputs(qPrintable(cl.parser.helpText()), stdout);
        return 0;
    }
    if (cl.parser.isSet(cl.version)) {
        std::printf("dovavu %s\n", DOVAVU_VERSION);
        return 0;
    }
    if (const QStringList extra = cl.parser.positionalArguments(); !extra.isEmpty()) {
        std::fprintf(stderr, "dovavu: unexpected argument '%s'.\n%s", qPrintable(extra.first()),
                     qPrintable(cl.parser.helpText()));
        return kBadUsage;
    }
    platformChosen =
        cl.parser.isSet(QStringLiteral("platform")) || cl.parser.isSet(QStringLiteral("display"));
    return std::nullopt;
}

QtMessageHandler qtHandler = nullptr;

// Qt ends a program that cannot open its window system with abort(), a core dump and a hint to
// reinstall; a player is better told what is missing.
void windowSystemMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "Dovavu! could not open a window on the desktop session. %s\n",
                 kTryWithout);
    std::fflush(stderr);
    std::_Exit(kNoDesktop);
}

}  // namespace

int main(int argc, char* argv[]) {
    nameTheGame();
    bool platformChosen = false;
    if (const auto status = readCommandLine(argc, argv, platformChosen)) {
        return *status;
    }
    if (!platformChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Dovavu! needs a desktop session (X11 or Wayland); none was found. %s\n",
                     kTryWithout);
        return kNoDesktop;
    }

    nameTheGame();
    qtHandler = qInstallMessageHandler(windowSystemMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    return dovavu::runGame();
}
