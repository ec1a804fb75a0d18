// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "replay/exit_status.h"
#include "replay/program_edge.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "replay/trace.h"
#include "ui/game.h"
#include "ui/gamepad.h"

namespace {

using dovavu::code;
using dovavu::ExitStatus;

constexpr const char* kProgram = "dovavu";

constexpr const char* kTryWithout = "To try it without one: xvfb-run -a dovavu";

void nameTheGame() {
    // No "!" in the program's name: it becomes the window class and any settings folder.
    QCoreApplication::setApplicationName(QStringLiteral("dovavu"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVAVU_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("dovavu.github.io"));
    // No display name either: the window system would append it to every caption, and a level
    // window's caption is a single blank. The desktop file gives the menus "Dovavu!".
    QGuiApplication::setDesktopFileName(QStringLiteral(DOVAVU_APP_ID));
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
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("Write the play to FILE as it happens, as a script "
                                             "that --replay and dovavu-sim play back exactly."),
                              QStringLiteral("FILE")};
    QCommandLineOption replay{QStringLiteral("replay"),
                              QStringLiteral("Play the recording (or any simulator script) FILE "
                                             "back in real time; keys and clicks are ignored. "
                                             "- or /dev/stdin: standard input (a pipe up to 64 "
                                             "MiB)."),
                              QStringLiteral("FILE")};
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Write to FILE (- for standard output) the JSON Lines "
                                            "trace dovavu-sim writes for the same play."),
                             QStringLiteral("FILE")};
    QCommandLineOption gamepads{QStringLiteral("gamepads"),
                                QStringLiteral("List the game controllers plugged in (name, "
                                               "whether SDL has a mapping for it, GUID) and "
                                               "exit.")};

    explicit Parser(bool showQtOptions) {
        // Qt's options start with a single dash, so every option is a word, never a cluster.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral(
            "Dovavu! - steer the hero across six levels past the blibs to the key.\n"
            "Keys: left and right arrows walk, v jumps, c swings the sword, x thrusts it."));
        parser.addOptions({help, helpAll, version, record, replay, trace, gamepads});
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

struct Files {
    QString record;
    QString replay;
    QString trace;
};

// The exit status when the command line asks for no game (help, version, a mistake); nothing
// when the game should start. platformChosen: the window system was named on the command line.
std::optional<ExitStatus> readCommandLine(int argc, char* argv[], bool& platformChosen,
                                          Files& files) {
    // Read before any window system is touched, so --help and --version work without one.
    QCoreApplication app(argc, argv);
    Parser cl(false);
    if (!cl.parser.parse(app.arguments())) {
        dovavu::say(cl.parser.errorText().toStdString());
        dovavu::tell(cl.parser.helpText().toStdString());
        return ExitStatus::BadInput;
    }
    if (cl.parser.isSet(cl.helpAll)) {
        return dovavu::answer(Parser(true).parser.helpText().toStdString());
    }
    if (cl.parser.isSet(cl.help)) {
        return dovavu::answer(cl.parser.helpText().toStdString());
    }
    if (cl.parser.isSet(cl.version)) {
        return dovavu::answer(std::string(kProgram) + " " DOVAVU_VERSION "\n");
    }
    if (cl.parser.isSet(cl.gamepads)) {
        return static_cast<ExitStatus>(dovavu::listGamepads());
    }
    if (const QStringList extra = cl.parser.positionalArguments(); !extra.isEmpty()) {
        dovavu::say("unexpected argument '" + extra.first().toStdString() + "'.");
        dovavu::tell(cl.parser.helpText().toStdString());
        return ExitStatus::BadInput;
    }
    for (const auto& [option, into] :
         {std::pair{&cl.record, &files.record}, std::pair{&cl.replay, &files.replay},
          std::pair{&cl.trace, &files.trace}}) {
        const QStringList values = cl.parser.values(*option);
        if (values.size() > 1) {
            dovavu::say("--" + option->names().constFirst().toStdString() +
                        " is given more than once.");
            return ExitStatus::BadInput;
        }
        if (!values.isEmpty()) {
            *into = values.constFirst();
        }
    }
    if (!files.record.isEmpty() && !files.replay.isEmpty()) {
        dovavu::say("--record and --replay cannot go together: a replay takes no input to record.");
        return ExitStatus::BadInput;
    }
    platformChosen =
        cl.parser.isSet(QStringLiteral("platform")) || cl.parser.isSet(QStringLiteral("display"));
    return std::nullopt;
}

