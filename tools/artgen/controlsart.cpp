// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlsart.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QStringList>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <vector>

#include "drawing.h"

namespace artgen {
namespace {

// Key pitch and where the main block's top-left key sits.
constexpr double kUnit = 31.0;
// The gap is split evenly round each key: keyRect moves the corner in by 1.5 and takes 3 off the
// size, so a key one unit wide is drawn 28 x 28.
constexpr double kGap = 3.0;
// The x centres the keyboard in the 640-wide picture: the keys span 18.5 units, or 573.5 pixels,
// and (640 - 573.5) / 2 = 33.25. Change the pitch or the number of columns and this has to be
// worked out again.
constexpr QPointF kOrigin(33.25, 136.0);

const QColor kCaseLight(0x6A, 0x6E, 0x76);
const QColor kCaseDark(0x44, 0x47, 0x4E);
const QColor kSkirt(0xC4, 0xC0, 0xB5);
const QColor kSkirtEdge(0x7E, 0x79, 0x6E);
const QColor kCapTop(0xFC, 0xFB, 0xF7);
const QColor kCapBottom(0xE8, 0xE5, 0xDC);
const QColor kLegend(0x2A, 0x2A, 0x2E);
const QColor kPen(0xD4, 0x16, 0x16);  // the red felt-tip the notes are written in

struct Key {
    QString legend;
    double width = 1.0;  // in key units
};

// Returns the earliest name in `wanted` that is installed, so callers list their preference first.
// When none is, it warns on stderr and carries on with the system's general font, which changes
// the look of the picture but doesn't stop the run. QFontDatabase needs a QGuiApplication to exist
// by now.
QString firstInstalled(const QStringList& wanted) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    std::fprintf(stderr, "dovavu-artgen: none of %s installed, using %s\n",
                 qPrintable(wanted.join(QStringLiteral(", "))), qPrintable(fallback));
    return fallback;
}

QFont font(const QString& family, int pixels, bool bold) {
    QFont f(family);
    // Sized in pixels rather than points, so the screen's DPI has no say and the lettering keeps
    // its proportion to the key coordinates.
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);  // the same shapes on every machine
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Column and row count in key units from the top-left key and may be fractions. For the X key,
// keyRect(3.25, 3, 1) gives x = 33.25 + 100.75 + 1.5 = 135.5 and y = 136 + 93 + 1.5 = 230.5.
QRectF keyRect(double column, double row, double width) {
    return {kOrigin.x() + column * kUnit + kGap / 2, kOrigin.y() + row * kUnit + kGap / 2,
            width * kUnit - kGap, kUnit - kGap};
}

// A small triangle for the arrow keys' legends, pointing along `direction`.
void paintArrowLegend(QPainter& p, QPointF centre, double directionDegrees) {
    // Drawn pointing right about the origin, so 0 degrees means right; y grows downward, which
    // makes 90 down and -90 up.
    QPolygonF tri{{5.0, 0.0}, {-3.5, -4.6}, {-3.5, 4.6}};
    for (QPointF& v : tri)
        v = centre + rotated(v, directionDegrees);
    p.setPen(Qt::NoPen);
    p.setBrush(kLegend);
    p.drawPolygon(tri);
}

void paintKey(QPainter& p, const QRectF& r, const QString& legend, const QFont& big,
              const QFont& small) {
    p.setPen(QPen(kSkirtEdge, 1.0));
    p.setBrush(kSkirt);
    p.drawRoundedRect(r, 4, 4);
    // Seen from above, the cap's top sits a little toward the back of its skirt.
    const QRectF top = r.adjusted(3.0, 1.8, -3.0, -4.8);
    QLinearGradient shade(top.topLeft(), top.bottomLeft());
    shade.setColorAt(0.0, kCapTop);
    shade.setColorAt(1.0, kCapBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(top, 3, 3);

    // The ">" is a marker and is never drawn, so a legend that starts with it can't be shown as
    // text. A rest that isn't a number reads as 0 and points right.
    if (legend.startsWith(QLatin1Char('>'))) {  // an arrow key: ">" plus a direction in degrees
        paintArrowLegend(p, top.center(), legend.mid(1).toDouble());
        return;
    }
    p.setPen(kLegend);
    // An empty legend, as on the space bar, takes the small face, measures zero wide and leaves
    // the cap blank. The shrinking below stops at 7 pixels, even if the name is still too wide.
    QFont face = legend.size() == 1 ? big : small;
    // Long names shrink until they fit on their cap.
    while (face.pixelSize() > 7 &&
           QFontMetricsF(face).horizontalAdvance(legend) > top.width() - 3.0) {
        face.setPixelSize(face.pixelSize() - 1);
    }
    p.setFont(face);
    p.drawText(top, Qt::AlignCenter, legend);
}

void paintKeyboard(QPainter& p) {
    const QFont big = font(firstInstalled({QStringLiteral("DejaVu Sans")}), 14, true);
    const QFont small = font(
        firstInstalled({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")}),
        10, true);

    // The case reaches 12 pixels past the keys on each side. Its 18.5 units are 15 for the main
    // block, half a unit of space and 3 for the arrow keys.
    const QRectF caseRect(kOrigin.x() - 12, kOrigin.y() - 12, 18.5 * kUnit + 24, 5 * kUnit + 24);
    QLinearGradient caseShade(caseRect.topLeft(), caseRect.bottomLeft());
    caseShade.setColorAt(0.0, kCaseLight);
    caseShade.setColorAt(1.0, kCaseDark);
    p.setPen(QPen(QColor(0x2A, 0x2C, 0x30), 1.5));
    p.setBrush(caseShade);
    p.drawRoundedRect(caseRect, 12, 12);

    auto s = [](const char* text) { return QString::fromLatin1(text); };
    // Each row's widths must add up to 15 units to keep the right edge straight: the top row is 13
    // + 2, the bottom one 7 x 1.25 + 6.25. drawControls repeats the columns of X, C and V as plain
    // numbers, so a change to the widths before them must be made there too.
    const std::vector<std::vector<Key>> rows{
        {{s("`")},
         {s("1")},
         {s("2")},
         {s("3")},
         {s("4")},
         {s("5")},
         {s("6")},
         {s("7")},
         {s("8")},
         {s("9")},
         {s("0")},
         {s("-")},
         {s("=")},
         {s("Backspace"), 2.0}},
        {{s("Tab"), 1.5},
         {s("Q")},
         {s("W")},
         {s("E")},
         {s("R")},
         {s("T")},
         {s("Y")},
         {s("U")},
         {s("I")},
         {s("O")},
         {s("P")},
         {s("[")},
         {s("]")},
         {s("\\"), 1.5}},
        {{s("Caps Lock"), 1.75},
         {s("A")},
         {s("S")},
         {s("D")},
         {s("F")},
         {s("G")},
         {s("H")},
         {s("J")},
         {s("K")},
         {s("L")},
         {s(";")},
         {s("'")},
         {s("Enter"), 2.25}},
        {{s("Shift"), 2.25},
         {s("Z")},
         {s("X")},
         {s("C")},
         {s("V")},
         {s("B")},
         {s("N")},
         {s("M")},
         {s(",")},
         {s(".")},
         {s("/")},
         {s("Shift"), 2.75}},
        {{s("Ctrl"), 1.25},
         {s("Super"), 1.25},
         {s("Alt"), 1.25},
         {QString(), 6.25},
         {s("Alt Gr"), 1.25},
         {s("Super"), 1.25},
         {s("Menu"), 1.25},
         {s("Ctrl"), 1.25}},
    };
    for (int row = 0; row < int(rows.size()); ++row) {
        double column = 0;
        for (const Key& key : rows[row]) {
            paintKey(p, keyRect(column, row, key.width), key.legend, big, small);
            column += key.width;
        }
    }
    // The arrow keys, an upside-down T beside the main block.
    paintKey(p, keyRect(16.5, 3, 1), s(">-90"), big, small);
    paintKey(p, keyRect(15.5, 4, 1), s(">180"), big, small);
    paintKey(p, keyRect(16.5, 4, 1), s(">90"), big, small);
    paintKey(p, keyRect(17.5, 4, 1), s(">0"), big, small);
}

// ---------------------------------------------------------------------------
// Red pen: strokes with a little tremble, as if drawn by hand.

class RedPen {
  public:
    // Keeps a reference, so the painter must outlive the pen. Arrows draw from one shared random
    // sequence, 50 jitters each, so adding, removing or reordering one changes the tremble of
    // those after it; write() takes none.
    explicit RedPen(QPainter& p) : p_(p), wobble_(20240611) {}

    // A gently curving arrow from `from` to the tip at `to`; bend bows it sideways.
    void arrow(QPointF from, QPointF to, double bend) {
        const QPointF d = to - from;
        // At right angles to the line and just as long, so `bend` is a fraction of the arrow's
        // length. A positive bend bows to the right of the direction of travel, a negative one to
        // the left.
        const QPointF n(-d.y(), d.x());
        // For the X arrow, from (82, 372) to (149.5, 256.5) with bend 0.25, the midpoint (115.75,
        // 314.25) moves to about (144.6, 331.1). The curve itself bows out half as far as this
        // point.
        const QPointF control = (from + to) / 2 + n * bend;
        QPainterPath line;
        constexpr int kSteps = 24;
        QPointF last = from;
        line.moveTo(from);
        for (int i = 1; i <= kSteps; ++i) {
            const double t = double(i) / kSteps;
            const QPointF onCurve =
                from * (1 - t) * (1 - t) + control * 2 * (1 - t) * t + to * t * t;
            // The two jitters are drawn in separate statements because C++ leaves the order of
            // evaluating function arguments open; as arguments, x and y could swap values between
            // compilers. The same goes for the arrowhead's spreads.
            const double dx = jitter(0.55);
            const double dy = jitter(0.55);
            // The last point gets no tremble, so the line ends exactly on the tip where the head
            // is drawn.
            const QPointF point = i < kSteps ? onCurve + QPointF(dx, dy) : onCurve;
            // The trembling points serve as control points and the curve passes through the
            // midpoints between them, which rounds off the corners. That leaves it half a step
            // short of the end, hence the closing lineTo.
            line.quadTo(last, (last + point) / 2);
            last = point;
        }
        line.lineTo(to);

        // Arrowhead along the direction the line arrives in.
        const QPointF arriving = to - (control * 0.15 + to * 0.85);
        const double angle = qRadiansToDegrees(std::atan2(arriving.y(), arriving.x()));
        QPainterPath head;
        const double spreadA = 27 + jitter(3);
        const double spreadB = 27 + jitter(3);
        // Each barb runs 13 pixels back from the tip, 24 to 30 degrees off the line, with its own
        // spread so that the head is slightly uneven.
        head.moveTo(to + rotated({-13.0, 0.0}, angle + spreadA));
        head.lineTo(to);
        head.lineTo(to + rotated({-13.0, 0.0}, angle - spreadB));
        stroke(line);
        stroke(head);
    }

    // Handwriting: the text centred on `centre`, tipped a little.
    void write(const QString& text, QPointF centre, const QFont& hand, double tiltDegrees) {
        QPainterPath words;
        const QFontMetricsF metrics(hand);
        // addText places the baseline, so lowering it by half the capital height centres the
        // capitals on the origin, which the tilt then turns about.
        words.addText(-metrics.horizontalAdvance(text) / 2, metrics.capHeight() / 2, hand, text);
        QTransform place;
        place.translate(centre.x(), centre.y());
        // QTransform applies the latest call first: the words are turned about their own centre
        // and then moved into place. Swapping the two calls would swing them round the picture's
        // corner.
        place.rotate(tiltDegrees);
        const QPainterPath placed = place.map(words);
        // A thin paper-white rim keeps the ink readable where it crosses keys.
        p_.setPen(QPen(QColor(kPaper), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(placed);
        // The fill has to come after the rim: the 3-pixel outline straddles the letters' edge, and
        // the ink covers its inner half, leaving 1.5 pixels showing outside.
        p_.setPen(Qt::NoPen);
        p_.setBrush(kPen);
        p_.drawPath(placed);
    }

  private:
    double jitter(double amount) { return (wobble_.generateDouble() * 2 - 1) * amount; }

    void stroke(const QPainterPath& path) {
        p_.setBrush(Qt::NoBrush);
        // The wide pale stroke goes down first and shows 1.25 pixels on either side of the red,
        // setting the arrow off from the keys it crosses.
        p_.setPen(
            QPen(QColor(255, 255, 255, 200), 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(path);
        p_.setPen(QPen(kPen, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(path);
    }

    QPainter& p_;
    QRandomGenerator wobble_;  // seeded, so the picture comes out the same every time
};

// Where an arrow coming from underneath ends: 2 pixels inside the key's lower edge, so that the
// tip touches the key.
QPointF below(const QRectF& key) {
    return {key.center().x(), key.bottom() - 2};
}

}  // namespace

QImage drawControls(int scale) {
    // All coordinates below are on a 640 x 480 sheet, whatever the scale.
    QImage picture = blankPicture({640, 480}, QColor(kPaper), scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawAtScale(p, scale);

    // The keyboard goes first, since the notes and arrows lie over it.
    paintKeyboard(p);
    const QString handFamily =
        firstInstalled({QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});

    RedPen pen(p);
    const QFont note = font(handFamily, 31, true);
    const QFont label = font(handFamily, 27, true);

    pen.write(QStringLiteral("Slash and stab the blibs,"), {320, 38}, note, -1.6);
    pen.write(QStringLiteral("but don't let them bite, they are rabid!"), {322, 80}, note, -1.0);

    // The columns add up the widths to the left: Shift's 2.25 and Z's 1 put X at 3.25.
    const QRectF x = keyRect(3.25, 3, 1);
    const QRectF c = keyRect(4.25, 3, 1);
    const QRectF v = keyRect(5.25, 3, 1);
    pen.write(QStringLiteral("X stab"), {70, 392}, label, -4);
    // The bends of the X and V arrows have opposite signs, so the two curve in towards the C arrow
    // between them.
    pen.arrow({82, 372}, below(x), 0.25);
    pen.write(QStringLiteral("C slash"), {196, 440}, label, 2);
    pen.arrow({190, 418}, below(c), -0.08);
    pen.write(QStringLiteral("V jump"), {318, 392}, label, -2);
    pen.arrow({300, 372}, below(v), -0.25);

    const QRectF up = keyRect(16.5, 3, 1);
    const QRectF left = keyRect(15.5, 4, 1);
    const QRectF down = keyRect(16.5, 4, 1);
    const QRectF right = keyRect(17.5, 4, 1);
    pen.write(QStringLiteral("up"), {up.center().x() - 2, up.top() - 62}, label, 3);
    // This arrow comes from above, because the down key sits directly under the up key; its tip
    // goes 2 pixels inside the upper edge.
    pen.arrow({up.center().x() - 1, up.top() - 44}, {up.center().x(), up.top() + 2}, 0.08);
    pen.write(QStringLiteral("left"), {462, 402}, label, -3);
    pen.arrow({478, 380}, below(left), 0.22);
    pen.write(QStringLiteral("down"), {560, 446}, label, 1);
    pen.arrow({560, 424}, below(down), 0.05);
    pen.write(QStringLiteral("right"), {604, 384}, label, 4);
    pen.arrow({602, 362}, below(right), -0.15);
    return picture;
}

}  // namespace artgen
