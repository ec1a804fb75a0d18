// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows bitmaps looked at before and after Qt decodes them. Qt's reader accepts bitmaps it
// cannot fill (run-length data that stops early, rows cut short, a header whose size it reads as
// another kind) and leaves the pixels it never wrote as whatever the memory held: the picture
// comes out white, black or garbage. Only bitmaps whose every pixel the file gives are let
// through.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace dovavu {

// The most of a bitmap's start that bitmapUnusable() needs: the file header and the largest
// info header.
inline constexpr qint64 kBitmapHeadBytes = 14 + 124;

// Whether a file starting with these bytes is a Windows bitmap.
inline bool isBitmap(const QByteArray& head) {
    return head.startsWith("BM");
}

// Why the bitmap whose first bytes are head (up to kBitmapHeadBytes of a fileSize-byte file)
// would leave pixels undefined, or nothing when it would not or Qt refuses it anyway.
std::optional<QString> bitmapUnusable(const QByteArray& head, std::int64_t fileSize);

// Why a decoded picture cannot be used: a pixel names a colour its palette does not hold (Qt
// would draw it black or transparent).
std::optional<QString> colourPastPalette(const QImage& picture);

}  // namespace dovavu
