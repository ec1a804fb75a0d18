// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "drawing.h"

namespace artgen {
namespace {

// Old olive brass.
const QColor kBrassLight(0xC4, 0xC4, 0x4C);
const QColor kBrass(0x80, 0x80, 0x00);
const QColor kBrassDeep(0x5A, 0x5A, 0x00);
const QColor kBrassInk(0x36, 0x36, 0x00);
const QColor kGleam(0xE4, 0xE4, 0x9A);

constexpr double kInkWidth = 1.5;  // the same outline weight as the blibs

}  // namespace

// Builds the key as one silhouette in 1x coordinates, then paints it in a single pass and lays the
// highlights over it.
QImage drawKey(int scale) {
    QImage picture = blankPicture({66, 41}, QColor(kPaper), scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawAtScale(p, scale);

    const QPointF ringCentre(50.5, 20.5);
    QPainterPath bow;
    bow.addEllipse(ringCentre, 12.6, 12.6);
    QPainterPath hole;
    hole.addEllipse(ringCentre, 5.6, 5.6);
    // Only the ring is cut. The shaft ends at x = 40, past the ring's outer edge at 37.9 but short
    // of the hole's edge at 44.9, so joining it later leaves the hole open.
    bow = bow.subtracted(hole);

    QPainterPath shaft;
    shaft.addRoundedRect(QRectF(4.0, 17.2, 36.0, 6.6), 2.2, 2.2);
    QPainterPath collar;
    collar.addRoundedRect(QRectF(33.0, 15.0, 4.2, 11.0), 1.4, 1.4);

    // The bit: three teeth of different depths under the tip of the shaft.
    QPainterPath bit;
    // The bit starts at y = 22, inside the shaft, whose lower edge is at 23.8. The overlap lets
    // the two merge without a seam.
    bit.addPolygon(QPolygonF{{4.5, 22.0},
                             {4.5, 34.0},
                             {9.5, 34.0},
                             {9.5, 29.5},
                             {12.5, 29.5},
                             {12.5, 32.5},
                             {17.5, 32.5},
                             {17.5, 27.5},
                             {20.5, 27.5},
                             {20.5, 22.0}});
    bit.closeSubpath();

    // United before painting so that the pen follows the outer contour and the hole, with no ink
    // lines where the parts overlap.
    const QPainterPath key = bow.united(shaft).united(collar).united(bit).simplified();

    QLinearGradient shade(0, 7.5, 0, 34);
    shade.setColorAt(0.0, kBrassLight);
    shade.setColorAt(0.45, kBrass);
    shade.setColorAt(1.0, kBrassDeep);
    p.setPen(QPen(kBrassInk, kInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(shade);
    p.drawPath(key);

    // Light catching the top of the shaft and the ring.
    p.setPen(QPen(kGleam, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.0, 18.9), QPointF(31.0, 18.9));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // runs from 100 to 160 degrees, the ring's upper left.
    p.drawArc(QRectF(ringCentre - QPointF(9.4, 9.4), QSizeF(18.8, 18.8)), 100 * 16, 60 * 16);
    return picture;
}

}  // namespace artgen
