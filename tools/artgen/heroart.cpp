// SPDX-License-Identifier: GPL-3.0-or-later
#include "heroart.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "content/picture_names.h"
#include "drawing.h"

namespace artgen {
namespace {

const QColor kInk(0, 0, 0);

// Where the ground is: the soles of planted feet touch the picture's bottom edge.
constexpr double kGround = 107.0;

// Body measurements, in pixels.
constexpr double kThigh = 24.0;
constexpr double kShin = 23.0;
constexpr double kUpperArm = 16.5;
constexpr double kForearm = 15.5;

// One pose of the hero. Torso points are given in a frame standing on the
// pelvis (x forward, y down) and leaned forward by `lean` degrees.
struct Pose {
    std::string_view file;  // the picture file the game reads
    QPointF pelvis;
    double lean;
    QPointF nearAnkle;    // y < 0: plant the foot on the ground at that x
    double nearFootTilt;  // degrees, toe down is positive
    QPointF farAnkle;
    double farFootTilt;
    QPointF farFist;
    double farElbowBend;
    double tailDirection;  // which way the headband's tails stream, degrees
    double tailPhase;
};

struct Frame {
    QPointF pelvis;
    double lean;
    QPointF at(double x, double y) const { return pelvis + rotated({x, y}, lean); }
};

// A soft-soled shoe around the ankle, toe forward.
QPolygonF shoe(QPointF ankle, double tiltDegrees) {
    static const QPolygonF kShape{{-3.4, -2.6}, {-3.9, 3.2}, {-2.6, 4.6}, {10.4, 4.6},
                                  {11.8, 3.4},  {11.0, 1.4}, {6.0, -0.6}, {2.6, -3.2}};
    QTransform place;
    place.translate(ankle.x(), ankle.y());
    place.rotate(tiltDegrees);
    return place.map(kShape);
}

// An ankle lifted so its shoe rests on the ground, for a planted foot.
QPointF planted(double x, double tiltDegrees) {
    const QRectF box = shoe({x, 0}, tiltDegrees).boundingRect();
    return {x, kGround - box.bottom() - 0.6};
}

QPointF solve(QPointF root, QPointF end, double upper, double lower, double bend,
              const QString& what) {
    const auto joint = middleJoint(root, end, upper, lower, bend);
    if (!joint) {
        std::fprintf(stderr, "dovavu-artgen: %s cannot reach (%.1f, %.1f)\n", qPrintable(what),
                     end.x(), end.y());
        std::exit(1);
    }
    return *joint;
}

void fill(QPainter& p, const QPainterPath& shape) {
    p.fillPath(shape, kInk);
}

void paintLeg(QPainter& p, QPointF hip, QPointF ankle, double tilt, const QString& what) {
    const QPointF knee = solve(hip, ankle, kThigh, kShin, -1, what);  // knees bend forward
    fill(p, taperedSegment(hip, 7.0, knee, 5.0));
    fill(p, taperedSegment(knee, 5.0, ankle, 3.3));
    QPainterPath foot;
    foot.addPolygon(shoe(ankle, tilt));
    foot.closeSubpath();
    p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kInk);
    p.drawPath(foot);
}

void paintArm(QPainter& p, QPointF shoulder, QPointF fist, double bend, const QString& what) {
    const QPointF elbow = solve(shoulder, fist, kUpperArm, kForearm, bend, what);
    fill(p, taperedSegment(shoulder, 4.8, elbow, 3.5));
    fill(p, taperedSegment(elbow, 3.5, fist, 2.9));
    QPainterPath hand;
    hand.addEllipse(fist, 4.3, 4.0);
    fill(p, hand);
}

void paintTorso(QPainter& p, const Frame& f) {
    // A fighter's build: deep chest, broad back, narrow belted waist.
    const QPolygonF local{{-9.0, 3.2},   {0.0, 3.6},    {9.2, 3.2},     {8.4, -4.0},
                          {6.8, -12.0},  {9.4, -20.0},  {9.6, -27.0},   {5.6, -32.4},
                          {-1.0, -33.4}, {-8.0, -31.6}, {-11.0, -26.0}, {-10.2, -18.0},
                          {-7.4, -11.0}, {-9.0, -3.0}};
    QPolygonF shape;
    for (const QPointF& v : local)
        shape << f.at(v.x(), v.y());
    fill(p, smoothOutline(shape));
    fill(p, taperedSegment(f.at(0.6, -30), 3.6, f.at(1.4, -38), 3.2));  // neck
}

void paintHead(QPainter& p, const Frame& f, const Pose& pose) {
    const QPointF head = f.at(2.0, -46.0);
    QPainterPath skull;
    skull.addEllipse(head, 7.2, 8.0);
    QPainterPath jaw;
    jaw.addEllipse(head + QPointF(2.6, 3.6), 5.4, 4.8);
    QPainterPath nose;
    nose.addPolygon(
        QPolygonF{head + QPointF(5.8, -2.0), head + QPointF(9.2, 1.6), head + QPointF(6.4, 2.6)});
    nose.closeSubpath();
    fill(p, skull.united(jaw).united(nose));

    // The headband: a band round the brow, knotted at the back, tails in the wind.
    // A hair-thin gap under the band lets it read against the head.
    const QPointF knot = head + QPointF(-7.4, -4.0);
    QPainterPath band;
    band.addPolygon(QPolygonF{head + QPointF(-8.2, -7.0), head + QPointF(7.8, -5.8),
                              head + QPointF(8.0, -2.6), head + QPointF(-8.2, -2.4)});
    band.closeSubpath();
    fill(p, band);
    p.save();
    p.setClipPath(skull.united(jaw));
    p.setPen(QPen(QColor(kPaper), 1.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(head + QPointF(-5.0, -1.6), head + QPointF(9.0, -1.8));
    p.restore();
    p.setPen(Qt::NoPen);
    QPainterPath knob;
    knob.addEllipse(knot, 2.4, 2.4);
    fill(p, knob);
    fill(p, ribbon(knot, pose.tailDirection, 20.0, 3.2, pose.tailPhase, 3.4, 2.2));
    fill(p, ribbon(knot, pose.tailDirection + 18.0, 15.0, 2.6, pose.tailPhase + 1.3, 3.0, 2.0));
}

QImage paintPose(const Pose& pose, int scale) {
    QImage picture = blankPicture(kHeroSize, QColor(kPaper), scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawAtScale(p, scale);
    p.setPen(Qt::NoPen);

    const QString name =
        QString::fromLatin1(pose.file.data(), static_cast<qsizetype>(pose.file.size()));
    const Frame f{pose.pelvis, pose.lean};
    auto ankle = [](QPointF a, double tilt) { return a.y() < 0 ? planted(a.x(), tilt) : a; };

    paintArm(p, f.at(-4.4, -28.4), pose.farFist, pose.farElbowBend,
             name + QStringLiteral(" far arm"));
    paintLeg(p, f.at(-2.6, -1.0), ankle(pose.farAnkle, pose.farFootTilt), pose.farFootTilt,
             name + QStringLiteral(" far leg"));
    paintTorso(p, f);
    paintHead(p, f, pose);
    paintLeg(p, f.at(2.6, -1.0), ankle(pose.nearAnkle, pose.nearFootTilt), pose.nearFootTilt,
             name + QStringLiteral(" near leg"));
    // The sword arm reaches down and forward; its elbow tucks back.
    paintArm(p, f.at(5.0, -28.4), kSwordGrip, 1, name + QStringLiteral(" sword arm"));
    return picture;
}

}  // namespace

std::vector<HeroPicture> drawHero(int scale) {
    constexpr double kFloor = -1;  // plant this foot
    using dovavu::kHeroFallingPicture, dovavu::kHeroJumpingPicture, dovavu::kHeroStandingPicture,
        dovavu::kHeroWalkPictures;
    // clang-format off
    const std::vector<Pose> poses{
        // file                 pelvis      lean near ankle  tilt far ankle  tilt far fist bend tails phase
        // A fighter's stance: feet apart, guard up.
        {kHeroStandingPicture, {31, 59.5}, 3, {44, kFloor},   0, {19, kFloor},   0, {43, 40},  1, 152, 0.4},
        // The walk: heel strike, passing, heel strike with the other foot, passing.
        {kHeroWalkPictures[0], {31, 60.0}, 7, {47, kFloor}, -16, {17, kFloor},  26, {41, 52},  1, 166, 0.0},
        {kHeroWalkPictures[1], {31, 58.0}, 6, {34, kFloor},   0, {23, 91},      28, {33, 57},  1, 172, 1.6},
        {kHeroWalkPictures[2], {31, 60.0}, 7, {17, kFloor},  26, {47, kFloor}, -16, {21, 51},  1, 164, 3.2},
        {kHeroWalkPictures[3], {31, 58.0}, 6, {24, 91},      28, {34, kFloor},   0, {27, 57},  1, 170, 4.8},
        // Rising: knees tucked up, free arm thrown up, tails dragged down.
        {kHeroJumpingPicture,  {31, 57.0}, 3, {39, 84},      38, {26, 90},      46, {15, 8},  -1, 122, 0.8},
        // Falling: legs reaching for the ground, arm up for balance, tails streaming up.
        {kHeroFallingPicture,  {31, 58.0}, 0, {42, 99},      14, {21, 95},      34, {9, 22},  -1, 196, 2.2},
    };
    // clang-format on

    std::vector<HeroPicture> pictures;
    for (const Pose& pose : poses)
        pictures.push_back(
            {QString::fromLatin1(pose.file.data(), static_cast<qsizetype>(pose.file.size())),
             paintPose(pose, scale)});
    return pictures;
}

}  // namespace artgen
