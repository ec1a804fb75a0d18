// SPDX-License-Identifier: GPL-3.0-or-later
#include "blibart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "drawing.h"

namespace artgen {
namespace {

// Blib skin, from sunlit top to shaded belly, and the ink it is outlined in.
struct Skin {
    // light, mid and dark become the gradient stops at 0, 0.45 and 1 in paintSkin; the eyelids use
    // the light half of the ramp and the feet the dark half.
    QColor light;
    QColor mid;
    QColor dark;
    QColor ink;
    // A flat fill with no gradient of its own, so it has to sit between mid and dark to show on
    // the body without looking like a hole.
    QColor spot;
};

// The colours are matched to the fields by position and all have one type, so a swapped pair still
// compiles and merely paints wrong.
const Skin kLiveSkin{QColor(0xA6, 0xE8, 0x70), QColor(0x5C, 0xBE, 0x34), QColor(0x2A, 0x7E, 0x18),
                     QColor(0x1C, 0x44, 0x12), QColor(0x47, 0x9C, 0x27)};
// Dead blibs fade to the colour of old pond weed.
const Skin kDeadSkin{QColor(0xC4, 0xCE, 0xB4), QColor(0x97, 0xA6, 0x8A), QColor(0x68, 0x78, 0x5E),
                     QColor(0x38, 0x42, 0x30), QColor(0x80, 0x8F, 0x74)};

// The eye colours come in threes, light, middle and deep, in the order paintEyeball takes them for
// its gradient stops.
const QColor kEyePinkLight(0xFF, 0xD6, 0xEA);
const QColor kEyePink(0xFF, 0x86, 0xC1);
const QColor kEyePinkDeep(0xD9, 0x4C, 0x94);
const QColor kDeadEyeLight(0xF2, 0xD8, 0xE2);
const QColor kDeadEye(0xDA, 0xA2, 0xBA);
const QColor kDeadEyeDeep(0xB0, 0x7A, 0x92);
const QColor kMouthTop(0x7A, 0x14, 0x26);
const QColor kMouthBottom(0x3A, 0x05, 0x0F);
const QColor kTooth(0xFF, 0xDC, 0x3A);
const QColor kToothInk(0x8E, 0x68, 0x00);
const QColor kDullTooth(0xE4, 0xD0, 0x78);
const QColor kTongue(0xEE, 0x6C, 0x92);
const QColor kTongueDeep(0xB8, 0x3A, 0x62);

// Round joins keep sharp tips, such as those of teeth, claws and crown, from growing long mitre
// spikes; round caps carry an open line half its width past each end.
QPen inkPen(QColor colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// lightAt and radius are in the same units as shape, so a caller that transforms the shape has to
// transform the light point too. Beyond the radius the gradient stays at dark. The painter keeps
// this pen and brush afterwards, so callers set their own before drawing more.
void paintSkin(QPainter& p, const QPainterPath& shape, const Skin& skin, QPointF lightAt,
               double radius, double inkWidth) {
    QRadialGradient shade(lightAt, radius);
    shade.setColorAt(0.0, skin.light);
    shade.setColorAt(0.45, skin.mid);
    shade.setColorAt(1.0, skin.dark);
    p.setPen(inkPen(skin.ink, inkWidth));
    p.setBrush(shade);
    p.drawPath(shape);
}

// A big round eye, lit from the upper left.
void paintEyeball(QPainter& p, const QRectF& eye, QColor light, QColor mid, QColor deep, QColor ink,
                  double inkWidth) {
    // For an 18 x 18.2 eye the light sits 3.24 left of and 3.64 above the centre, with a radius of
    // 11.16. The lower right rim is about 13.9 away, past the last stop, and so gets the full deep
    // colour.
    QRadialGradient shade(eye.center() - QPointF(eye.width() * 0.18, eye.height() * 0.2),
                          eye.width() * 0.62);
    shade.setColorAt(0.0, light);
    shade.setColorAt(0.55, mid);
    shade.setColorAt(1.0, deep);
    p.setPen(inkPen(ink, inkWidth));
    p.setBrush(shade);
    p.drawEllipse(eye);
}

// rx and ry are half-widths, and glint is the highlight's radius. The highlight moves with the
// pupil's size: for 3.4 x 3.8 it lies 1.19 left and 1.52 up, and a radius of 1.15 keeps it within
// the black.
void paintPupil(QPainter& p, QPointF centre, double rx, double ry, double glint) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawEllipse(centre, rx, ry);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(centre + QPointF(-rx * 0.35, -ry * 0.4), glint, glint);
}

// A scowling lid: skin pulled down over the eye above the line from a to b.
void paintLid(QPainter& p, const QRectF& eye, QPointF a, QPointF b, const Skin& skin,
              double inkWidth) {
    // a and b may lie outside the eye, and should, so that the lid spans its whole width: the
    // ball's outline trims the lid to shape.
    QPainterPath ball;
    ball.addEllipse(eye);
    QPainterPath lid;
    lid.moveTo(a);
    lid.lineTo(b);
    // The far corners rise a little above the eye, so the lid's upper rim comes from the ball's
    // curve and not from this straight edge.
    lid.lineTo(b.x(), eye.top() - inkWidth);
    lid.lineTo(a.x(), eye.top() - inkWidth);
    lid.closeSubpath();
    lid = lid.intersected(ball);

    // The shade ends at the lower end of the scowl line, since the lid reaches down no further
    // than that.
    QLinearGradient shade(0, eye.top(), 0, std::max(a.y(), b.y()));
    shade.setColorAt(0.0, skin.light);
    shade.setColorAt(1.0, skin.mid);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(lid);

    QPainterPath line;
    line.moveTo(a);
    line.lineTo(b);
    p.setPen(inkPen(skin.ink, inkWidth));
    p.setBrush(Qt::NoBrush);
    drawPathClipped(p, line, ball);

    // The lid's fill covers the inner half of the outline paintEyeball drew, so the outline is
    // drawn once more on top.
    p.setPen(inkPen(skin.ink, inkWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(eye);
}

// A tooth standing on a lip, `at` of the way along it; its tip points to the
// lip's left as the lip is drawn (into the mouth when lips run clockwise).
struct Tooth {
    double at;
    double width;   // fraction of the lip's length
    double length;  // in pixels
};

// Teeth are painted in the order given, a later one over its neighbour where they touch. Callers
// fill the mouth before this and ink its outline after, so that the outline covers the edge where
// the teeth meet the lip.
void paintTeeth(QPainter& p, const QPainterPath& mouth, const QPainterPath& lip,
                const std::vector<Tooth>& teeth, QColor fill, double inkWidth) {
    p.setPen(inkPen(kToothInk, inkWidth));
    p.setBrush(fill);
    for (const Tooth& tooth : teeth) {
        // On a curve pointAtPercent takes its argument as the Bezier parameter, so even steps in
        // `at` are not exactly even distances along the lip. The clamp keeps a tooth near a corner
        // within the 0 to 1 that Qt accepts.
        const QPointF a = lip.pointAtPercent(std::clamp(tooth.at - tooth.width / 2, 0.0, 1.0));
        const QPointF b = lip.pointAtPercent(std::clamp(tooth.at + tooth.width / 2, 0.0, 1.0));
        // a and b must differ, or this divides by zero: a tooth needs some width, and must not lie
        // wholly past an end of the lip, where both points clamp to the same place.
        const QPointF along = (b - a) / length(b - a);
        // With y growing downward, a lip drawn rightward, along (1, 0), gives (0, 1), so its teeth
        // hang down; one drawn leftward gives (0, -1), and its teeth stand up. Reversing a lip
        // would turn its teeth out of the mouth.
        const QPointF normal(-along.y(), along.x());
        const QPointF tip = (a + b) / 2 + normal * tooth.length;
        // Roots tucked under the lip so no gum shows between teeth.
        const QPointF rootA = a - normal * inkWidth * 2;
        const QPointF rootB = b - normal * inkWidth * 2;
        QPainterPath shape;
        shape.moveTo(rootA);
        // The control points are the middles of the sides pushed outward by 8% of the tooth's
        // length, about 0.37 for a length of 4.6, which makes the sides bulge slightly instead of
        // running straight.
        shape.quadTo((a + tip) / 2 - along * tooth.length * 0.08, tip);
        shape.quadTo((b + tip) / 2 + along * tooth.length * 0.08, rootB);
        shape.closeSubpath();
        // The tucked roots lie beyond the lip, so the mouth is passed along to bound what is
        // drawn.
        drawPathClipped(p, shape, mouth);
    }
}

// Drawn without a pen, because the teeth still have to go on top and the callers ink the mouth's
// outline after them.
void paintMouthInside(QPainter& p, const QPainterPath& mouth) {
    const QRectF box = mouth.boundingRect();
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0.0, kMouthTop);
    shade.setColorAt(1.0, kMouthBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(mouth);
}

// Each spot is mapped as a rectangle and its ellipse drawn upright in the result. That is exact
// for moves and scalings, such as the slump of a dead blib; a rotation would give the larger
// bounding box instead. Nothing clips the spots, so their places must lie inside the body.
void paintSpots(QPainter& p, const Skin& skin, const QTransform& shape,
                const std::vector<QRectF>& spots) {
    p.setPen(Qt::NoPen);
    p.setBrush(skin.spot);
    for (const QRectF& spot : spots)
        p.drawEllipse(shape.mapRect(spot));
}

// ---------------------------------------------------------------------------
// The blib, drawn on a 66 x 41 grid with the feet on the bottom edge.

constexpr double kBlibInk = 1.5;

// Takes no transform, unlike paintDeadFace: a live blib is not flattened, so these are plain grid
// coordinates.
void paintLiveFace(QPainter& p) {
    const Skin& skin = kLiveSkin;
    for (const bool left : {true, false}) {
        const QRectF eye = left ? QRectF(14.5, 2.4, 18, 18.2) : QRectF(33.5, 2.4, 18, 18.2);
        paintEyeball(p, eye, kEyePinkLight, kEyePink, kEyePinkDeep, skin.ink, kBlibInk);
        // Pupils squint toward the middle: beady and mean.
        const double inward = left ? 2.0 : -2.0;
        // The pupil goes on before the lid, which may then cover its top. The left one moves from
        // the eye's centre at (23.5, 11.5) to (25.5, 13.1), the right one from (42.5, 11.5) to
        // (40.5, 13.1).
        paintPupil(p, eye.center() + QPointF(inward, 1.6), 3.4, 3.8, 1.15);
        // Both ends lie one unit outside the eye, so the line crosses all of it. For the left eye
        // it falls from (13.5, 6) to (33.5, 9.8): lower toward the middle, which makes the scowl.
        const QPointF outer(left ? eye.left() - 1 : eye.right() + 1, eye.top() + 3.6);
        const QPointF inner(left ? eye.right() + 1 : eye.left() - 1, eye.top() + 7.4);
        paintLid(p, eye, outer, inner, skin, kBlibInk);
    }

    // The upper lip runs left to right and the lower one back again, sharing both corners.
    // paintTeeth relies on these directions to point the teeth into the mouth.
    QPainterPath upperLip;
    upperLip.moveTo(11.5, 21.8);
    upperLip.cubicTo(22, 27.6, 44, 27.6, 54.5, 21.8);
    QPainterPath lowerLip;
    lowerLip.moveTo(54.5, 21.8);
    lowerLip.cubicTo(50.5, 36.4, 15.5, 36.4, 11.5, 21.8);
    QPainterPath mouth = upperLip;
    // The lower lip starts exactly where the upper one ends, so joining them adds no visible edge;
    // a corner changed in one lip must change in the other.
    mouth.connectPath(lowerLip);
    mouth.closeSubpath();

    paintMouthInside(p, mouth);
    std::vector<Tooth> upper;
    // Seven teeth centred from 0.1 to 0.9, about 0.133 apart and 0.12 wide, leave a sliver between
    // neighbours. i * 0.8 is worked out first, so the division is not an integer one.
    for (int i = 0; i < 7; ++i)
        upper.push_back({0.1 + i * 0.8 / 6, 0.12, 4.6});
    paintTeeth(p, mouth, upperLip, upper, kTooth, 0.6);
    std::vector<Tooth> lower;
    for (int i = 0; i < 6; ++i)
        lower.push_back({0.17 + i * 0.66 / 5, 0.125, 3.9});
    paintTeeth(p, mouth, lowerLip, lower, kTooth, 0.6);

    p.setPen(inkPen(skin.ink, kBlibInk));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

// squash must be the transform the body was drawn with, or the face slides off it. It is applied
// to the points and not to the painter, so the ink keeps an even width and is not thinned by the
// flattening.
void paintDeadFace(QPainter& p, const QTransform& squash) {
    const Skin& skin = kDeadSkin;
    for (const bool left : {true, false}) {
        const QRectF eye =
            squash.mapRect(left ? QRectF(14.5, 4.0, 18, 17.0) : QRectF(33.5, 4.0, 18, 17.0));
        paintEyeball(p, eye, kDeadEyeLight, kDeadEye, kDeadEyeDeep, skin.ink, kBlibInk);
        // Crossed-out eyes: this one bit its last.
        const QPointF c = eye.center();
        // Taken from the eye after squashing, so the cross flattens with it: an eye now 18.54 x
        // 13.6 gets arms reaching about 4.4 sideways and 3.5 up and down.
        const double rx = eye.width() * 0.24;
        const double ry = eye.height() * 0.26;
        p.setPen(inkPen(skin.ink, 2.0));
        p.drawLine(c + QPointF(-rx, -ry), c + QPointF(rx, ry));
        p.drawLine(c + QPointF(-rx, ry), c + QPointF(rx, -ry));
    }

    // A slack, crooked mouth hanging open.
    QPainterPath upperLip;
    // The right corner is one unit lower than the left before squashing, which gives the crooked
    // look. Mapping the end and control points gives the same curve as mapping the finished curve
    // would.
    upperLip.moveTo(squash.map(QPointF(16.5, 25.5)));
    upperLip.cubicTo(squash.map(QPointF(26, 22.6)), squash.map(QPointF(40, 23.4)),
                     squash.map(QPointF(49.5, 26.5)));
    QPainterPath lowerLip;
    lowerLip.moveTo(squash.map(QPointF(49.5, 26.5)));
    lowerLip.cubicTo(squash.map(QPointF(46, 35.6)), squash.map(QPointF(21, 35.2)),
                     squash.map(QPointF(16.5, 25.5)));
    QPainterPath mouth = upperLip;
    mouth.connectPath(lowerLip);
    mouth.closeSubpath();

    paintMouthInside(p, mouth);
    // A gap where a tooth was knocked out.
    paintTeeth(p, mouth, upperLip, {{0.15, 0.15, 4.2}, {0.31, 0.15, 3.8}, {0.63, 0.15, 4.0}},
               kDullTooth, 0.6);
    // This lip runs from right to left, so 0.2 is the tooth near the right corner and 0.8 the one
    // near the left.
    paintTeeth(p, mouth, lowerLip, {{0.2, 0.16, 3.2}, {0.8, 0.16, 3.4}}, kDullTooth, 0.6);

    p.setPen(inkPen(skin.ink, kBlibInk));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);

    // The tongue lolls out over the lower lip, off to one side.
    const QPointF root = lowerLip.pointAtPercent(0.36);
    // Painted after the mouth's outline so that it hangs over the lip. root comes from a lip
    // already squashed, so the offsets from it are not squashed again.
    QPainterPath tongue;
    // The sides start 1.5 above the lip, inside the mouth, so the tongue seems to come out of it.
    tongue.moveTo(root + QPointF(-4.2, -1.5));
    tongue.cubicTo(root + QPointF(-4.8, 4.5), root + QPointF(-2.5, 9.0), root + QPointF(0.6, 9.0));
    tongue.cubicTo(root + QPointF(3.6, 9.0), root + QPointF(4.6, 4.8), root + QPointF(3.8, -1.5));
    tongue.closeSubpath();
    QLinearGradient shade(root, root + QPointF(0, 9));
    shade.setColorAt(0.0, kTongueDeep);
    shade.setColorAt(0.35, kTongue);
    shade.setColorAt(1.0, kTongue);
    p.setPen(inkPen(skin.ink, 1.1));
    p.setBrush(shade);
    p.drawPath(tongue);
    p.setPen(inkPen(kTongueDeep, 0.8));
    p.drawLine(root + QPointF(0.1, 1.0), root + QPointF(0.4, 5.8));
}

// The whole blib on its 66 x 41 grid, into whatever the painter is set up to draw on.
void paintBlib(QPainter& p, bool dead) {
    const Skin& skin = dead ? kDeadSkin : kLiveSkin;
    // A dead blib slumps: the same body, flattened down onto its feet.
    const double bottom = 37.0;
    const double flatten = dead ? 0.8 : 1.0;
    // QTransform applies the last call to a point first: x moves by -1, then the scaling, then the
    // move down. For a dead blib y becomes 0.8y + 7.4, so 37 stays at 37 while the body's top goes
    // from 6.2 to 12.36; x = 33 lands on 32.96, so the widening stays centred. For a live one all
    // three steps change nothing.
    QTransform squash;
    squash.translate(0, bottom * (1 - flatten));
    squash.scale(dead ? 1.03 : 1.0, flatten);
    squash.translate(dead ? -1.0 : 0.0, 0);

    // Stubby feet first, so the body overlaps their tops.
    p.setPen(inkPen(skin.ink, kBlibInk));
    // The feet are not squashed, so live and dead blibs stand on the same line.
    for (const double x : {17.5, 48.5}) {
        QRadialGradient shade(QPointF(x - 2, 35.5), 9);
        shade.setColorAt(0.0, skin.mid);
        shade.setColorAt(1.0, skin.dark);
        p.setBrush(shade);
        p.drawEllipse(QPointF(x, 37.2), 7.8, 3.7);
    }

    // Clockwise from the left flank over the top, mirrored about x = 33. Its bottom at 36.4 lies
    // below the tops of the feet at 33.5, which it covers.
    QPainterPath body;
    body.moveTo(3.5, 27.5);
    body.cubicTo(3.5, 12.5, 17, 6.2, 33, 6.2);
    body.cubicTo(49, 6.2, 62.5, 12.5, 62.5, 27.5);
    body.cubicTo(62.5, 33.6, 52, 36.4, 33, 36.4);
    body.cubicTo(14, 36.4, 3.5, 33.6, 3.5, 27.5);
    body.closeSubpath();
    // The light point is squashed with the body, so the highlight keeps its place on it. The
    // radius of 42 just about reaches the right flank, 41.5 away on a live blib.
    paintSkin(p, squash.map(body), skin, squash.map(QPointF(24, 12)), 42, kBlibInk);
    paintSpots(p, skin, squash,
               {QRectF(6.5, 24, 4, 3.4), QRectF(9.5, 30, 2.6, 2.2), QRectF(56, 23, 3.6, 3.2),
                QRectF(53.5, 30.5, 2.4, 2.0)});

    if (dead) {
        paintDeadFace(p, squash);
    } else {
        paintLiveFace(p);
    }
}

}  // namespace

// drawAtScale has to come before paintBlib, which knows no scale and draws in grid units alone.
// The paper colour fills the background here, where drawIcon leaves it transparent.
QImage drawBlib(bool dead, int scale) {
    QImage picture = blankPicture({66, 41}, QColor(kPaper), scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawAtScale(p, scale);
    paintBlib(p, dead);
    return picture;
}

// Draws into the square of side size at the painter's origin, over whatever is there. The caller
// chooses antialiasing and background, and gets its transform, pen and brush back.
void paintIcon(QPainter& p, double size) {
    // The live blib's ink spans x 2.75 to 63.25 and y 1.65 to 41.65 of its grid: that width,
    // with a hair of margin, fills the square, and the blib sits in its middle.
    const double side = 62.0;
    // The middle of that ink: (2.75 + 63.25) / 2 is 33 and (1.65 + 41.65) / 2 is 21.65. The ink is
    // 60.5 wide, so a side of 62 leaves 0.75 on the left and right. These numbers must follow any
    // change to the body, eyes, feet or kBlibInk.
    const QPointF centre(33.0, 21.65);
    p.save();
    // Scaling first lets the move be given in grid units: (-2, 9.35) brings the blib's centre to
    // (31, 31), the middle of the 62-unit square, whatever the size.
    p.scale(size / side, size / side);
    p.translate(side / 2 - centre.x(), side / 2 - centre.y());
    paintBlib(p, false);
    p.restore();
}

QImage drawIcon(int size) {
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before the blib is drawn,
    // which leaves the corners untouched.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn afresh at every size rather than scaled down from the largest, so small icons stay
    // crisp.
    paintIcon(p, size);
    return picture;
}

// ---------------------------------------------------------------------------
// Evil Blib, lord of the blibs: the same creature grown huge, crowned, and
// very pleased with himself.

namespace {

constexpr double kLordInk = 4.0;
const QColor kTitleGrey(192, 192, 192);
// An opaque grey, so it looks like a shadow only on a lighter ground such as kTitleGrey; the two
// have to be changed together.
const QColor kShadow(0xA6, 0xA6, 0xA6);
const QColor kGold(0xF4, 0xC4, 0x2C);
const QColor kGoldLight(0xFF, 0xEC, 0x9A);
const QColor kGoldDeep(0xB4, 0x7C, 0x08);
const QColor kGoldInk(0x5C, 0x3A, 0x00);
const QColor kRuby(0xD8, 0x10, 0x38);
const QColor kRubyLight(0xFF, 0x8A, 0xA0);
const QColor kClaw(0xF6, 0xEE, 0xCC);
const QColor kVein(0xD0, 0x3A, 0x78);

// u points along the claw and n across it. The base is 0.9 of size wide, and the tip ends a tenth
// of size to one side of the axis, which with the uneven control points gives a hook. Raised hands
// pass angles around -90, feet around 90.
void paintClaw(QPainter& p, QPointF base, double directionDegrees, double size) {
    const QPointF u = rotated({1, 0}, directionDegrees);
    const QPointF n(-u.y(), u.x());
    QPainterPath claw;
    claw.moveTo(base + n * size * 0.45);
    claw.quadTo(base + u * size * 0.6 + n * size * 0.35, base + u * size + n * size * 0.1);
    claw.quadTo(base + u * size * 0.45 - n * size * 0.1, base - n * size * 0.45);
    claw.closeSubpath();
    p.setPen(inkPen(kLiveSkin.ink, 2.5));
    p.setBrush(kClaw);
    p.drawPath(claw);
}

// side is 1 for the arm on the picture's left and -1 for the other, and mirrors the light and the
// claws. The arm goes first, then the claws, then the palm over their roots.
void paintArm(QPainter& p, QPointF shoulder, QPointF hand, double side) {
    const Skin& skin = kLiveSkin;
    paintSkin(p, taperedSegment(shoulder, 19, hand, 13), skin, hand + QPointF(-6 * side, -8), 46,
              kLordInk);
    // Three claws raised in glee.
    for (int i = -1; i <= 1; ++i) {
        // For side 1 the claws stand at -134, -108 and -82 degrees, for side -1 at -46, -72 and
        // -98: mirror images about straight up.
        const double angle = -90 + side * (-18 + i * 26);
        // Rooted 11 from the hand's centre, within the palm's radius of 13.5, so the palm hides
        // the open base and about 12.5 of the claw's 15 shows.
        paintClaw(p, hand + rotated({11, 0}, angle), angle, 15);
    }
    QPainterPath palm;
    palm.addEllipse(hand, 13.5, 13.5);
    paintSkin(p, palm, skin, hand + QPointF(-5 * side, -6), 20, kLordInk);
}

void paintCrown(QPainter& p) {
    p.save();
    // The crown is drawn about its own origin, so that it tilts around its middle. Untilted, the
    // band's lower edge at 18 would come to 62, the top of the body.
    p.translate(131, 44);
    p.rotate(-9);  // worn at a rakish tilt

    QPainterPath crown;
    crown.moveTo(-34, 16);
    crown.lineTo(-38, -14);
    crown.lineTo(-22, 0);
    crown.lineTo(-12, -24);
    crown.lineTo(0, -4);
    crown.lineTo(12, -24);
    crown.lineTo(22, 0);
    crown.lineTo(38, -14);
    crown.lineTo(34, 16);
    crown.closeSubpath();
    QLinearGradient shine(-38, -24, 30, 18);
    shine.setColorAt(0.0, kGoldLight);
    shine.setColorAt(0.45, kGold);
    shine.setColorAt(1.0, kGoldDeep);
    p.setPen(inkPen(kGoldInk, 3.0));
    p.setBrush(shine);
    p.drawPath(crown);

    // The band across the bottom.
    p.setBrush(kGoldDeep);
    // Slightly wider and lower than the crown's base, so it covers the bottom edge at y = 16. It
    // keeps the crown's pen.
    p.drawRoundedRect(QRectF(-36, 6, 72, 12), 3, 3);

    // Balls on the points and rubies in the band.
    p.setBrush(kGold);
    for (const QPointF tip :
         {QPointF(-38, -14), QPointF(-12, -24), QPointF(12, -24), QPointF(38, -14)}) {
        p.drawEllipse(tip, 4.5, 4.5);
    }
    for (const double x : {-20.0, 0.0, 20.0}) {
        QRadialGradient gem(QPointF(x - 1.5, 10.5), 6);
        gem.setColorAt(0.0, kRubyLight);
        gem.setColorAt(1.0, kRuby);
        p.setPen(inkPen(kGoldInk, 2.0));
        p.setBrush(gem);
        p.drawEllipse(QPointF(x, 12), x == 0.0 ? 5.0 : 4.0, 4.0);
    }
    p.restore();
}

void paintLordEye(QPainter& p, const QRectF& eye, bool left) {
    const Skin& skin = kLiveSkin;
    paintEyeball(p, eye, kEyePinkLight, kEyePink, kEyePinkDeep, skin.ink, kLordInk);

    // Bloodshot with rage.
    p.save();
    QPainterPath ball;
    ball.addEllipse(eye);
    // The veins start on the rim, so their round caps would stick out of the eye. The clip is
    // dropped again before the lid and brow, because the brow has to reach beyond the eye.
    p.setClipPath(ball);
    p.setPen(inkPen(kVein, 1.6));
    const QPointF c = eye.center();
    const double r = eye.width() / 2;
    for (const double angle : {150.0, 175.0, 200.0, 25.0, 0.0, -20.0}) {
        // From the rim to 0.55 of the radius, with the middle turned 6 degrees one way and the end
        // 4 the other, so that the vein bends.
        const QPointF edge = c + rotated({r, 0}, angle);
        const QPointF mid = c + rotated({r * 0.72, 0}, angle + 6);
        const QPointF end = c + rotated({r * 0.55, 0}, angle - 4);
        QPainterPath vein;
        vein.moveTo(edge);
        vein.quadTo(mid, end);
        p.drawPath(vein);
    }
    p.restore();

    // Slit pupils fixed on the hero.
    const double inward = left ? 7.0 : -7.0;
    // The same inward squint as on the small blib: the pupils come to (100, 110) and (162, 110),
    // evenly about the middle of the face at x = 131.
    const QPointF pupil = c + QPointF(inward, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    QPainterPath slit;
    slit.moveTo(pupil + QPointF(0, -17));
    // A quadratic curve reaches halfway to its control point, so an offset of 9 on either side
    // makes a slit 9 wide in all, and 34 high.
    slit.quadTo(pupil + QPointF(9, 0), pupil + QPointF(0, 17));
    slit.quadTo(pupil + QPointF(-9, 0), pupil + QPointF(0, -17));
    p.drawPath(slit);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(pupil + QPointF(-7, -9), 4.2, 4.2);

    const QPointF outer(left ? eye.left() - 2 : eye.right() + 2, eye.top() + 10);
    const QPointF inner(left ? eye.right() + 2 : eye.left() - 2, eye.top() + 27);
    paintLid(p, eye, outer, inner, skin, kLordInk);

    // A heavy brow ridge, knitted down toward the middle.
    const QPointF browOuter = outer + QPointF(left ? -4 : 4, -6);
    // Built from the lid's ends so that it follows the scowl: the left brow runs from (54, 74) to
    // (122, 90), the right one from (208, 74) to (140, 90).
    const QPointF browInner = inner + QPointF(left ? -6 : 6, -7);
    QPainterPath brow = taperedSegment(browOuter, 7, browInner, 10);
    QLinearGradient shade(browOuter, browInner);
    shade.setColorAt(0.0, skin.dark);
    shade.setColorAt(1.0, QColor(0x1F, 0x5A, 0x12));
    p.setPen(inkPen(skin.ink, kLordInk * 0.75));
    p.setBrush(shade);
    p.drawPath(brow);
}

void paintLordMouth(QPainter& p) {
    const Skin& skin = kLiveSkin;
    // The lips run clockwise as on the small blib, for the same reason: paintTeeth takes the side
    // from their direction.
    QPainterPath upperLip;
    upperLip.moveTo(44, 146);
    upperLip.cubicTo(86, 180, 176, 180, 218, 146);
    QPainterPath lowerLip;
    lowerLip.moveTo(218, 146);
    lowerLip.cubicTo(198, 236, 64, 236, 44, 146);
    QPainterPath mouth = upperLip;
    mouth.connectPath(lowerLip);
    mouth.closeSubpath();

    paintMouthInside(p, mouth);
    p.save();
    // The tongue's centre at y = 218 is below the mouth's floor at about 213.5, so without the
    // clip it would spill onto the chin. It goes on before the teeth, which stand in front of it.
    p.setClipPath(mouth);
    QRadialGradient tongueShade(QPointF(124, 206), 44);
    tongueShade.setColorAt(0.0, kTongue);
    tongueShade.setColorAt(1.0, kTongueDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(tongueShade);
    p.drawEllipse(QPointF(131, 218), 46, 20);
    p.restore();

    std::vector<Tooth> upper;
    for (int i = 0; i < 11; ++i) {
        // Eleven teeth from 0.08 to 0.92 in steps of 0.084. The fangs, third from each end, are
        // 0.1 wide and so slightly overlap their neighbours.
        const double at = 0.08 + i * 0.84 / 10;
        const bool fang = i == 2 || i == 8;
        upper.push_back({at, fang ? 0.1 : 0.075, fang ? 40.0 : 12.0});
    }
    paintTeeth(p, mouth, upperLip, upper, kTooth, 1.6);
    std::vector<Tooth> lower;
    for (int i = 0; i < 9; ++i) {
        // Nine teeth from 0.14 to 0.86 in steps of 0.09, counted from the right; the fangs are
        // second from each end, so the row is the same from either side.
        const double at = 0.14 + i * 0.72 / 8;
        const bool fang = i == 1 || i == 7;
        lower.push_back({at, fang ? 0.085 : 0.07, fang ? 26.0 : 10.0});
    }
    paintTeeth(p, mouth, lowerLip, lower, kTooth, 1.6);

    p.setPen(inkPen(skin.ink, kLordInk));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);

    // Sneer lines at the corners of the grin.
    p.setPen(inkPen(skin.ink, 3.0));
    for (const double side : {-1.0, 1.0}) {
        // 131 ± 87 gives 44 and 218, the ends of the lips above; the creases have to move with
        // them.
        const QPointF corner(131 + side * 87, 146);
        QPainterPath crease;
        crease.moveTo(corner + QPointF(side * 2, -16));
        crease.quadTo(corner + QPointF(side * 12, -4), corner + QPointF(side * 6, 12));
        p.drawPath(crease);
    }
}

}  // namespace

// Painted from back to front: the body covers the shoulders and the tops of the feet, the face
// goes on the body, and the crown comes last. Apart from the crown's tilt and the lighting, the
// figure is laid out evenly about x = 131, half the width of 262.
QImage drawVillain(int scale) {
    QImage picture = blankPicture({262, 269}, kTitleGrey, scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawAtScale(p, scale);
    const Skin& skin = kLiveSkin;

    // His shadow on the floor of the throne room.
    p.setPen(Qt::NoPen);
    p.setBrush(kShadow);
    p.drawEllipse(QPointF(131, 257), 112, 9);

    // Feet, with claws.
    p.setPen(inkPen(skin.ink, kLordInk));
    for (const double x : {76.0, 186.0}) {
        QRadialGradient shade(QPointF(x - 8, 236), 40);
        shade.setColorAt(0.0, skin.mid);
        shade.setColorAt(1.0, skin.dark);
        // Set again for each foot, because paintClaw leaves its own thinner pen on the painter.
        p.setPen(inkPen(skin.ink, kLordInk));
        p.setBrush(shade);
        p.drawEllipse(QPointF(x, 243), 40, 15);
        for (const double dx : {-22.0, 0.0, 22.0}) {
            paintClaw(p, QPointF(x + dx, 252), 90 + dx * 1.2, 12);
        }
    }

    paintArm(p, QPointF(40, 178), QPointF(22, 122), 1);
    paintArm(p, QPointF(222, 178), QPointF(240, 122), -1);

    QPainterPath body;
    body.moveTo(22, 186);
    body.cubicTo(18, 108, 70, 62, 131, 62);
    body.cubicTo(192, 62, 244, 108, 240, 186);
    body.cubicTo(238, 234, 190, 250, 131, 250);
    body.cubicTo(72, 250, 24, 234, 22, 186);
    body.closeSubpath();
    paintSkin(p, body, skin, QPointF(98, 104), 200, kLordInk);
    // The identity transform, since this body is drawn where its coordinates say, with no slump.
    paintSpots(p, skin, QTransform(),
               {QRectF(36, 176, 16, 12), QRectF(46, 200, 10, 8), QRectF(208, 172, 15, 12),
                QRectF(202, 198, 9, 8), QRectF(120, 234, 12, 7), QRectF(30, 150, 8, 7),
                QRectF(224, 148, 8, 7)});

    paintLordEye(p, QRectF(60, 70, 66, 68), true);
    paintLordEye(p, QRectF(136, 70, 66, 68), false);
    paintLordMouth(p);
    paintCrown(p);
    return picture;
}

}  // namespace artgen
