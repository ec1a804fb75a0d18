// SPDX-License-Identifier: GPL-3.0-or-later
// dovavu-sim: plays the game headless on a virtual clock from a script of input events and writes
// a JSON Lines trace of what happened to standard output.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "level/pictures.h"
#include "tools/sim/script.h"
#include "tools/sim/simulator.h"
#include "tools/sim/trace.h"
#include "pictures/picture_files.h"

namespace {

constexpr int kBadInput = 2;
constexpr int kPictureFailed = 1;

void say(const std::string& message) {
    std::fprintf(stderr, "dovavu-sim: %s\n", message.c_str());
    std::fflush(stderr);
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
        throw std::runtime_error("--" + option.names().constFirst().toStdString() +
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
        "writes a trace of JSON Lines to standard output."));
    parser.addHelpOption();
    const QCommandLineOption level(QStringLiteral("level"),
                                   QStringLiteral("Start with level N (1 to 6) open."),
                                   QStringLiteral("N"));
    const QCommandLineOption frameTop(QStringLiteral("frame-top"),
                                      QStringLiteral("Outer Top of every level window, in twips "
                                                     "(default 0)."),
                                      QStringLiteral("T"));
    const QCommandLineOption frameHeight(QStringLiteral("frame-height"),
                                         QStringLiteral("Outer Height of every level window, in "
                                                        "twips (default 11520)."),
                                         QStringLiteral("H"));
    parser.addOptions({level, frameTop, frameHeight});
    parser.addPositionalArgument(QStringLiteral("script"),
                                 QStringLiteral("The input events; without it, or with -, "
                                                "standard input."),
                                 QStringLiteral("[SCRIPT]"));
    if (!parser.parse(app.arguments())) {
        throw std::runtime_error(parser.errorText().toStdString());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }

    CommandLine cl;
    if (const auto n = single(parser, level)) {
        bool ok = false;
        cl.options.startLevel = n->toInt(&ok);
        if (!ok || cl.options.startLevel < 1 || cl.options.startLevel > dovavu::kLevelCount ||
            *n != QString::number(cl.options.startLevel)) {
            throw std::runtime_error("--level wants a level from 1 to 6, not \"" +
                                     n->toStdString() + "\"");
        }
    }
    const auto twips = [&](const QCommandLineOption& option, double& into) {
        if (const auto text = single(parser, option)) {
            const auto v = realNumber(*text);
            if (!v) {
                throw std::runtime_error("--" + option.names().constFirst().toStdString() +
                                         " wants a number of twips, not \"" + text->toStdString() +
                                         "\"");
            }
            into = *v;
        }
    };
    twips(frameTop, cl.options.frameTop);
    twips(frameHeight, cl.options.frameHeight);
    const QStringList rest = parser.positionalArguments();
    if (rest.size() > 1) {
        throw std::runtime_error("one script at most, not " + std::to_string(rest.size()) + " (\"" +
                                 rest.join(QStringLiteral("\", \"")).toStdString() + "\")");
    }
    if (!rest.isEmpty()) {
        cl.script = rest.constFirst();
    }
    return cl;
}

std::string readScript(const QString& name) {
    QFile file;
    bool opened = false;
    if (name.isEmpty() || name == QStringLiteral("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        throw std::runtime_error("cannot read the script \"" + name.toStdString() +
                                 "\": " + file.errorString().toStdString());
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error("cannot read the script \"" + name.toStdString() +
                                 "\": " + file.errorString().toStdString());
    }
    return text.toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    // No windows: the picture reader needs no GUI application.
    QCoreApplication app(argc, argv);

    CommandLine cl;
    std::vector<dovavu::sim::ScriptEvent> script;
    try {
        cl = readCommandLine(app);
        script = dovavu::sim::parseScript(readScript(cl.script));
    } catch (const std::exception& e) {
        say(e.what());
        return kBadInput;
    }

    dovavu::PictureFiles pictures;
    dovavu::sim::TraceWriter trace(stdout);
    dovavu::sim::Simulator sim(cl.options, pictures, trace);
    try {
        sim.run(script);
    } catch (const dovavu::PictureError& e) {
        trace.flush();
        say(e.what());
        return kPictureFailed;
    }
    if (!trace.flush()) {
        say("cannot write the trace to standard output");
        return kPictureFailed;
    }
    return 0;
}
