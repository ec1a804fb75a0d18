// SPDX-License-Identifier: GPL-3.0-or-later
// The picture files reader: which folder a picture comes from, the reason a file cannot be used,
// decoding a file only when it has changed while seeing every change at the next load, what a
// look-up is spared (a repeat within kLookUpKept, a folder already found without the file), the
// bitmaps whose pixels Qt would leave undefined, other formats, and the high-density companions'
// warnings.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_files.h"

namespace dovavu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kName = "blib.bmp";

// A Windows bitmap of the given size, 24 bits a pixel as Qt writes it. Width 5 makes every row
// 15 bytes of pixels and one of padding, so a wrong row length shows.
QByteArray bitmap(int width, int height, QRgb colour = qRgb(10, 200, 30)) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// A 2x2 bitmap written field by field: the file header, an info header that says it is infoSize
// bytes long (the old OS/2 header's fields where that is under 40, Windows' otherwise), what
// comes between the header and the pixels (a palette or masks), and the pixel rows.
QByteArray handMade(quint32 infoSize, quint16 bits, quint32 compression, const QByteArray& between,
                    const QByteArray& rows, quint32 colours = 0) {
    QByteArray info(int(std::max(infoSize, 12u)), '\0');
    qToLittleEndian(infoSize, info.data());
    if (infoSize < 40) {
        qToLittleEndian<qint16>(2, info.data() + 4);
        qToLittleEndian<qint16>(2, info.data() + 6);
        qToLittleEndian<quint16>(1, info.data() + 8);
        qToLittleEndian(bits, info.data() + 10);
    } else {
        qToLittleEndian<qint32>(2, info.data() + 4);
        qToLittleEndian<qint32>(2, info.data() + 8);
        qToLittleEndian<quint16>(1, info.data() + 12);
        qToLittleEndian(bits, info.data() + 14);
        qToLittleEndian(compression, info.data() + 16);
        qToLittleEndian(colours, info.data() + 32);
    }
    QByteArray file("BM", 2);
    file.append(12, '\0');
    const quint32 pixelsAt = 14 + info.size() + between.size();
    qToLittleEndian(quint32(pixelsAt + rows.size()), file.data() + 2);
    qToLittleEndian(pixelsAt, file.data() + 10);
    return file + info + between + rows;
}

// The hand-made pictures show red and green over blue and white; their rows below are stored
// bottom row first, as bitmaps keep them.
const QRgb kHandMade[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)},
                              {qRgb(0, 0, 255), qRgb(255, 255, 255)}};
const QByteArray kRows24(
    "\xff\0\0\xff\xff\xff\0\0"
    "\0\0\xff\0\xff\0\0\0",
    16);
const QByteArray kRows32(
    "\xff\0\0\0\xff\xff\xff\0"
    "\0\0\xff\0\0\xff\0\0",
    16);
const QByteArray kPalette("\0\0\xff\0\0\xff\0\0\xff\0\0\0\xff\xff\xff\0", 16);  // 4 colours
const QByteArray kRows8("\2\3\0\0\0\1\0\0", 8);
const QByteArray kRows4("\x23\0\0\0\x01\0\0\0", 8);
// Run-length coded pixels that end the picture at once.
const QByteArray kEndOfPicture("\0\1", 2);
// The old OS/2 header's palette: three bytes a colour, all 256 of 8 bits.
const QByteArray kOldPalette =
    QByteArray("\0\0\xff\0\xff\0\xff\0\0\xff\xff\xff", 12).leftJustified(3 * 256, '\0');
// Bit fields that say where 32-bit pixels keep red, green and blue.
const QByteArray kMasks("\0\0\xff\0\0\xff\0\0\xff\0\0\0", 12);

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The reason load() gives, or "" when it succeeds.
std::string failure(PictureFiles& files, const std::string& name = kName) {
    try {
        files.load(name);
        return {};
    } catch (const PictureError& error) {
        EXPECT_EQ(error.file(), name);
        return error.what();
    }
}

