// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefiles.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace artgen {
namespace {

QString writeRgb(const QImage& picture, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
        return QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    }
    QImageReader reader(path);
    const QImage back = reader.read();
    if (back.size() != picture.size()) {
        return QStringLiteral("%1 does not read back at %2x%3")
            .arg(path)
            .arg(picture.width())
            .arg(picture.height());
    }
    return {};
}

}  // namespace

QString writeBitmap(const QImage& picture, const QString& path) {
    if (QString error = writeRgb(picture, path, "bmp"); !error.isEmpty())
        return error;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot reopen %1").arg(path);
    const QByteArray header = file.read(34);
    if (header.size() < 34 || !header.startsWith("BM")) {
        return QStringLiteral("%1 has no bitmap header").arg(path);
    }
    const auto bitsPerPixel = qFromLittleEndian<quint16>(header.constData() + 28);
    const auto compression = qFromLittleEndian<quint32>(header.constData() + 30);
    if (bitsPerPixel != 24 || compression != 0) {
        return QStringLiteral("%1 came out at %2 bits per pixel, compression %3")
            .arg(path)
            .arg(bitsPerPixel)
            .arg(compression);
    }
    return {};
}

QString writePng(const QImage& picture, const QString& path) {
    if (QString error = writeRgb(picture, path, "png"); !error.isEmpty())
        return error;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot reopen %1").arg(path);
    const QByteArray header = file.read(26);
    // IHDR: bit depth at byte 24, colour type at 25 (2 = RGB, no alpha).
    if (header.size() < 26 || header.at(24) != 8 || header.at(25) != 2) {
        return QStringLiteral("%1 is not an 8-bit RGB PNG").arg(path);
    }
    return {};
}

}  // namespace artgen
