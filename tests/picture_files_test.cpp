// SPDX-License-Identifier: GPL-3.0-or-later
// The picture files reader: which folder a picture comes from, the reason a file cannot be used,
// decoding a file only when it has changed, and noticing every change while the folders are
// watched. Each case runs with the folders watched and with a search on every load.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "pictures/picture_files.h"

namespace dovavu {
// How a test case names the way its pictures are checked, where gtest looks for it.
void PrintTo(PictureFiles::Checks checks, std::ostream* os) {
    *os << (checks == PictureFiles::Checks::WatchFolders ? "watched" : "searched each load");
}
}  // namespace dovavu

namespace dovavu::test {
namespace {

using ::testing::HasSubstr;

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

class PictureFilesTest : public ::testing::TestWithParam<PictureFiles::Checks> {
  protected:
    void SetUp() override { ASSERT_TRUE(first.isValid() && second.isValid() && third.isValid()); }
    QString in(const QTemporaryDir& dir, const char* name = kName) const {
        return QDir(dir.path()).filePath(QString::fromLatin1(name));
    }
    PictureFiles files() const {
        return PictureFiles({first.path(), second.path(), third.path()}, GetParam());
    }

    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir third;
};

TEST_P(PictureFilesTest, ACompleteBitmapLoadsWithItsSize) {
    write(in(first), bitmap(5, 3));
    PictureFiles pictures = files();
    const PictureSize size = pictures.load(kName);
    EXPECT_EQ(size.width, 5);
    EXPECT_EQ(size.height, 3);
    ASSERT_NE(pictures.image(kName), nullptr);
    EXPECT_EQ(pictures.image(kName)->pixel(4, 2), qRgb(10, 200, 30));
    EXPECT_EQ(pictures.image("keltofall.bmp"), nullptr);
}

TEST_P(PictureFilesTest, AFileAbsentFromEveryFolderIsNoSuchFileNamingThem) {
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
    {"text", [](const QString& path) { write(path, "this is not a bitmap\n"); }, "not a picture"},
    {"an empty file", [](const QString& path) { write(path, {}); }, "not a picture"},
};

TEST_P(PictureFilesTest, AnUnusableFileIsAnErrorNamingItAndWhy) {
    for (const Broken& broken : kBroken) {
        SCOPED_TRACE(broken.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        write(in(second), bitmap(5, 3));
        broken.make(in(dir));
        PictureFiles pictures({dir.path(), second.path()}, GetParam());
        const std::string expected =
            QDir::toNativeSeparators(in(dir)).toStdString() + ": " + broken.reason;
        EXPECT_THAT(failure(pictures), HasSubstr(expected));
        EXPECT_EQ(pictures.image(kName), nullptr);
    }
}

TEST_P(PictureFilesTest, AnUnreadableFileIsPermissionDenied) {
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

TEST_P(PictureFilesTest, APictureOverQtsLimitIsTooLarge) {
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // megabytes
    write(in(first), bitmap(600, 600));   // 1.4 MB decoded
    write(in(second), bitmap(400, 400));  // 0.6 MB
    PictureFiles pictures({first.path()}, GetParam());
    const std::string tooLarge = failure(pictures);
    PictureFiles small({second.path()}, GetParam());
    const std::string fits = failure(small);
    QImageReader::setAllocationLimit(limit);
    EXPECT_THAT(tooLarge,
                HasSubstr(QDir::toNativeSeparators(in(first)).toStdString() + ": too large"));
    EXPECT_EQ(fits, "");
}

TEST_P(PictureFilesTest, TheFirstFolderHoldingTheFileWins) {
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

TEST_P(PictureFilesTest, AnUnchangedFileIsDecodedOnce) {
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

TEST_P(PictureFilesTest, AChangedFileIsReadAgain) {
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

TEST_P(PictureFilesTest, AFileRemovedOrBrokenAfterDecodingFailsAtTheNextLoad) {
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

TEST_P(PictureFilesTest, AnUnchangedFileIsSearchedForOnlyWhenNothingIsWatched) {
    write(in(second), bitmap(5, 3));
    PictureFiles pictures = files();
    const bool watched = GetParam() == PictureFiles::Checks::WatchFolders;
    EXPECT_EQ(pictures.watching(), watched);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures.load(kName).width, 5);
    }
    EXPECT_EQ(pictures.searches(), watched ? 1u : 3u);
    EXPECT_EQ(pictures.decodes(), 1u);

    // What happens to other names needs no new search.
    write(in(first, "keltofall.bmp"), bitmap(2, 2));
    ASSERT_TRUE(QFile::remove(in(first, "keltofall.bmp")));
    EXPECT_EQ(pictures.load(kName).width, 5);
    EXPECT_EQ(pictures.searches(), watched ? 1u : 4u);
}

// Changes made between two loads, with no other look at the files in between: the second load
// sees each of them, as a search on every load would.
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

TEST_P(PictureFilesTest, EveryChangeBetweenTwoLoadsIsSeenByTheSecond) {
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
        PictureFiles pictures({firstDir, secondDir}, GetParam());
        EXPECT_EQ(pictures.load(kName).width, 5);
        change.make(firstDir, secondDir);
        if (change.width == 0) {
            EXPECT_THAT(failure(pictures), HasSubstr(change.reason));
        } else {
            EXPECT_EQ(pictures.load(kName).width, change.width);
        }
    }
}

TEST_P(PictureFilesTest, AFolderMadeAfterTheFirstLoadIsSearchedInItsPlace) {
    const QString later = first.path() + "/not/yet";
    write(in(second), bitmap(5, 3));
    PictureFiles pictures({later, second.path()}, GetParam());
    EXPECT_EQ(pictures.load(kName).width, 5);
    ASSERT_TRUE(QDir().mkpath(later));
    EXPECT_EQ(pictures.load(kName).width, 5);
    write(later + "/blib.bmp", bitmap(3, 3));
    EXPECT_EQ(pictures.load(kName).width, 3);
}

TEST_P(PictureFilesTest, ALinkedPictureRewrittenOutsideTheFoldersIsReadAgain) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    write(in(elsewhere), bitmap(5, 3));
    ASSERT_TRUE(QFile::link(in(elsewhere), in(first)));
    PictureFiles pictures = files();
    EXPECT_EQ(pictures.load(kName).width, 5);
    write(in(elsewhere), bitmap(8, 3));
    EXPECT_EQ(pictures.load(kName).width, 8);
}

INSTANTIATE_TEST_SUITE_P(Checks, PictureFilesTest,
                         ::testing::Values(PictureFiles::Checks::WatchFolders,
                                           PictureFiles::Checks::StatEveryLoad),
                         [](const ::testing::TestParamInfo<PictureFiles::Checks>& info) {
                             return info.param == PictureFiles::Checks::WatchFolders
                                        ? std::string("Watched")
                                        : std::string("SearchedEachLoad");
                         });

}  // namespace
}  // namespace dovavu::test