// A reader whose every load comes a whole kLookUpKept after the one before, as a player's next
// load after a change always does: each load looks at the files again.
PictureFiles eachLoadLater(QStringList folders) {
    auto now = std::make_shared<PictureFiles::Clock::time_point>();
    return PictureFiles(std::move(folders), [now] { return *now += PictureFiles::kLookUpKept; });
}

class PictureFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(first.isValid() && second.isValid() && third.isValid()); }
    QString in(const QTemporaryDir& dir, const char* name = kName) const {
        return QDir(dir.path()).filePath(QString::fromLatin1(name));
    }
    PictureFiles files() const {
        return eachLoadLater({first.path(), second.path(), third.path()});
    }

    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir third;
};

TEST_F(PictureFilesTest, ACompleteBitmapLoadsWithItsSize) {
    write(in(first), bitmap(5, 3));
    PictureFiles pictures = files();
    const PictureSize size = pictures.load(kName);
    EXPECT_EQ(size.width, 5);
    EXPECT_EQ(size.height, 3);
    ASSERT_NE(pictures.image(kName), nullptr);
    EXPECT_EQ(pictures.image(kName)->pixel(4, 2), qRgb(10, 200, 30));
    EXPECT_EQ(pictures.image("keltofall.bmp"), nullptr);
}

TEST_F(PictureFilesTest, AFileAbsentFromEveryFolderIsNoSuchFileNamingThem) {
    PictureFiles pictures = files();
    const std::string message = failure(pictures);
    EXPECT_THAT(message, HasSubstr("\"blib.bmp\": no such file"));
    for (const QTemporaryDir* dir : {&first, &second, &third}) {
        EXPECT_THAT(message, HasSubstr(QDir::toNativeSeparators(dir->path()).toStdString()));
    }
}

// A file in the first folder that cannot be used, while the second holds a good one: the error
// names the first folder's file and the true reason, and nothing falls through.
struct Broken {
    const char* what;
    std::function<void(const QString& path)> make;
    const char* reason;
};

