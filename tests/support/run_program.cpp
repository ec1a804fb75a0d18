// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/run_program.h"

#include <QElapsedTimer>

namespace dovavu::test {

// Runs one program to its end and returns its exit code, output and duration. The options are
// applied before the start because QProcess uses them when it launches the child. Input is then
// queued, whileRunning gets its turn, and the final wait feeds the pipes and gathers output.
ProgramRun runProgram(const QString& program, const QStringList& args, const RunOptions& options) {
    const QString command = (QStringList{program} + args).join(QLatin1Char(' '));
    QProcess process;
    if (!options.workingDir.isEmpty()) {
        process.setWorkingDirectory(options.workingDir);
    }
    process.setProcessEnvironment(options.env);
    if (!options.inputFile.isEmpty()) {
        process.setStandardInputFile(options.inputFile);
    }
    if (!options.outputFile.isEmpty()) {
        process.setStandardOutputFile(options.outputFile);
    }
    if (options.inChild) {
        process.setChildProcessModifier(options.inChild);
    }
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted()) {
        throw RunFailure(command.toStdString() +
                         " did not start: " + process.errorString().toStdString());
    }
    if (options.inputFile.isEmpty()) {
        process.write(options.input);
        // Without this, a program that reads to the end of its input would wait until the timeout.
        process.closeWriteChannel();
    }
    // Time spent in this callback counts towards run.ms but not timeoutMs, whose wait begins
    // afterwards.
    if (options.whileRunning) {
        options.whileRunning(process);
    }
    // waitForFinished() is false for a program that has already ended, too.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        // The division drops fractions: 1500 ms reads as 1 s.
        throw RunFailure(command.toStdString() + " did not end within " +
                         std::to_string(options.timeoutMs / 1000) + " s and was killed");
    }
    ProgramRun run;
    run.ms = timer.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace dovavu::test
