// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "ui/game.h"

namespace {

constexpr int kNoDesktop = 1;
constexpr int kBadUsage = 2;
constexpr int kOutputFailed = 3;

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
                                             "back in real time; keys and clicks are ignored."),
                              QStringLiteral("FILE")};
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Write to FILE (- for standard output) the JSON Lines "
                                            "trace dovavu-sim writes for the same play."),
                             QStringLiteral("FILE")};

    explicit Parser(bool showQtOptions) {
        // Qt's options start with a single dash, so every option is a word, never a cluster.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral(
            "Dovavu! - steer the hero across six levels past the blibs to the key.\n"
            "Keys: left and right arrows walk, v jumps, c swings the sword, x thrusts it."));
        parser.addOptions({help, helpAll, version, record, replay, trace});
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
std::optional<int> readCommandLine(int argc, char* argv[], bool& platformChosen, Files& files) {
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
    for (const auto& [option, into] :
         {std::pair{&cl.record, &files.record}, std::pair{&cl.replay, &files.replay},
          std::pair{&cl.trace, &files.trace}}) {
        const QStringList values = cl.parser.values(*option);
        if (values.size() > 1) {
            std::fprintf(stderr, "dovavu: --%s is given more than once.\n",
                         qPrintable(option->names().constFirst()));
            return kBadUsage;
        }
        if (!values.isEmpty()) {
            *into = values.constFirst();
        }
    }
    if (!files.record.isEmpty() && !files.replay.isEmpty()) {
        std::fprintf(stderr,
                     "dovavu: --record and --replay cannot go together: a replay takes "
                     "no input to record.\n");
        return kBadUsage;
    }
    platformChosen =
        cl.parser.isSet(QStringLiteral("platform")) || cl.parser.isSet(QStringLiteral("display"));
    return std::nullopt;
}

std::string quoted(const QString& name) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string.
    std::string text(1, '"');
    text += name.toStdString();
    text += '"';
    return text;
}

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The files the command line names, opened and checked before any window: a recording that
// cannot be written or a script with a bad line stops the game before it starts.
class Session {
  public:
    // Throws the message for a file that cannot be used.
    explicit Session(const Files& files) {
        if (!files.replay.isEmpty()) {
            replayName_ = quoted(files.replay);
            replayFile_ = open(files.replay, "rb", "cannot read the recording ");
            // Read whole once, so that a bad line stops it before the windows open.
            dovavu::ScriptReader check(source());
            while (check.next()) {
            }
            recordedBy_ = check.recordedBy();
            if (std::fseek(replayFile_.get(), 0, SEEK_SET) != 0) {
                throw std::runtime_error("cannot read the recording " + replayName_ +
                                         " again: " + reason(errno));
            }
            replay_.emplace(source());
            aheadFile_ = open(files.replay, "rb", "cannot read the recording ");
            replayAhead_.emplace(source(aheadFile_.get()));
        }
        if (!files.record.isEmpty()) {
            recordFile_ = open(files.record, "w", "cannot write the recording ");
            recorder_.emplace(recordFile_.get(), quoted(files.record));
            recorder_->header(
                DOVAVU_VERSION,
                QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString());
        }
        if (files.trace == QStringLiteral("-")) {
            trace_.emplace(stdout);
        } else if (!files.trace.isEmpty()) {
            traceFile_ = open(files.trace, "wb", "cannot write the trace to ");
            trace_.emplace(traceFile_.get(), quoted(files.trace));
        }
    }

    // A recording made by another version is played, with a warning that it may differ.
    void warnIfOtherVersion() const {
        if (!recordedBy_.empty() && recordedBy_ != DOVAVU_VERSION) {
            std::fprintf(stderr,
                         "dovavu: %s was recorded by dovavu %s, this is %s: its replay may "
                         "differ from the game that was played.\n",
                         replayName_.c_str(), recordedBy_.c_str(), DOVAVU_VERSION);
        }
    }

    void into(dovavu::GameOptions& options) {
        options.recorder = recorder_ ? &*recorder_ : nullptr;
        options.trace = trace_ ? &*trace_ : nullptr;
        options.replay = replay_ ? &*replay_ : nullptr;
        options.replayAhead = replayAhead_ ? &*replayAhead_ : nullptr;
    }

    // What the trace still holds goes out; false, with the message, when it cannot.
    bool finish() {
        if (!trace_) {
            return true;
        }
        try {
            trace_->flush();
        } catch (const dovavu::TraceError& e) {
            std::fprintf(stderr, "dovavu: %s\n", e.what());
            return false;
        }
        return true;
    }

  private:
    static File open(const QString& name, const char* mode, const std::string& what) {
        File file(std::fopen(QFile::encodeName(name).constData(), mode));
        if (!file) {
            throw std::runtime_error(what + quoted(name) + ": " + reason(errno));
        }
        return file;
    }

    dovavu::ScriptReader::Source source(std::FILE* from = nullptr) const {
        return [file = from ? from : replayFile_.get(), name = replayName_](char* into,
                                                                            std::size_t size) {
            errno = 0;
            const std::size_t n = std::fread(into, 1, size, file);
            if (n < size && std::ferror(file)) {
                throw std::runtime_error("cannot read the recording " + name + ": " +
                                         reason(errno));
            }
            return n;
        };
    }

    File replayFile_;
    std::string replayName_;
    std::string recordedBy_;
    std::optional<dovavu::ScriptReader> replay_;
    File aheadFile_;
    std::optional<dovavu::ScriptReader> replayAhead_;
    File recordFile_;
    std::optional<dovavu::ScriptRecorder> recorder_;
    File traceFile_;
    std::optional<dovavu::TraceWriter> trace_;
};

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
    Files files;
    if (const auto status = readCommandLine(argc, argv, platformChosen, files)) {
        return *status;
    }
    std::optional<Session> session;
    try {
        session.emplace(files);
    } catch (const std::exception& e) {  // a file that cannot be used, a bad script line
        std::fprintf(stderr, "dovavu: %s\n", e.what());
        return kBadUsage;
    }
    session->warnIfOtherVersion();
    if (!platformChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Dovavu! needs a desktop session (X11 or Wayland); none was found. %s\n",
                     kTryWithout);
        return kNoDesktop;
    }

    nameTheGame();
    // A level window sends a few small rectangles to the X server a hundred times a second. With
    // shared-memory images the server answers every one of them, which wakes two of our threads
    // per paint; plain images are copied at once and answered by nothing. A player's own choice
    // of the setting stands.
    if (!set("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    qtHandler = qInstallMessageHandler(windowSystemMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    dovavu::GameOptions options;
    session->into(options);
    const int status = dovavu::runGame(std::move(options));
    return session->finish() ? status : kOutputFailed;
}
