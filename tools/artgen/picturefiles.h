// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>

namespace artgen {

// Saves a 24-bit uncompressed Windows bitmap, the only kind the game's sprite
// loader takes, and reads the header back to be sure. Returns an error
// message, empty on success.
QString writeBitmap(const QImage& picture, const QString& path);

// Saves a PNG with plain RGB pixels: no alpha channel, no palette.
QString writePng(const QImage& picture, const QString& path);

// Saves a PNG with straight (not premultiplied) RGBA pixels, as desktop icons are.
QString writeIconPng(const QImage& picture, const QString& path);

// Saves what paint draws on a size x size square as an SVG picture of that view box, titled
// title, and reads it back with Qt SVG to be sure it parses as drawn.
QString writeSvg(const std::function<void(QPainter&)>& paint, int size, const QString& title,
                 const QString& path);

}  // namespace artgen