std::string localName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file descriptor, closed with its owner.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The files the command line names, opened and checked before any window: a recording that
// cannot be written or a script with a bad line stops the game before it starts.
class Session {
  public:
    // Throws the message for a file that cannot be used: ScriptInputError or ScriptError for the
    // script to replay, TraceError for a trace that cannot be written, std::runtime_error for a
    // recording that cannot be written.
    explicit Session(const Files& files) {
        if (!files.replay.isEmpty()) {
            if (dovavu::namesStandardInput(localName(files.replay)) &&
                dovavu::standardInputClosed()) {
                throw dovavu::ScriptInputError(
                    std::string("cannot read the recording from standard input: ") +
                        dovavu::kInputClosed,
                    ExitStatus::BadInput);
            }
            // Read whole once, so that a bad line stops it before the windows open.
            replay_.emplace(localName(files.replay), "recording");
            recordedBy_ = replay_->check();
        }
        if (!files.record.isEmpty()) {
            const std::string name = dovavu::quoted(localName(files.record));
            recordFile_.fd = ::open(QFile::encodeName(files.record).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (recordFile_.fd < 0) {
                throw std::runtime_error("cannot write the recording " + name + ": " +
                                         dovavu::reason(errno));
            }
            recorder_.emplace(recordFile_.fd, name);
            recorder_->header(
                DOVAVU_VERSION,
                QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString());
        }
        if (files.trace == QStringLiteral("-")) {
            if (dovavu::standardOutputClosed()) {
                throw dovavu::TraceError(
                    std::string("cannot write the trace to standard output: ") +
                    dovavu::kOutputClosed);
            }
            trace_.emplace(stdout);
        } else if (!files.trace.isEmpty()) {
            const std::string name = dovavu::quoted(localName(files.trace));
            traceFile_.reset(std::fopen(QFile::encodeName(files.trace).constData(), "wb"));
            if (!traceFile_) {
                throw dovavu::TraceError("cannot write the trace to " + name + ": " +
                                         dovavu::reason(errno));
            }
            trace_.emplace(traceFile_.get(), name);
        }
        if (trace_) {
            flowTrace_.emplace(*trace_);
        }
    }

    // A recording made by another version is played, with a warning that it may differ.
    void warnIfOtherVersion() const {
        if (!replay_) {
            return;
        }
        if (const auto warning =
                dovavu::otherVersionWarning(replay_->name(), recordedBy_, DOVAVU_VERSION)) {
            dovavu::say(*warning);
        }
    }

    void into(dovavu::GameOptions& options) {
        options.recorder = recorder_ ? &*recorder_ : nullptr;
        options.trace = flowTrace_ ? &*flowTrace_ : nullptr;
        options.replay = replay_ ? &*replay_ : nullptr;
    }

    // What the trace still holds goes out; false, with the message, when it cannot.
    bool finish() {
        if (!trace_) {
            return true;
        }
        try {
            trace_->flush();
        } catch (const dovavu::TraceError& e) {
            dovavu::say(e.what());
            return false;
        }
        return true;
    }

  private:
    std::optional<dovavu::ScriptInput> replay_;
    std::string recordedBy_;
    Descriptor recordFile_;
    std::optional<dovavu::ScriptRecorder> recorder_;
    File traceFile_;
    std::optional<dovavu::TraceWriter> trace_;
    std::optional<dovavu::FlowTrace> flowTrace_;
};

QtMessageHandler qtHandler = nullptr;

// Qt ends a program that cannot open its window system with abort(), a core dump and a hint to
// reinstall; a player is better told what is missing.
void windowSystemMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtHandler(type, context, text);
        return;
    }
    dovavu::tell(std::string("Dovavu! could not open a window on the desktop session. ") +
                 kTryWithout + "\n");
    std::_Exit(code(ExitStatus::NoDesktop));
}

}  // namespace

int main(int argc, char* argv[]) {
    dovavu::holdClosedStandardStreams();
    dovavu::nameProgram(kProgram);
    nameTheGame();
    bool platformChosen = false;
    Files files;
    if (const auto status = readCommandLine(argc, argv, platformChosen, files)) {
        return code(*status);
    }
    std::optional<Session> session;
    try {
        session.emplace(files);
    } catch (const std::exception& e) {  // a file that cannot be used, a bad script line
        dovavu::say(e.what());
        return code(dovavu::exitStatus(e));
    }
    session->warnIfOtherVersion();
    if (!platformChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        dovavu::tell(std::string("Dovavu! needs a desktop session (X11 or Wayland); none was "
                                 "found. ") +
                     kTryWithout + "\n");
        return code(ExitStatus::NoDesktop);
    }

    nameTheGame();
    // Qt sends the level window's repaints to X as shared-memory images (MIT-SHM): walking costs
    // the game and its X server together less than plain images do.
    qtHandler = qInstallMessageHandler(windowSystemMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    dovavu::GameOptions options;
    session->into(options);
    const int status = dovavu::runGame(std::move(options));
    return session->finish() ? status : code(ExitStatus::OutputFailed);
}
