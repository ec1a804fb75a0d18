// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/bmp_header.h"

#include <QtEndian>
#include <algorithm>

namespace dovavu {
namespace {

// The info header sizes whose fields Qt reads where they are: the old OS/2 one, Windows' first,
// the OS/2 2.x one (Windows' first and fields Qt may skip), and Windows' fourth and fifth.
bool qtReads(std::uint32_t infoSize) {
    return infoSize == 12 || infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124;
}

}  // namespace

std::optional<QString> bitmapUnusable(const QByteArray& head, std::int64_t fileSize) {
    const std::int64_t held = std::min<std::int64_t>(head.size(), fileSize);
    const auto cutShort = [] {
        return QStringLiteral("truncated (the bitmap's header is cut short)");
    };
    if (held < 18) {
        return cutShort();
    }
    const char* h = head.constData();
    const std::uint32_t infoSize = qFromLittleEndian<quint32>(h + 14);
    if (infoSize == 52 || infoSize == 56) {
        // Windows' second and third headers: Qt reads them as the old OS/2 one.
        return QStringLiteral("BMP header size %1 is not supported").arg(infoSize);
    }
    if (!qtReads(infoSize)) {
        return QStringLiteral("unknown BMP header size %1").arg(infoSize);
    }
    if (held < 14 + infoSize) {
        return cutShort();
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    int bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    if (infoSize == 12) {  // 16-bit sizes, never compressed, the whole palette
        width = qFromLittleEndian<qint16>(h + 18);
        height = qFromLittleEndian<qint16>(h + 20);
        bits = qFromLittleEndian<quint16>(h + 24);
    } else {
        width = qFromLittleEndian<qint32>(h + 18);
        height = qFromLittleEndian<qint32>(h + 22);
        bits = qFromLittleEndian<quint16>(h + 28);
        compression = qFromLittleEndian<quint32>(h + 30);
        colours = qFromLittleEndian<quint32>(h + 46);
    }
    // Run-length coded pixels may stop before the last row, and Qt leaves the rest unwritten.
    // Compression 3 is bit fields for Windows and Huffman coding for OS/2.
    const bool bitFields = compression == 3 && infoSize != 64;
    if (compression != 0 && !bitFields) {
        return QStringLiteral("compressed BMP pictures are not supported (compression %1)")
            .arg(compression);
    }
    const bool depthRead =
        bitFields ? bits == 16 || bits == 32
                  : bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!depthRead) {
        return QStringLiteral("unsupported BMP pixel format (%1 bits a pixel%2)")
            .arg(bits)
            .arg(bitFields ? QStringLiteral(" in bit fields") : QString());
    }

    // Qt reads the masks and the palette right after the header, and the pixels from where the
    // file header says or, if that is earlier, right after the palette.
    const std::int64_t masks = bitFields && infoSize < 108 ? 12 : 0;
    const std::int64_t paletteColours = bits > 8 ? 0 : colours != 0 ? colours : 1 << bits;
    const std::int64_t headerEnd =
        14 + infoSize + masks + paletteColours * (infoSize == 12 ? 3 : 4);
    if (fileSize < headerEnd) {
        return cutShort();
    }
    const std::int64_t pixelsAt = qFromLittleEndian<quint32>(h + 10);
    if (pixelsAt > fileSize) {
        return QStringLiteral("truncated (the pixels should start at byte %1 of a %2-byte file)")
            .arg(pixelsAt)
            .arg(fileSize);
    }
    if (width <= 0 || height == 0) {
        return std::nullopt;  // no pixels: Qt refuses it
    }
    const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
    const std::int64_t rows = height < 0 ? -height : height;
    const std::int64_t rowsHeld = (fileSize - std::max(pixelsAt, headerEnd)) / rowBytes;
    if (rowsHeld < rows) {
        return QStringLiteral("truncated (pixel data for %1 of its %2 rows)")
            .arg(rowsHeld)
            .arg(rows);
    }
    return std::nullopt;
}

std::optional<QString> colourPastPalette(const QImage& picture) {
    const int colours = picture.colorCount();
    if (colours == 0 || colours >= 1 << picture.depth()) {
        return std::nullopt;
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int index = picture.pixelIndex(x, y);
            if (index >= colours) {
                return QStringLiteral(
                           "pixel %1,%2 is colour %3, past the %4 colours of its palette")
                    .arg(x)
                    .arg(y)
                    .arg(index)
                    .arg(colours);
            }
        }
    }
    return std::nullopt;
}

}  // namespace dovavu
