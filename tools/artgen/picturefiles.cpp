// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefiles.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QtEndian>

namespace artgen {
namespace {

// Saves pictures and then proves each file by reading it back. The three raster writers go through
// writeAs, which fixes the pixel format, writes, and decodes the file again to compare sizes. They
// then look at raw header bytes, because a decoded image would not show how the file stores its
// pixels. writeSvg follows its own path with the same write-then-read pattern. Each returns an
// empty string on success or a message for the caller to print, and a failed check leaves the file
// in place.
QString writeAs(const QImage& picture, const QString& path, const char* format,
                QImage::Format pixels) {
    QImageWriter writer(path, format);
    if (!writer.write(picture.convertToFormat(pixels))) {
        return QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    }
    QImageReader reader(path);
    // A file that cannot be decoded gives a null image of size 0 x 0, so the size comparison
    // catches that case as well.
    const QImage back = reader.read();
    if (back.size() != picture.size()) {
        return QStringLiteral("%1 does not read back at %2x%3")
            .arg(path)
            .arg(picture.width())
            .arg(picture.height());
    }
    return {};
}

// RGB888 has three bytes per pixel and no alpha, which is what both the 24-bit bitmap and the RGB
// PNG checks expect.
QString writeRgb(const QImage& picture, const QString& path, const char* format) {
    return writeAs(picture, path, format, QImage::Format_RGB888);
}

// Checks the PNG's IHDR: 8 bits per sample (byte 24) and the colour type (byte 25).
QString checkPngHeader(const QString& path, char colourType, const char* what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot reopen %1").arg(path);
    // The 26 bytes cover the 8-byte signature, the chunk's length and type, width and height (4
    // bytes each, up to byte 24), then the two bytes tested. The length test comes first so that
    // at() stays in range on a short file.
    const QByteArray header = file.read(26);
    if (header.size() < 26 || header.at(24) != 8 || header.at(25) != colourType) {
        return QStringLiteral("%1 is not an 8-bit %2 PNG").arg(path, QLatin1String(what));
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
    // The 14-byte file header plus the info header up to the end of its compression field: bit
    // depth sits at 14 + 14 = 28 and compression at 14 + 16 = 30, four bytes long.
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
    return checkPngHeader(path, 2, "RGB");  // 2: RGB, no alpha
}

QString writeIconPng(const QImage& picture, const QString& path) {
    if (QString error = writeAs(picture, path, "png", QImage::Format_RGBA8888); !error.isEmpty())
        return error;
    return checkPngHeader(path, 6, "RGBA");  // 6: RGB with alpha
}

QString writeSvg(const std::function<void(QPainter&)>& paint, int size, const QString& title,
                 const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize({size, size});
    // The view box equals the size, so one painter unit is one unit of the picture and paint can
    // use plain 0 to size coordinates.
    svg.setViewBox(QRect(0, 0, size, size));
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("Drawn by dovavu-artgen"));
    {
        QPainter p;
        if (!p.begin(&svg))
            return QStringLiteral("cannot write %1").arg(path);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        // Ending the painter completes the document, so this must come before the file is read
        // back.
        if (!p.end())
            return QStringLiteral("cannot write %1").arg(path);
    }
    const QSvgRenderer back(path);
    if (!back.isValid())
        return QStringLiteral("%1 does not read back as SVG").arg(path);
    if (back.viewBoxF() != QRectF(0, 0, size, size)) {
        return QStringLiteral("%1 does not read back with the view box 0 0 %2 %2")
            .arg(path)
            .arg(size);
    }
    return {};
}

}  // namespace artgen
