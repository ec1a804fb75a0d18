// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a program as a shell would, for the tests of either framework. A program that does not
// end in time is killed and the test fails: RunFailure is thrown, which GoogleTest reports as
// the test's failure and Qt Test as the end of the run, with its message either way.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace dovavu::test {

// Every member has a default, so that a test names only what it needs.
struct RunOptions {
    QString workingDir{};  // empty: the test's own
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QByteArray input{};    // written to standard input through a pipe, which is then closed
    QString inputFile{};   // or standard input from this file
    QString outputFile{};  // standard output into this file instead of a pipe
    // Runs in the child just before the program starts (a resource limit, ...).
    std::function<void()> inChild{};
    // Runs once the program has started, before it is waited for.
    std::function<void(QProcess&)> whileRunning{};
    int timeoutMs = 120000;
};

struct ProgramRun {
    int exitCode = -1;  // -1: ended by a signal
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;  // from its start to its end
};

// The program could not be started, or did not end in time and was killed.
class RunFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

ProgramRun runProgram(const QString& program, const QStringList& args,
                      const RunOptions& options = {});

}  // namespace dovavu::test
