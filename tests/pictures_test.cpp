// SPDX-License-Identifier: GPL-3.0-or-later
// Checks every picture the game ships: the run-time sprites in assets/ and the
// pictures built into the game from content/pictures/. They are drawn by
// tools/artgen; these tests catch a redraw that comes out in the wrong size or
// file format, or that no longer shows what it should.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QtEndian>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Selects the set of checks that ShowsItsSubject runs on a picture. Blib and DeadBlib share one
// branch there and part ways on colour. The switch has no default, so a new value needs its own
// case or nothing of its content gets checked.
enum class Subject { Hero, Blib, DeadBlib, Key, Villain, Controls };

// One row is one test parameter. The path is decoded as Latin-1, and its file name without the
// folder must be unique in the table, because testName builds the test's name from that alone.
struct Picture {
    const char* path;  // relative to the source tree
    int width;
    int height;
    Subject subject;
};

// Each row goes through all three tests below, so these 14 rows make 42 tests. A picture that is
// not listed here is not checked.
const Picture kPictures[] = {
    {"assets/keltostand.bmp", 72, 107, Subject::Hero},
    {"assets/keltowalk1.bmp", 72, 107, Subject::Hero},
    {"assets/keltowalk2.bmp", 72, 107, Subject::Hero},
    {"assets/keltowalk3.bmp", 72, 107, Subject::Hero},
    {"assets/keltowalk4.bmp", 72, 107, Subject::Hero},
    {"assets/keltojump.bmp", 72, 107, Subject::Hero},
    {"assets/keltofall.bmp", 72, 107, Subject::Hero},
    {"assets/blib.bmp", 66, 41, Subject::Blib},
    {"assets/blibdead.bmp", 66, 41, Subject::DeadBlib},
    {"content/pictures/hero.png", 72, 107, Subject::Hero},
    {"content/pictures/blib.png", 66, 41, Subject::Blib},
    {"content/pictures/key.png", 66, 41, Subject::Key},
    {"content/pictures/villain.png", 262, 269, Subject::Villain},
    {"content/pictures/controls.png", 640, 480, Subject::Controls},
};

// Names the picture in test failure messages.
void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.path;
}

QString fullPath(const Picture& picture) {
    return QString::fromUtf8(DOVAVU_SOURCE_DIR) + QLatin1Char('/') +
           QString::fromLatin1(picture.path);
}

// The suffix alone decides, case included, which header layout IsStoredAsPlainRgb expects; any
// other name is taken for a PNG.
bool isBitmap(const Picture& picture) {
    return QString::fromLatin1(picture.path).endsWith(QLatin1String(".bmp"));
}

// Gives a null image when the file is missing or cannot be decoded, so callers assert on isNull()
// before they look at pixels.
QImage load(const Picture& picture) {
    QImageReader reader(fullPath(picture));
    return reader.read();
}

// Raw bytes from the start of the file, untouched by Qt's decoding. A file that won't open gives
// an empty array and a short one gives fewer bytes, so callers check the size before they index.
QByteArray header(const Picture& picture, int bytes) {
    QFile file(fullPath(picture));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(bytes);
}

using PixelTest = std::function<bool(QColor)>;

// Counts the pixels in the area that pass the test. A default QRect is null and stands for the
// whole image; any other area must lie inside the image, since pixelColor() has no valid colour to
// give beyond it.
int countPixels(const QImage& image, const PixelTest& test, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, 106 and 71 for a 72 by
    // 107 picture, hence <= and not <.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
}

// Exact white only: a background of 254, 255, 255 fails.
bool isWhite(QColor c) {
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}
bool isDark(QColor c) {
    return c.red() < 64 && c.green() < 64 && c.blue() < 64;
}
// Equal channels, so pure black and pure white count as grey too.
bool isGrey(QColor c) {
    return c.red() == c.green() && c.green() == c.blue();
}
// Blib skin: strongly green, nothing like the washed-out grey-green of a dead one.
bool isVividGreen(QColor c) {
    // For example 60, 160, 40 passes, as 160 is above both 100 and 100, while a dull 110, 130, 100
    // fails, as 130 is not above 150.
    return c.green() > c.red() + 40 && c.green() > c.blue() + 60;
}
bool isPink(QColor c) {
    // The last condition keeps white out: 255 + 30 is not below 255. A pink such as 255, 120, 180
    // passes, as 150 is below 180.
    return c.red() > 200 && c.blue() > 130 && c.green() + 30 < c.blue();
}
bool isYellow(QColor c) {
    return c.red() > 200 && c.green() > 170 && c.blue() < 110;
}
bool isOlive(QColor c) {
    // Red and green may differ by 20 at most, whereas isVividGreen needs green more than 40 above
    // red, so no pixel counts as both.
    return c.red() >= 60 && c.red() <= 220 && std::abs(c.red() - c.green()) <= 20 &&
           c.blue() * 2 < c.red();
}
bool isRedInk(QColor c) {
    return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}

