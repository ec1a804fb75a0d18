// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <optional>

namespace artgen {

// Pure white: the level's ground, so a sprite's box vanishes against it.
inline constexpr QRgb kPaper = qRgb(255, 255, 255);

// A fresh picture filled with one colour, in a format QPainter draws into
// directly (it is converted to 24-bit only when saved).
QImage blankPicture(QSize size, QColor ground);

// The same picture for a screen of scale times the pixels: scale times the size, and the
// painter's grid in the 1x picture's pixels, so every drawing draws the same shapes finer.
QImage blankPicture(QSize size, QColor ground, int scale);
void drawAtScale(QPainter& p, int scale);

// v turned by the given angle; positive turns clockwise on screen (y points down).
QPointF rotated(QPointF v, double degrees);

double length(QPointF v);

// A limb part: two discs joined by their outer tangents, so it narrows
// smoothly from one end to the other.
QPainterPath taperedSegment(QPointF from, double fromRadius, QPointF to, double toRadius);

// Where the middle joint of a two-part limb (elbow, knee) goes when the limb
// spans from root to end. bend (+1 or -1) picks the side the joint sticks out
// to. Nothing if the end is out of reach.
std::optional<QPointF> middleJoint(QPointF root, QPointF end, double upper, double lower,
                                   double bend);

// Draws path with the painter's pen and brush, cut to clip. Qt's SVG writer leaves clipping out,
// so there the cut is made on the shapes themselves and the scalable icon looks as drawn.
void drawPathClipped(QPainter& p, const QPainterPath& path, const QPainterPath& clip);

// A closed outline passing smoothly through every corner of the polygon.
QPainterPath smoothOutline(const QPolygonF& corners);

// A ribbon along a wavy line, narrowing from startWidth to endWidth, with a
// forked end like a cloth tail.
QPainterPath ribbon(QPointF start, double directionDegrees, double length, double waveAmplitude,
                    double wavePhase, double startWidth, double endWidth);

}  // namespace artgen
