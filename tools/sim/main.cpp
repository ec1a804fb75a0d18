// SPDX-License-Identifier: GPL-3.0-or-later
// dovavu-sim: plays the game headless on a virtual clock from a script of input events and writes
// a JSON Lines trace of what happened to standard output.

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "content/level_design.h"
#include "level/pictures.h"
#include "pictures/picture_files.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "tools/sim/simulator.h"

namespace {

// Exit statuses, one per cause; --help lists them.
constexpr int kPictureFailed = 1;
constexpr int kBadInput = 2;
constexpr int kOutputFailed = 3;

// The command line or the script cannot be used.
class BadInput : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Something the simulator writes cannot be written.
class OutputFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void say(const std::string& message) {
    std::fprintf(stderr, "dovavu-sim: %s\n", message.c_str());
    std::fflush(stderr);
}

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

std::optional<double> realNumber(const QString& text) {
    const std::string s = text.toStdString();
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// The option's single value, or nothing when it is not given. Throws the message for a bad one.
std::optional<QString> single(const QCommandLineParser& parser, const QCommandLineOption& option) {
    const QStringList values = parser.values(option);
    if (values.isEmpty()) {
        return std::nullopt;
    }
    if (values.size() > 1) {
        throw BadInput("--" + option.names().constFirst().toStdString() +
                       " is given more than once");
    }
    return values.constFirst();
}

struct CommandLine {
    dovavu::sim::SimOptions options;
    QString script;  // empty or "-": standard input
};

CommandLine readCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays Dovavu! without windows on a virtual clock, fed by a script of input events, and "
        "writes a trace of JSON Lines to standard output.\n\n"
        "Exit status: 0 the script was played; 1 a picture file cannot be read; 2 bad input (the "
        "command line or a script line); 3 the trace cannot be written (or the copy of a script "
        "read from a pipe)."));
    // Qt's own help option would also offer --help-all, for options this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    parser.addVersionOption();
    const QCommandLineOption level(
        QStringLiteral("level"),
        QStringLiteral("Start with level N (1 to %1) open.").arg(dovavu::kLevelCount),
        QStringLiteral("N"));
    const QCommandLineOption frameTop(QStringLiteral("frame-top"),
                                      QStringLiteral("Outer Top of every level window, in twips "
                                                     "(default 0)."),
                                      QStringLiteral("T"));
    const QCommandLineOption frameHeight(
        QStringLiteral("frame-height"),
        QStringLiteral("Outer Height of every level window, in twips (default %1).")
            .arg(dovavu::kDefaultOuterHeightTwips),
        QStringLiteral("H"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("What the trace holds: full (the default) has the state after every frame "
                       "tick; events only the start line, the windows and the messages."),
        QStringLiteral("full|events"));
    parser.addOptions({level, frameTop, frameHeight, trace});
    parser.addPositionalArgument(QStringLiteral("script"),
                                 QStringLiteral("The input events; without it, or with -, "
                                                "standard input."),
                                 QStringLiteral("[SCRIPT]"));
    if (!parser.parse(app.arguments())) {
        throw BadInput(parser.errorText().toStdString());
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(std::fflush(stdout) == 0 ? 0 : kOutputFailed);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }

    CommandLine cl;
    if (const auto n = single(parser, level)) {
        bool ok = false;
        cl.options.startLevel = n->toInt(&ok);
        if (!ok || cl.options.startLevel < 1 || cl.options.startLevel > dovavu::kLevelCount ||
            *n != QString::number(cl.options.startLevel)) {
            throw BadInput("--level wants a level from 1 to " +
                           std::to_string(dovavu::kLevelCount) + ", not \"" + n->toStdString() +
                           "\"");
        }
    }
    const auto twips = [&](const QCommandLineOption& option, double& into) {
        if (const auto text = single(parser, option)) {
            const auto v = realNumber(*text);
            if (!v) {
                throw BadInput("--" + option.names().constFirst().toStdString() +
                               " wants a number of twips, not \"" + text->toStdString() + "\"");
            }
            into = *v;
        }
    };
    twips(frameTop, cl.options.frameTop);
    twips(frameHeight, cl.options.frameHeight);
    if (const auto detail = single(parser, trace)) {
        if (*detail == QStringLiteral("full")) {
            cl.options.detail = dovavu::sim::TraceDetail::Full;
        } else if (*detail == QStringLiteral("events")) {
            cl.options.detail = dovavu::sim::TraceDetail::Events;
        } else {
            throw BadInput("--trace wants full or events, not \"" + detail->toStdString() + "\"");
        }
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() > 1) {
        throw BadInput("one script at most, not " + std::to_string(rest.size()) + " (\"" +
                       rest.join(QStringLiteral("\", \"")).toStdString() + "\")");
    }
    if (!rest.isEmpty()) {
        cl.script = rest.constFirst();
    }
    return cl;
}