QByteArray withLe32(QByteArray bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

const Broken kBroken[] = {
    {"a directory", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, "is a directory"},
    // Opening a FIFO with no writer would wait for ever.
    {"a FIFO",
     [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); },
     "not a regular file"},
    // Reading /dev/zero would never end.
    {"a link to a device",
     [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
     "not a regular file"},
    {"a link to nothing",
     [](const QString& path) { ASSERT_TRUE(QFile::link(path + QStringLiteral(".gone"), path)); },
     "a symbolic link to nothing"},
    {"pixel data one byte short", [](const QString& path) { write(path, bitmap(5, 3).chopped(1)); },
     "truncated"},
    {"pixel data missing", [](const QString& path) { write(path, bitmap(5, 3).left(54)); },
     "truncated"},
    {"a header cut short", [](const QString& path) { write(path, bitmap(5, 3).left(20)); },
     "truncated"},
    {"top-down rows cut short",
     [](const QString& path) { write(path, withLe32(bitmap(5, 3), 22, quint32(-3)).chopped(16)); },
     "truncated"},
    {"the pixel offset past the end",
     [](const QString& path) { write(path, withLe32(bitmap(5, 3), 10, 5000)); }, "truncated"},
    {"pixels said to start inside the header, a row short",
     [](const QString& path) { write(path, withLe32(bitmap(5, 3), 10, 0).chopped(16)); },
     "truncated"},
    // Qt stops at the code for the end of the picture and leaves the pixels unwritten.
    {"run-length coded, 8 bits a pixel",
     [](const QString& path) { write(path, handMade(40, 8, 1, kPalette, kEndOfPicture, 4)); },
     "compressed BMP pictures are not supported"},
    {"run-length coded, 4 bits a pixel",
     [](const QString& path) { write(path, handMade(40, 4, 2, kPalette, kEndOfPicture, 4)); },
     "compressed BMP pictures are not supported"},
    {"a JPEG inside", [](const QString& path) { write(path, handMade(40, 24, 4, {}, kRows24)); },
     "compressed BMP pictures are not supported"},
    // Qt reads these as the old OS/2 header, and would fill the missing row from memory.
    {"header size 0, a row short",
     [](const QString& path) { write(path, handMade(0, 24, 0, {}, kRows24.left(8))); },
     "unknown BMP header size 0"},
    {"header size 38, a row short",
     [](const QString& path) { write(path, handMade(38, 24, 0, {}, kRows24.left(8))); },
     "unknown BMP header size 38"},
    {"Windows' second header",
     [](const QString& path) { write(path, handMade(52, 32, 3, {}, kRows32)); },
     "BMP header size 52 is not supported"},
    {"a pixel past the palette",
     [](const QString& path) {
         write(path, handMade(40, 8, 0, kPalette, QByteArray("\2\3\0\0\0\4\0\0", 8), 4));
     },
     "pixel 1,0 is colour 4, past the 4 colours of its palette"},
    {"text", [](const QString& path) { write(path, "this is not a bitmap\n"); }, "not a picture"},
    {"an empty file", [](const QString& path) { write(path, {}); }, "not a picture"},
};

TEST_F(PictureFilesTest, AnUnusableFileIsAnErrorNamingItAndWhy) {
    for (const Broken& broken : kBroken) {
        SCOPED_TRACE(broken.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        write(in(second), bitmap(5, 3));
        broken.make(in(dir));
        PictureFiles pictures({dir.path(), second.path()});
        const std::string expected =
            QDir::toNativeSeparators(in(dir)).toStdString() + ": " + broken.reason;
        EXPECT_THAT(failure(pictures), HasSubstr(expected));
        EXPECT_EQ(pictures.image(kName), nullptr);
    }
}

// Every header Qt reads as it is written, with the ways of giving pixels Qt fills.
TEST_F(PictureFilesTest, ABitmapWhosePixelsTheFileGivesLoadsWithThem) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"the old OS/2 header, 24 bits", handMade(12, 24, 0, {}, kRows24)},
        {"the old OS/2 header, 8 bits", handMade(12, 8, 0, kOldPalette, kRows8)},
        {"Windows' first header, 8 bits", handMade(40, 8, 0, kPalette, kRows8, 4)},
        {"Windows' first header, 4 bits", handMade(40, 4, 0, kPalette, kRows4, 4)},
        {"Windows' first header, bit fields", handMade(40, 32, 3, kMasks, kRows32)},
        {"the OS/2 2.x header", handMade(64, 24, 0, {}, kRows24)},
        {"Windows' fourth header", handMade(108, 32, 0, {}, kRows32)},
        {"Windows' fifth header", handMade(124, 24, 0, {}, kRows24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(in(first), c.bytes);
        PictureFiles pictures = files();
        ASSERT_EQ(failure(pictures), "");
        const QImage& picture = *pictures.image(kName);
        ASSERT_EQ(picture.size(), QSize(2, 2));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(picture.pixel(x, y), kHandMade[y][x]) << x << "," << y;
            }
        }
    }
}

TEST_F(PictureFilesTest, AnUnreadableFileIsPermissionDenied) {
    write(in(first), bitmap(5, 3));
    write(in(second), bitmap(5, 3));
    const auto check = [&] {
        ASSERT_EQ(::chmod(QFile::encodeName(in(first)).constData(), 0), 0);
        PictureFiles pictures = files();
        const std::string expected =
            QDir::toNativeSeparators(in(first)).toStdString() + ": permission denied";
        EXPECT_THAT(failure(pictures), HasSubstr(expected));

        // Made unreadable after it was decoded: the next load fails too.
        ASSERT_EQ(::chmod(QFile::encodeName(in(first)).constData(), 0644), 0);
        EXPECT_EQ(failure(pictures), "");
        ASSERT_EQ(::chmod(QFile::encodeName(in(first)).constData(), 0), 0);
        EXPECT_THAT(failure(pictures), HasSubstr(expected));
    };
    if (::geteuid() != 0) {
        check();
        return;
    }
    // Root reads every file: the same check then runs as the user nobody, in a child process,
    // on pictures nobody owns in folders nobody may enter.
    constexpr uid_t kNobody = 65534;
    for (const QTemporaryDir* dir : {&first, &second, &third}) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    }
    for (const QTemporaryDir* dir : {&first, &second}) {
        ASSERT_EQ(::chown(QFile::encodeName(in(*dir)).constData(), kNobody, kNobody), 0);
    }
    EXPECT_EXIT(
        {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                std::fputs("cannot become nobody\n", stderr);
                std::_Exit(2);
            }
            check();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PictureFilesTest, APictureOverQtsLimitIsTooLarge) {
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // megabytes
    write(in(first), bitmap(600, 600));   // 1.4 MB decoded
    write(in(second), bitmap(400, 400));  // 0.6 MB
    PictureFiles pictures({first.path()});
    const std::string tooLarge = failure(pictures);
    PictureFiles small({second.path()});
    const std::string fits = failure(small);
    QImageReader::setAllocationLimit(limit);
    EXPECT_THAT(tooLarge,
                HasSubstr(QDir::toNativeSeparators(in(first)).toStdString() + ": too large"));
    EXPECT_EQ(fits, "");
}

