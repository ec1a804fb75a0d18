// SPDX-License-Identifier: GPL-3.0-or-later
// svg_icon_check SVG PNG: the scalable icon must be an SVG document with a square view box that
// Qt SVG reads, and drawn at the PNG's size it must look like that PNG (the same drawing).
// Prints how far apart the two are; exits 1 with the reason when they are not alike.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "svg_icon_check: %s\n", qPrintable(message));
    return 1;
}

// The whole document must parse; its root is an SVG element with a view box.
QString checkDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(path);
    QXmlStreamReader xml(&file);
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !root)
            continue;
        root = false;
        if (xml.name() != u"svg" || xml.namespaceUri() != u"http://www.w3.org/2000/svg")
            return QStringLiteral("%1: the root element is not an SVG <svg>").arg(path);
        if (!xml.attributes().hasAttribute(QStringLiteral("viewBox")))
            return QStringLiteral("%1: the <svg> element has no viewBox").arg(path);
    }
    if (xml.hasError()) {
        return QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    }
    return root ? QStringLiteral("%1 has no element").arg(path) : QString();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: svg_icon_check SVG PNG"));
    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    const QString pngPath = QString::fromLocal8Bit(argv[2]);

    if (const QString error = checkDocument(svgPath); !error.isEmpty())
        return fail(error);
    QSvgRenderer svg(svgPath);
    if (!svg.isValid())
        return fail(QStringLiteral("Qt SVG cannot read %1").arg(svgPath));
    const QRectF box = svg.viewBoxF();
    if (box.isEmpty() || box.width() != box.height()) {
        return fail(QStringLiteral("%1: the view box is %2x%3, not a square")
                        .arg(svgPath)
                        .arg(box.width())
                        .arg(box.height()));
    }

    const QImage png = QImage(pngPath).convertToFormat(QImage::Format_ARGB32);
    if (png.isNull())
        return fail(QStringLiteral("cannot read %1").arg(pngPath));
    QImage drawn(png.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        svg.render(&p, QRectF(QPointF(0, 0), png.size()));
    }

    // Antialiasing may differ by a few levels along the edges; a shape drawn elsewhere, left out
    // or coloured otherwise differs by far more, over many pixels.
    long long total = 0;
    int far = 0;
    for (int y = 0; y < png.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(png.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < png.width(); ++x) {
            const int d = std::max(
                {std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                 std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            total += d;
            far += d > 64 ? 1 : 0;
        }
    }
    const int pixels = png.width() * png.height();
    const double mean = static_cast<double>(total) / pixels;
    std::printf("%s drawn at %dx%d: mean difference %.3f of 255 from %s, %d pixels far off\n",
                qPrintable(svgPath), png.width(), png.height(), mean, qPrintable(pngPath), far);
    if (mean > 0.5 || far > pixels / 1000)
        return fail(QStringLiteral("%1 does not look like %2").arg(svgPath, pngPath));
    return 0;
}