// The script is read twice: once to check every line, so that a bad line stops the run before
// anything is traced, and once to play it. Neither pass holds more than a line. A regular file is
// read again from where it started; anything else (a pipe, a terminal) is copied on the first
// pass to a temporary file, which is played.
class ScriptInput {
  public:
    explicit ScriptInput(const QString& name) {
        if (name.isEmpty() || name == QStringLiteral("-")) {
            file_ = stdin;
            name_ = "standard input";
        } else {
            name_ = "\"" + name.toStdString() + "\"";
            file_ = std::fopen(QFile::encodeName(name).constData(), "rb");
            if (!file_) {
                throw BadInput("cannot read the script " + name_ + ": " + reason(errno));
            }
            owned_ = file_;
        }
        struct stat info {};
        if (fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode)) {
            start_ = ftello(file_);
        }
        if (start_ < 0) {
            copy_ = temporaryFile();
        }
    }
    ~ScriptInput() {
        if (owned_) {
            std::fclose(owned_);
        }
        if (copy_) {
            std::fclose(copy_);
        }
        for (std::FILE* f : readings_) {
            std::fclose(f);
        }
    }
    ScriptInput(const ScriptInput&) = delete;
    ScriptInput& operator=(const ScriptInput&) = delete;

    // Reads the whole script once; throws ScriptError at its first bad line. Returns the version
    // of the game that recorded it, or nothing for a script written by hand.
    std::string check() {
        dovavu::ScriptReader reader(source(file_, copy_));
        while (reader.next()) {
        }
        return reader.recordedBy();
    }

    // The script again from its start, for playing.
    dovavu::ScriptReader replay() {
        std::FILE* from = file_;
        if (copy_) {
            if (std::fflush(copy_) != 0 || std::fseek(copy_, 0, SEEK_SET) != 0) {
                throw OutputFailed("cannot keep a copy of the script from " + name_ + ": " +
                                   reason(errno));
            }
            from = copy_;
        }
        // Each reading on its own open file, so that two can go on side by side.
        std::FILE* again =
            std::fopen(("/proc/self/fd/" + std::to_string(fileno(from))).c_str(), "rb");
        if (!again || fseeko(again, copy_ ? 0 : start_, SEEK_SET) != 0) {
            throw BadInput("cannot read the script " + name_ + " again: " + reason(errno));
        }
        readings_.push_back(again);
        return dovavu::ScriptReader(source(again, nullptr));
    }

  private:
    // Unnamed from the start, so nothing is left behind however the program ends.
    std::FILE* temporaryFile() const {
        QByteArray path = QFile::encodeName(QDir::tempPath()) + "/dovavu-sim-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) {
            throw OutputFailed("cannot make a temporary copy of the script from " + name_ + " in " +
                               QDir::tempPath().toStdString() + ": " + reason(errno));
        }
        unlink(path.constData());
        std::FILE* file = fdopen(fd, "w+b");
        if (!file) {
            const int error = errno;
            close(fd);
            throw OutputFailed("cannot make a temporary copy of the script from " + name_ + ": " +
                               reason(error));
        }
        return file;
    }

    dovavu::ScriptReader::Source source(std::FILE* in, std::FILE* copy) const {
        return [in, copy, name = name_](char* into, std::size_t size) {
            errno = 0;
            const std::size_t n = std::fread(into, 1, size, in);
            if (n < size && std::ferror(in)) {
                throw BadInput("cannot read the script " + name + ": " + reason(errno));
            }
            if (copy && n > 0 && std::fwrite(into, 1, n, copy) != n) {
                throw OutputFailed("cannot keep a copy of the script from " + name + ": " +
                                   reason(errno));
            }
            return n;
        };
    }

    std::FILE* file_ = nullptr;
    std::FILE* owned_ = nullptr;
    std::FILE* copy_ = nullptr;
    std::vector<std::FILE*> readings_;
    std::string name_;
    off_t start_ = -1;
};

}  // namespace

int main(int argc, char* argv[]) {
    // No windows: the picture reader needs no GUI application.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dovavu-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVAVU_VERSION));

    CommandLine cl;
    std::optional<ScriptInput> input;
    try {
        cl = readCommandLine(app);
        input.emplace(cl.script);
        const std::string recordedBy = input->check();
        if (!recordedBy.empty() && recordedBy != DOVAVU_VERSION) {
            say("the script was recorded by dovavu " + recordedBy + ", this is " + DOVAVU_VERSION +
                ": its replay may differ from the game that was played");
        }
    } catch (const OutputFailed& e) {
        say(e.what());
        return kOutputFailed;
    } catch (const std::exception& e) {  // BadInput, ScriptError
        say(e.what());
        return kBadInput;
    }

    dovavu::PictureFiles pictures;
    dovavu::TraceWriter trace(stdout);
    dovavu::sim::Simulator sim(cl.options, pictures, trace);
    // What the trace holds so far goes out before the message that stops it.
    const auto stop = [&trace](const std::exception& e, int status) {
        try {
            trace.flush();
        } catch (const dovavu::TraceError& lost) {
            say(lost.what());
        }
        say(e.what());
        return status;
    };
    try {
        dovavu::ScriptReader script = input->replay();
        dovavu::ScriptReader ahead = input->replay();
        sim.run(script, ahead);
        trace.flush();
    } catch (const dovavu::TraceError& e) {
        say(e.what());
        return kOutputFailed;
    } catch (const OutputFailed& e) {
        return stop(e, kOutputFailed);
    } catch (const dovavu::PictureError& e) {
        return stop(e, kPictureFailed);
    } catch (const std::exception& e) {  // the script changed between its two readings
        return stop(e, kBadInput);
    }
    return 0;
}