TEST_F(PictureFilesTest, TheFirstFolderHoldingTheFileWins) {
    write(in(first), bitmap(1, 1));
    write(in(second), bitmap(2, 2));
    write(in(third), bitmap(3, 3));
    PictureFiles pictures = files();
    EXPECT_EQ(pictures.load(kName).width, 1);
    ASSERT_TRUE(QFile::remove(in(first)));
    EXPECT_EQ(pictures.load(kName).width, 2);
    ASSERT_TRUE(QFile::remove(in(second)));
    EXPECT_EQ(pictures.load(kName).width, 3);
    EXPECT_EQ(pictures.image(kName)->width(), 3);
}

// Gives the file a modification time of its own, whatever the file system's clock resolution.
void touch(const QString& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(PictureFilesTest, AnUnchangedFileIsDecodedOnce) {
    write(in(first), bitmap(5, 3));
    write(in(first, "keltofall.bmp"), bitmap(2, 2));
    PictureFiles pictures = files();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures.load(kName).width, 5);
        EXPECT_EQ(pictures.load("keltofall.bmp").width, 2);
    }
    EXPECT_EQ(pictures.decodes(), 2u);
    EXPECT_EQ(pictures.image(kName)->width(), 5);
}

TEST_F(PictureFilesTest, AChangedFileIsReadAgain) {
    PictureFiles pictures = files();
    write(in(first), bitmap(5, 3, qRgb(255, 0, 0)));
    touch(in(first), 1'000'000);
    pictures.load(kName);

    // The same size, new pixels, a new modification time.
    write(in(first), bitmap(5, 3, qRgb(0, 0, 255)));
    touch(in(first), 1'000'001);
    EXPECT_EQ(pictures.load(kName).width, 5);
    EXPECT_EQ(pictures.decodes(), 2u);
    EXPECT_EQ(pictures.image(kName)->pixel(0, 0), qRgb(0, 0, 255));

    // Another size, and the old modification time.
    write(in(first), bitmap(7, 3));
    touch(in(first), 1'000'001);
    EXPECT_EQ(pictures.load(kName).width, 7);
    EXPECT_EQ(pictures.decodes(), 3u);

    // Replaced by another file (another inode) of the same size and time.
    write(in(first, "new.bmp"), bitmap(7, 3, qRgb(0, 0, 0)));
    touch(in(first, "new.bmp"), 1'000'001);
    ASSERT_EQ(::rename(QFile::encodeName(in(first, "new.bmp")).constData(),
                       QFile::encodeName(in(first)).constData()),
              0);
    pictures.load(kName);
    EXPECT_EQ(pictures.decodes(), 4u);
    EXPECT_EQ(pictures.image(kName)->pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(PictureFilesTest, AFileRemovedOrBrokenAfterDecodingFailsAtTheNextLoad) {
    write(in(first), bitmap(5, 3));
    PictureFiles pictures = files();
    pictures.load(kName);

    ASSERT_TRUE(QFile::remove(in(first)));
    EXPECT_THAT(failure(pictures), HasSubstr("no such file"));
    // What was last loaded stays drawable until another load succeeds.
    ASSERT_NE(pictures.image(kName), nullptr);
    EXPECT_EQ(pictures.image(kName)->width(), 5);

    write(in(first), bitmap(5, 3).chopped(1));
    EXPECT_THAT(failure(pictures), HasSubstr("truncated"));

    ASSERT_TRUE(QFile::remove(in(first)));
    ASSERT_TRUE(QDir().mkdir(in(first)));
    EXPECT_THAT(failure(pictures), HasSubstr("is a directory"));
}

// Changes made between two loads, with no other look at the files in between: the second load,
// a kLookUpKept later, sees each of them.
struct Change {
    const char* what;
    std::function<void(const QString& first, const QString& second)> make;
    int width;  // 0: the load fails
    const char* reason = "";
};

const Change kChanges[] = {
    {"rewritten in place",
     [](const QString&, const QString& second) { write(second + "/blib.bmp", bitmap(7, 3)); }, 7},
    {"a file dropped into the first folder",
     [](const QString& first, const QString&) { write(first + "/blib.bmp", bitmap(1, 1)); }, 1},
    {"a file renamed into the first folder",
     [](const QString& first, const QString&) {
         write(first + "/new.tmp", bitmap(1, 1));
         ASSERT_TRUE(QFile::rename(first + "/new.tmp", first + "/blib.bmp"));
     },
     1},
    {"removed", [](const QString&, const QString& second) { QFile::remove(second + "/blib.bmp"); },
     0, "no such file"},
    {"cut short",
     [](const QString&, const QString& second) {
         ASSERT_EQ(::truncate(QFile::encodeName(second + "/blib.bmp").constData(), 60), 0);
     },
     0, "truncated"},
    {"written through another hard link",
     [](const QString& first, const QString& second) {
         Q_UNUSED(second);
         QFile other(first + "/../elsewhere.bmp");
         ASSERT_TRUE(other.open(QIODevice::ReadWrite));
         const QByteArray bytes = bitmap(6, 3);
         ASSERT_EQ(other.write(bytes), bytes.size());
     },
     6},
    {"the second folder moved away and another put in its place",
     [](const QString&, const QString& second) {
         ASSERT_TRUE(QDir().rename(second, second + ".old"));
         ASSERT_TRUE(QDir().mkdir(second));
         write(second + "/blib.bmp", bitmap(9, 9));
     },
     9},
    {"the first folder's parent renamed and a new one made",
     [](const QString& first, const QString&) {
         const QString parent = QFileInfo(first).path();
         ASSERT_TRUE(QDir().rename(parent, parent + ".old"));
         ASSERT_TRUE(QDir().mkpath(first));
         write(first + "/blib.bmp", bitmap(2, 2));
     },
     2},
};

TEST_F(PictureFilesTest, EveryChangeBetweenTwoLoadsIsSeenByTheSecond) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        // The first folder is two steps down, so that its parent can be renamed.
        const QString firstDir = top.path() + "/work/here";
        const QString secondDir = top.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(firstDir) && QDir().mkpath(secondDir));
        write(secondDir + "/blib.bmp", bitmap(5, 3, qRgb(255, 0, 0)));
        // Another name for the same file, outside the folders searched.
        ASSERT_EQ(::link(QFile::encodeName(secondDir + "/blib.bmp").constData(),
                         QFile::encodeName(top.path() + "/work/elsewhere.bmp").constData()),
                  0);
        PictureFiles pictures = eachLoadLater({firstDir, secondDir});
        EXPECT_EQ(pictures.load(kName).width, 5);
        change.make(firstDir, secondDir);
        if (change.width == 0) {
            EXPECT_THAT(failure(pictures), HasSubstr(change.reason));
        } else {
            EXPECT_EQ(pictures.load(kName).width, change.width);
        }
    }
}