// The rows from the topmost to the bottommost pixel that passes the test.
std::pair<int, int> rowSpan(const QImage& image, const PixelTest& test) {
    // Both stay -1 when no row passes, which callers can tell from a real span by a negative top.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The area is a strip one pixel high, so the count covers row y alone.
        if (countPixels(image, test, QRect(0, y, image.width(), 1)) > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}

std::vector<QPoint> corners(const QImage& image) {
    return {{0, 0},
            {image.width() - 1, 0},
            {0, image.height() - 1},
            {image.width() - 1, image.height() - 1}};
}

class ShippedPicture : public testing::TestWithParam<Picture> {};

TEST_P(ShippedPicture, ReadsAtItsExactSize) {
    const Picture& picture = GetParam();
    ASSERT_TRUE(QFileInfo::exists(fullPath(picture))) << picture.path;
    // Uses its own reader instead of load() because the failure message needs the reader's
    // errorString().
    QImageReader reader(fullPath(picture));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << picture.path << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), picture.width);
    EXPECT_EQ(image.height(), picture.height);
}

TEST_P(ShippedPicture, IsStoredAsPlainRgb) {
    const Picture& picture = GetParam();
    // Looks at the stored bytes first, because the decoded image further down no longer tells how
    // the file was packed.
    if (isBitmap(picture)) {
        // The sprite loader takes only 24-bit uncompressed bitmaps.
        const QByteArray bytes = header(picture, 34);
        // A bitmap has a 14-byte file header, then an info header with the bit count 14 bytes in
        // and the compression 16 bytes in. They sit at offsets 28 and 30, and the four compression
        // bytes end at 34.
        ASSERT_EQ(bytes.size(), 34) << picture.path;
        EXPECT_TRUE(bytes.startsWith("BM"));
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24) << "bits per pixel";
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 30), 0u) << "compression";
    } else {
        // PNG header: bit depth 8, colour type 2: RGB, so no alpha, no palette and not
        // stored as grey (the hero is black and white, but must still be RGB).
        const QByteArray bytes = header(picture, 26);
        // The PNG signature takes 8 bytes, the first chunk's length and type 8 more, width and
        // height another 8, which puts bit depth at offset 24 and colour type at 25.
        ASSERT_EQ(bytes.size(), 26) << picture.path;
        EXPECT_EQ(bytes.at(24), 8) << "bit depth";
        EXPECT_EQ(bytes.at(25), 2) << "colour type";
    }
    const QImage image = load(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_TRUE(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_RGB32)
        << "format " << int(image.format());
    EXPECT_TRUE(image.depth() == 24 || image.depth() == 32) << "depth " << image.depth();
}

