// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A play's recording and trace, written into a folder of the test's own: a test's game records
// with 'recorder' and traces with 'trace', and the files are read back once it is done.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

#include "replay/recorder.h"
#include "replay/trace.h"

namespace dovavu::test {

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RecordedFiles {
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("play.txt"));
    const QString tracePath = dir.filePath(QStringLiteral("play.jsonl"));
    const int recordFile = ::open(qPrintable(recordPath), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::FILE* const traceFile = std::fopen(qPrintable(tracePath), "wb");
    // Closed once the game (of a class built on this one), the recorder and the trace are gone.
    struct Closer {
        int fd;
        std::FILE* file;
        ~Closer() {
            if (fd >= 0) {
                ::close(fd);
            }
            if (file != nullptr) {
                std::fclose(file);
            }
        }
    } closeFiles{recordFile, traceFile};
    ScriptRecorder recorder{recordFile, "the recording"};
    TraceWriter writer{traceFile, "the trace"};
    FlowTrace trace{writer};
};

}  // namespace dovavu::test