TEST_F(PictureFilesTest, AFolderMadeAfterTheFirstLoadIsSearchedInItsPlace) {
    const QString later = first.path() + "/not/yet";
    write(in(second), bitmap(5, 3));
    PictureFiles pictures = eachLoadLater({later, second.path()});
    EXPECT_EQ(pictures.load(kName).width, 5);
    ASSERT_TRUE(QDir().mkpath(later));
    EXPECT_EQ(pictures.load(kName).width, 5);
    write(later + "/blib.bmp", bitmap(3, 3));
    EXPECT_EQ(pictures.load(kName).width, 3);
}

// Within kLookUpKept of real time a look-up serves the same picture again without looking at any
// file; the first load after it looks again.
TEST_F(PictureFilesTest, ALookUpServesTheSamePictureForUnderAMillisecond) {
    write(in(second), bitmap(5, 3));
    write(in(second, "keltofall.bmp"), bitmap(2, 2));
    auto now = std::make_shared<PictureFiles::Clock::time_point>();
    PictureFiles pictures({first.path(), second.path()}, [now] { return *now; });
    EXPECT_EQ(pictures.load(kName).width, 5);
    const std::uint64_t looks = pictures.looks();
    write(in(first), bitmap(1, 1));
    *now += PictureFiles::kLookUpKept - std::chrono::nanoseconds(1);
    EXPECT_EQ(pictures.load(kName).width, 5);
    EXPECT_EQ(pictures.looks(), looks);
    // Another picture is looked up on its own.
    EXPECT_EQ(pictures.load("keltofall.bmp").width, 2);
    EXPECT_GT(pictures.looks(), looks);
    *now += std::chrono::nanoseconds(1);
    EXPECT_EQ(pictures.load(kName).width, 1);

    // The same on the real clock.
    PictureFiles real({first.path(), second.path()});
    EXPECT_EQ(real.load(kName).width, 1);
    write(in(first), bitmap(3, 3));
    std::this_thread::sleep_for(PictureFiles::kLookUpKept);
    EXPECT_EQ(real.load(kName).width, 3);
}