TEST_P(ShippedPicture, ShowsItsSubject) {
    const Picture& picture = GetParam();
    const QImage image = load(picture);
    ASSERT_FALSE(image.isNull()) << picture.path;
    // The limits below are mostly fractions of this, in whole-number division. A 66 by 41 picture
    // has 2706 pixels, so area / 4 is 676 and area / 100 is 27.
    const int area = image.width() * image.height();

    switch (picture.subject) {
        case Subject::Hero: {
            // A black figure on the level's white, sword fist where the game draws the sword.
            for (const QPoint& corner : corners(image)) {
                EXPECT_TRUE(isWhite(image.pixelColor(corner)))
                    << picture.path << " corner " << corner.x() << "," << corner.y();
            }
            // A fixed point that fits only the 72 by 107 size all Hero rows share; a change of
            // that size has to move it.
            EXPECT_TRUE(isDark(image.pixelColor(52, 53)))
                << picture.path << ": no fist at the grip";
            // All pixels must pass, but shades between black and white are allowed, so smoothed
            // edges do no harm.
            EXPECT_EQ(countPixels(image, isGrey), area) << picture.path << ": not black and white";
            const auto [top, bottom] = rowSpan(image, isDark);
            // With 107 rows the dark span must cover at least 85. An empty picture gives -1 for
            // both ends, a span of 1, and fails.
            EXPECT_GE(bottom - top + 1, image.height() * 8 / 10)
                << picture.path << ": figure too short";
            // For 107 rows the lowest dark row must be 92 or below it, leaving at most 14 empty
            // rows under the feet.
            EXPECT_GE(bottom, image.height() - 15)
                << picture.path << ": feet too far off the ground";
            break;
        }
        case Subject::Blib:
        case Subject::DeadBlib: {
            for (const QPoint& corner : corners(image)) {
                EXPECT_TRUE(isWhite(image.pixelColor(corner))) << picture.path;
            }
            const int green = countPixels(image, isVividGreen);
            if (picture.subject == Subject::Blib) {
                EXPECT_GT(green, area / 4) << picture.path << ": not green enough";
                EXPECT_GT(countPixels(image, isPink), area / 20)
                    << picture.path << ": no pink eyes";
                EXPECT_GT(countPixels(image, isYellow), area / 100) << picture.path << ": no teeth";
            } else {
                EXPECT_LT(green, area / 100) << picture.path << ": still fresh and green";
                // Without this a blank white picture would pass as a dead blib, having no green at
                // all.
                EXPECT_GT(countPixels(image, [](QColor c) { return !isWhite(c); }), area / 3)
                    << picture.path << ": no body";
            }
            break;
        }
        case Subject::Key: {
            for (const QPoint& corner : corners(image)) {
                EXPECT_TRUE(isWhite(image.pixelColor(corner))) << picture.path;
            }
            EXPECT_GT(countPixels(image, isOlive), area / 10) << picture.path << ": no olive";
            EXPECT_EQ(countPixels(image, isVividGreen), 0) << picture.path << ": looks like a blib";
            // The ring is the tallest part and sits on the right.
            int tallestColumn = -1;
            int tallest = 0;
            for (int x = 0; x < image.width(); ++x) {
                // rowSpan works on whole rows, so each column is cut out as an image one pixel
                // wide. The span runs over gaps, so the hole in the ring does not shorten it.
                const QImage column = image.copy(x, 0, 1, image.height());
                const auto [top, bottom] = rowSpan(column, isOlive);
                // The strict comparison keeps the leftmost of equally tall columns, so a column on
                // the left that ties with the ring fails the test.
                if (top >= 0 && bottom - top > tallest) {
                    tallest = bottom - top;
                    tallestColumn = x;
                }
            }
            // Also fails when no column was found, as tallestColumn is then still -1.
            EXPECT_GT(tallestColumn, image.width() / 2)
                << picture.path << ": ring not on the right";
            break;
        }
        case Subject::Villain: {
            for (const QPoint& corner : corners(image)) {
                // This picture stands on light grey, unlike the others, whose corners must be
                // white.
                EXPECT_EQ(image.pixelColor(corner), QColor(192, 192, 192)) << picture.path;
            }
            EXPECT_GT(countPixels(image, isVividGreen), area / 4) << picture.path;
            EXPECT_GT(countPixels(image, isPink), area / 50) << picture.path << ": no pink eyes";
            EXPECT_GT(countPixels(image, isYellow), area / 100) << picture.path << ": no fangs";
            break;
        }
        case Subject::Controls: {
            for (const QPoint& corner : corners(image)) {
                EXPECT_TRUE(isWhite(image.pixelColor(corner))) << picture.path;
            }
            // The objective is written in red across the top; notes and arrows below it.
            const QRect topBand(0, 0, image.width(), image.height() / 5);
            const int redOnTop = countPixels(image, isRedInk, topBand);
            EXPECT_GT(redOnTop, 1000) << picture.path << ": no writing across the top";
            // Subtracting the top band, rows 0 to 95 of 480, leaves the red ink below it.
            EXPECT_GT(countPixels(image, isRedInk) - redOnTop, 1000)
                << picture.path << ": no notes";
            // The keyboard: a big grey body with dark legends on its keys.
            const auto isKeyboardGrey = [](QColor c) {
                // Looser than isGrey, since neighbouring channels may differ by up to 15. Dark
                // legends count as well; only exact white is left out.
                return !isWhite(c) && std::abs(c.red() - c.green()) < 16 &&
                       std::abs(c.green() - c.blue()) < 16;
            };
            EXPECT_GT(countPixels(image, isKeyboardGrey), area / 4)
                << picture.path << ": no keyboard";
            EXPECT_GT(countPixels(image, isDark), 1000) << picture.path << ": no key legends";
            break;
        }
    }
}

// GoogleTest takes only letters, digits and underscores in these names, so blib.bmp becomes
// blib_bmp. Dots are the only characters replaced, so a file name with a hyphen or space would
// need more here.
std::string testName(const testing::TestParamInfo<Picture>& info) {
    std::string name = QFileInfo(QString::fromLatin1(info.param.path)).fileName().toStdString();
    for (char& c : name) {
        if (c == '.')
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShippedPicture, testing::ValuesIn(kPictures), testName);

}  // namespace
