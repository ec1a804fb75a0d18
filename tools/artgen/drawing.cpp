// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing.h"

#include <QPaintEngine>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace artgen {

// Supplies the canvas and the shape geometry for the picture code. drawAtScale must get the same
// factor as the blankPicture call it goes with, so that shapes can keep their 1x coordinates. The
// shape functions only compute: they return paths or points for the caller to paint and keep no
// state between calls. drawPathClipped does paint, and hands the painter back with its pen, brush
// and clip as they were.
QImage blankPicture(QSize size, QColor ground) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ground);
    return picture;
}

QImage blankPicture(QSize size, QColor ground, int scale) {
    return blankPicture(size * scale, ground);
}

void drawAtScale(QPainter& p, int scale) {
    if (scale != 1)  // the 1x pictures are drawn exactly as they always were
        p.scale(scale, scale);
}

QPointF rotated(QPointF v, double degrees) {
    const double a = qDegreesToRadians(degrees);
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

void drawPathClipped(QPainter& p, const QPainterPath& path, const QPainterPath& clip) {
    p.save();
    if (p.paintEngine()->type() != QPaintEngine::SVG) {
        p.setClipPath(clip, Qt::IntersectClip);
        p.drawPath(path);
        p.restore();
        return;
    }
    // Copied before the pen is switched off, because its width, style and brush are needed again
    // for the outline below.
    const QPen pen = p.pen();
    p.setPen(Qt::NoPen);
    if (p.brush().style() != Qt::NoBrush)
        p.drawPath(path.intersected(clip));
    if (pen.style() != Qt::NoPen) {
        // The stroke becomes a filled shape that can be cut like any other, so the pen's brush has
        // to serve as the fill. It goes on after the interior to keep the outline on top.
        p.setBrush(pen.brush());
        p.drawPath(QPainterPathStroker(pen).createStroke(path).intersected(clip));
    }
    p.restore();
}

QPainterPath taperedSegment(QPointF from, double fromRadius, QPointF to, double toRadius) {
    QPainterPath ends;
    ends.addEllipse(from, fromRadius, fromRadius);
    QPainterPath end;
    end.addEllipse(to, toRadius, toRadius);
    ends = ends.united(end);

    const QPointF delta = to - from;
    const double d = length(delta);
    if (d <= std::abs(fromRadius - toRadius))
        return ends;  // one disc swallows the other

    const QPointF u = delta / d;
    const QPointF n(-u.y(), u.x());
    // The tangent points lie along m1 and m2 from each centre, tilted off the perpendicular by the
    // difference in radii. Radii 7 and 5 at distance 10 give s = 0.2 and c of about 0.98. The
    // early return above ensures d > 0 and |s| < 1, so the division and the root are both defined.
    const double s = (fromRadius - toRadius) / d;
    const double c = std::sqrt(1.0 - s * s);
    const QPointF m1 = u * s + n * c;
    const QPointF m2 = u * s - n * c;
    QPainterPath body;
    body.addPolygon(QPolygonF{from + m1 * fromRadius, to + m1 * toRadius, to + m2 * toRadius,
                              from + m2 * fromRadius});
    body.closeSubpath();
    return body.united(ends).simplified();
}

std::optional<QPointF> middleJoint(QPointF root, QPointF end, double upper, double lower,
                                   double bend) {
    const QPointF delta = end - root;
    const double d = length(delta);
    if (d > upper + lower || d < std::abs(upper - lower) || d == 0.0)
        return std::nullopt;
    // Law of cosines: with lengths 24 and 23 and a span of 40, the joint lies about 20.6 along the
    // line and 12.3 to its side.
    const double along = (upper * upper - lower * lower + d * d) / (2.0 * d);
    // At full stretch, rounding could push the difference just below zero; the max keeps the root
    // real.
    const double out = std::sqrt(std::max(0.0, upper * upper - along * along));
    const QPointF u = delta / d;
    const QPointF n(-u.y(), u.x());
    return root + u * along + n * (out * bend);
}

QPainterPath smoothOutline(const QPolygonF& corners) {
    QPainterPath path;
    const int n = int(corners.size());
    if (n < 3)
        return path;
    // Wraps an index round the ring. For i = 0 the loop asks for at(-1), and -1 % n is -1 in C++,
    // so n is added before the second modulo to reach the last corner.
    auto at = [&](int i) { return corners[((i % n) + n) % n]; };
    path.moveTo(at(0));
    for (int i = 0; i < n; ++i) {
        // Catmull-Rom through the corners, written as Bezier segments.
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) / 6.0;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) / 6.0;
        path.cubicTo(c1, c2, at(i + 1));
    }
    path.closeSubpath();
    return path;
}

QPainterPath ribbon(QPointF start, double directionDegrees, double length, double waveAmplitude,
                    double wavePhase, double startWidth, double endWidth) {
    constexpr int kSteps = 16;
    const QPointF u = rotated({1.0, 0.0}, directionDegrees);
    const QPointF n(-u.y(), u.x());
    QPolygonF left;
    QPolygonF right;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        // The wave grows along the ribbon: the knotted end barely moves.
        const double sway = waveAmplitude * t * std::sin(wavePhase + t * 2.0 * M_PI);
        const QPointF centre = start + u * (length * t) + n * sway;
        const double half = (startWidth + (endWidth - startWidth) * t) / 2.0;
        left << centre + n * half;
        right << centre - n * half;
    }
    // The fork: the tip's centre is cut back into the ribbon.
    const double lastSway = waveAmplitude * std::sin(wavePhase + 2.0 * M_PI);
    const QPointF notch = start + u * (length - endWidth * 0.9) + n * lastSway;

    QPolygonF outline = left;
    outline << notch;
    // The right edge is walked from tip to start, so the outline goes round once instead of
    // crossing itself.
    for (auto it = right.crbegin(); it != right.crend(); ++it)
        outline << *it;
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

}  // namespace artgen
