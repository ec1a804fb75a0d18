// SPDX-License-Identifier: GPL-3.0-or-later
// dovavu-sim: plays the game headless on a virtual clock from a script of input events and writes
// a JSON Lines trace of what happened to standard output.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include "content/level_design.h"
#include "level/pictures.h"
#include "pictures/picture_files.h"
#include "replay/exit_status.h"
#include "replay/program_edge.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "replay/trace.h"
#include "tools/sim/simulator.h"

namespace {

using dovavu::ExitStatus;

// Turns the command line into options and a script, checks the script, then plays it with the
// trace going to standard output. readCommandLine() either fills a CommandLine or notes that help
// or version was answered, in which case main() ends at once. Bad arguments, and whatever check()
// finds in the script, throw before the simulator exists, so they come with no half-played run.
// Errors while playing reach a second handler, which sends out the lines traced so far before it
// reports them.
constexpr const char* kProgram = "dovavu-sim";

// The command line cannot be used.
class BadInput : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The option's single value, or nothing when it is not given. Throws the message for a bad one.
std::optional<QString> single(const QCommandLineParser& parser, const QCommandLineOption& option) {
    // None of the options is given a default value, so an empty list means the option is absent.
    // "--level=" yields one empty string instead, which goes on to the caller's own check.
    const QStringList values = parser.values(option);
    if (values.isEmpty()) {
        return std::nullopt;
    }
    // The parser collects repeats, so "--level 2 --level 3" arrives here as two values; refusing
    // them avoids a silent choice between the two.
    if (values.size() > 1) {
        throw BadInput("--" + option.names().constFirst().toStdString() +
                       " is given more than once");
    }
    return values.constFirst();
}

// What readCommandLine() hands to main(). options and detail start at their defaults and only a
// given option overwrites them. Once answered is set, the other fields have not been filled in and
// must not be used.
struct CommandLine {
    dovavu::sim::SimOptions options;
    dovavu::TraceDetail detail = dovavu::TraceDetail::Full;
    QString script;  // empty, "-" or "/dev/stdin": standard input
    // --help or --version was answered instead: how the program ends.
    std::optional<ExitStatus> answered;
};

// Throws BadInput at the first problem, looking at the syntax, then the level, the frame top, the
// frame height, the trace detail and the number of scripts. Help and version are answered between
// the syntax and the values, so "--help --level 99" shows the help, while "--help" beside an
// unknown option is an error.
CommandLine readCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays Dovavu! without windows on a virtual clock, fed by a script of input events, and "
        "writes a trace of JSON Lines to standard output.\n\n"
        "Exit status: 0 the script was played; 1 a picture file cannot be read (or this help "
        "cannot be written); 2 bad input (the command line, a script that cannot be read, a "
        "script line, a piped script longer than 64 MiB, or a script that changed while it was "
        "played); 3 the trace cannot be written (or the copy of a piped script)."));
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
    parser.addPositionalArgument(
        QStringLiteral("script"),
        QStringLiteral("The input events; without it, or with - or "
                       "/dev/stdin, standard input (a pipe up to 64 MiB)."),
        QStringLiteral("[SCRIPT]"));
    // parse() only reports a failure, where process() would print it and exit by itself; this way
    // the message and the exit status stay in main()'s hands.
    if (!parser.parse(app.arguments())) {
        throw BadInput(parser.errorText().toStdString());
    }
    CommandLine cl;
    if (parser.isSet(help)) {
        cl.answered = dovavu::answer(parser.helpText().toStdString());
        return cl;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        cl.answered = dovavu::answer(std::string(kProgram) + " " DOVAVU_VERSION "\n");
        return cl;
    }
    if (const auto n = single(parser, level)) {
        bool ok = false;
        cl.options.startLevel = n->toInt(&ok);
        // toInt() also accepts spellings such as "03" or "+3". Writing the number back and
        // comparing refuses them: "03" reads as 3, which is written "3".
        if (!ok || cl.options.startLevel < 1 || cl.options.startLevel > dovavu::kLevelCount ||
            *n != QString::number(cl.options.startLevel)) {
            throw BadInput("--level wants a level from 1 to " +
                           std::to_string(dovavu::kLevelCount) + ", not \"" + n->toStdString() +
                           "\"");
        }
    }
    // Leaves 'into' alone when the option is absent, so the default from SimOptions stands.
    const auto twips = [&](const QCommandLineOption& option, double& into) {
        if (const auto text = single(parser, option)) {
            const auto v = dovavu::realNumber(text->toStdString());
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
            cl.detail = dovavu::TraceDetail::Full;
        } else if (*detail == QStringLiteral("events")) {
            cl.detail = dovavu::TraceDetail::Events;
        } else {
            throw BadInput("--trace wants full or events, not \"" + detail->toStdString() + "\"");
        }
    }
    const QStringList rest = parser.positionalArguments();
    // For the arguments a and b the message ends in: not 2 ("a", "b"). The join supplies the inner
    // quotes, the literals around it the outer ones.
    if (rest.size() > 1) {
        throw BadInput("one script at most, not " + std::to_string(rest.size()) + " (\"" +
                       rest.join(QStringLiteral("\", \"")).toStdString() + "\")");
    }
    if (!rest.isEmpty()) {
        cl.script = rest.constFirst();
    }
    return cl;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to come before anything opens a file: the system hands out the lowest free descriptor,
    // so with a standard stream closed a later open could land on its number.
    dovavu::holdClosedStandardStreams();
    dovavu::nameProgram(kProgram);
    // No windows: the picture reader needs no GUI application.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dovavu-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVAVU_VERSION));

    CommandLine cl;
    // Optional because it can only be built once the script's name is known, inside the try, yet
    // must live on for the run after it.
    std::optional<dovavu::ScriptInput> input;
    try {
        cl = readCommandLine(app);
        if (cl.answered) {
            return dovavu::code(*cl.answered);
        }
        const std::string script = QFile::encodeName(cl.script).toStdString();
        // A closed standard input matters only when the script is to come from it; a script named
        // as a file does not pass through here.
        if (dovavu::namesStandardInput(script) && dovavu::standardInputClosed()) {
            dovavu::say(std::string("cannot read the script from standard input: ") +
                        dovavu::kInputClosed);
            return dovavu::code(ExitStatus::BadInput);
        }
        input.emplace(script, "script");
        // Another version is no error: the warning is said and the script is played all the same.
        if (const auto warning =
                dovavu::otherVersionWarning(input->name(), input->check(), DOVAVU_VERSION)) {
            dovavu::say(*warning);
        }
    } catch (const std::exception& e) {  // BadInput, ScriptError, ScriptInputError
        dovavu::say(e.what());
        return dovavu::code(dovavu::exitStatus(e));
    }

    // Tested only after the script, so a bad command line or script is reported first and decides
    // the exit status.
    if (dovavu::standardOutputClosed()) {
        dovavu::say(std::string("cannot write the trace to standard output: ") +
                    dovavu::kOutputClosed);
        return dovavu::code(ExitStatus::OutputFailed);
    }
    dovavu::PictureFiles pictures;
    // The order of these declarations matters: the observer refers to the trace, and the simulator
    // to the pictures and the observer. Destruction runs backwards, so each goes before what it
    // refers to.
    dovavu::TraceWriter trace(stdout);
    dovavu::FlowTrace observer(trace, cl.detail);
    dovavu::sim::Simulator sim(cl.options, pictures, observer);
    try {
        sim.run(*input);
        // Flushed inside the try so that a failure to write the last lines still ends in a message
        // and its own exit status, not in Ok.
        trace.flush();
    } catch (const std::runtime_error& e) {  // a picture, the trace, the script read again
        // What the trace holds so far goes out before the message that stops it.
        if (dynamic_cast<const dovavu::TraceError*>(&e) == nullptr) {
            // Skipped after a TraceError, since then it is the output itself that has failed.
            try {
                trace.flush();
            } catch (const dovavu::TraceError& lost) {
                // A failed flush gets its own message, but the exit status below still comes from
                // the error that stopped the run.
                dovavu::say(lost.what());
            }
        }
        dovavu::say(e.what());
        return dovavu::code(dovavu::exitStatus(e));
    }
    return dovavu::code(ExitStatus::Ok);
}