// The time a look-up itself takes (a slow file system, a tracer) does not use up kLookUpKept.
TEST_F(PictureFilesTest, ASlowLookUpStillServesTheNextLoads) {
    write(in(first), bitmap(5, 3));
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    // The clock at the start and the end of the first load's look-up, 10 ms apart, then at the
    // start of each load after it.
    const PictureFiles::Clock::time_point t0{};
    const std::vector<PictureFiles::Clock::time_point> times = {
        t0, t0 + milliseconds(10), t0 + milliseconds(10) + microseconds(100),
        t0 + milliseconds(10) + PictureFiles::kLookUpKept, t0 + milliseconds(20)};
    std::size_t next = 0;
    PictureFiles pictures({first.path()},
                          [&] { return times.at(std::min(next++, times.size() - 1)); });
    EXPECT_EQ(pictures.load(kName).width, 5);
    const std::uint64_t looks = pictures.looks();
    write(in(first), bitmap(7, 3));
    EXPECT_EQ(pictures.load(kName).width, 5);
    EXPECT_EQ(pictures.looks(), looks);
    EXPECT_EQ(pictures.load(kName).width, 7);
}

// A folder found without the file costs one stat of the folder at the next look-up, not a look
// at the file, for as long as that stat is as it was; any change to the folder shows in it. A
// folder changed less than kSettled before it was looked at is not taken at its word.
TEST_F(PictureFilesTest, AFolderFoundWithoutTheFileIsOnlyLookedAtAgain) {
    const struct {
        const char* what;
        bool settled;
        std::function<void(const QString& folder)> change;
        int width;  // what the load after the change finds
    } cases[] = {
        {"a file dropped in", true, [](const QString& f) { write(f + "/blib.bmp", bitmap(1, 1)); },
         1},
        {"a file renamed in", true,
         [](const QString& f) {
             write(f + "/new.tmp", bitmap(1, 1));
             ASSERT_TRUE(QFile::rename(f + "/new.tmp", f + "/blib.bmp"));
         },
         1},
        {"the folder replaced by one holding the file", true,
         [](const QString& f) {
             ASSERT_TRUE(QDir().rename(f, f + ".old"));
             ASSERT_TRUE(QDir().mkdir(f));
             write(f + "/blib.bmp", bitmap(2, 2));
         },
         2},
        {"changed a moment before, then the file dropped in", false,
         [](const QString& f) { write(f + "/blib.bmp", bitmap(1, 1)); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        const QString empty = top.path() + "/work";
        ASSERT_TRUE(QDir().mkdir(empty));
        write(in(second), bitmap(5, 3));
        if (c.settled) {
            touch(empty, 1'000'000);
        }
        PictureFiles pictures = eachLoadLater({empty, second.path()});
        EXPECT_EQ(pictures.load(kName).width, 5);
        std::uint64_t looks = pictures.looks();
        EXPECT_EQ(pictures.load(kName).width, 5);
        // The empty folder's stat and the file in the second folder, or also the file in the
        // empty folder when that folder had changed just before.
        EXPECT_EQ(pictures.looks() - looks, c.settled ? 2u : 3u);
        looks = pictures.looks();
        EXPECT_EQ(pictures.load(kName).width, 5);
        EXPECT_EQ(pictures.looks() - looks, c.settled ? 2u : 3u);

        c.change(empty);
        EXPECT_EQ(pictures.load(kName).width, c.width);
    }
}

TEST_F(PictureFilesTest, ALinkedPictureRewrittenOutsideTheFoldersIsReadAgain) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    write(in(elsewhere), bitmap(5, 3));
    ASSERT_TRUE(QFile::link(in(elsewhere), in(first)));
    PictureFiles pictures = files();
    EXPECT_EQ(pictures.load(kName).width, 5);
    write(in(elsewhere), bitmap(8, 3));
    EXPECT_EQ(pictures.load(kName).width, 8);
}

// A high-density companion is read with the same checks as the picture, never blocks, and one
// that cannot be used is a warning for the caller, not a line on standard error.
TEST_F(PictureFilesTest, ACompanionThatCannotBeUsedIsAWarning) {
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
        bool used;
        const char* warning;  // "" for none
        int limitMb = 0;      // Qt's allocation limit, when not its own
    } cases[] = {
        {"twice the size", [](const QString& path) { write(path, bitmap(10, 6)); }, true, ""},
        {"none", [](const QString&) {}, false, ""},
        {"a FIFO",
         [](const QString& path) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
         },
         false, "not a regular file"},
        {"a link to a device",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         false, "not a regular file"},
        {"a directory", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, false,
         "is a directory"},
        {"run-length coded",
         [](const QString& path) { write(path, handMade(40, 8, 1, kPalette, kEndOfPicture, 4)); },
         false, "compressed BMP pictures are not supported"},
        {"cut short", [](const QString& path) { write(path, bitmap(10, 6).chopped(1)); }, false,
         "truncated"},
        {"over Qt's limit", [](const QString& path) { write(path, bitmap(600, 600)); }, false,
         "too large", 1},
        {"not twice the size", [](const QString& path) { write(path, bitmap(9, 6)); }, false,
         "9x6, not twice blib.bmp's 5x3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        write(in(dir), bitmap(5, 3));
        const QString companion = in(dir, "blib@2x.bmp");
        c.make(companion);
        PictureFiles pictures({dir.path()});
        pictures.load(kName);

        const int limit = QImageReader::allocationLimit();
        if (c.limitMb != 0) {
            QImageReader::setAllocationLimit(c.limitMb);
        }
        ::testing::internal::CaptureStderr();
        const QImage* dense = pictures.highDensity(kName);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        QImageReader::setAllocationLimit(limit);

        EXPECT_EQ(printed, "");
        EXPECT_EQ(dense != nullptr, c.used);
        if (c.used) {
            EXPECT_EQ(dense->size(), QSize(10, 6));
        }
        const std::vector<std::string> warnings = pictures.takeWarnings();
        if (*c.warning == '\0') {
            EXPECT_THAT(warnings, IsEmpty());
        } else {
            EXPECT_THAT(warnings,
                        ElementsAre(StartsWith(QDir::toNativeSeparators(companion).toStdString() +
                                               ": not used: " + c.warning)));
        }
        // Looked for once: neither a second answer nor a second warning.
        EXPECT_EQ(pictures.highDensity(kName), dense);
        EXPECT_THAT(pictures.takeWarnings(), IsEmpty());
    }
}

}  // namespace
}  // namespace dovavu::test
