// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#ifndef DOVAVU_DATA_FROM_BINDIR
#error "DOVAVU_DATA_FROM_BINDIR must name the data folder relative to the program's folder"
#endif

namespace dovavu {
namespace {

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString reasonFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("permission denied");
        case EISDIR:
            return QStringLiteral("is a directory");
        case ELOOP:
            return QStringLiteral("too many symbolic links");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Thrown inside load() for a file that exists but cannot be used; load() adds the name.
struct Unusable {
    QString reason;
};

std::uint32_t le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le32(const unsigned char* p) {
    return le16(p) | le16(p + 2) << 16;
}

// Qt's reader accepts a Windows bitmap whose pixel data is cut short, or starts past the end of
// the file, and leaves the missing pixels as whatever the memory held. The headers say how much
// there must be, so a short file is caught here, before anything is decoded. Files that are not
// uncompressed bitmaps are left to Qt.
std::optional<QString> bitmapCutShort(int fd, std::int64_t fileSize) {
    unsigned char h[34] = {};
    const ssize_t got = ::pread(fd, h, sizeof h, 0);
    if (got < 2 || h[0] != 'B' || h[1] != 'M') {
        return std::nullopt;
    }
    const std::int64_t infoSize = got >= 18 ? le32(h + 14) : 0;
    if (got < 18 || fileSize < 14 + infoSize) {
        return QStringLiteral("truncated (the bitmap's header is cut short)");
    }
    const std::int64_t pixelsAt = le32(h + 10);
    if (pixelsAt > fileSize) {
        return QStringLiteral("truncated (the pixels should start at byte %1 of a %2-byte file)")
            .arg(pixelsAt)
            .arg(fileSize);
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) {  // the old OS/2 header: 16-bit sizes, never compressed
        width = le16(h + 18);
        height = le16(h + 20);
        bitsPerPixel = le16(h + 24);
    } else if (infoSize >= 40 && got >= 34) {
        width = static_cast<std::int32_t>(le32(h + 18));
        height = static_cast<std::int32_t>(le32(h + 22));
        bitsPerPixel = le16(h + 28);
        compression = le32(h + 30);
    } else {
        return std::nullopt;
    }
    constexpr std::uint32_t kRgb = 0;
    constexpr std::uint32_t kBitFields = 3;
    constexpr std::uint32_t kAlphaBitFields = 6;
    if ((compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) ||
        width <= 0 || bitsPerPixel <= 0) {
        return std::nullopt;  // Qt refuses these itself, or they have no fixed size
    }
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t rows = height < 0 ? -height : height;
    const std::int64_t rowsHeld = (fileSize - pixelsAt) / rowBytes;
    if (rowsHeld < rows) {
        return QStringLiteral("truncated (pixel data for %1 of its %2 rows)")
            .arg(rowsHeld)
            .arg(rows);
    }
    return std::nullopt;
}

// Qt refuses to decode a picture whose pixels would need more memory than its limit; saying so
// beforehand gives the player the reason instead of a generic failure.
std::optional<QString> tooLarge(const QImageReader& reader) {
    const int limitMb = QImageReader::allocationLimit();
    const QSize size = reader.size();
    if (limitMb <= 0 || !size.isValid()) {
        return std::nullopt;
    }
    const QImage::Format format = reader.imageFormat();
    const std::int64_t depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t bytes = (static_cast<std::int64_t>(size.width()) * depth + 31) / 32 * 4 *
                               static_cast<std::int64_t>(size.height());
    if (bytes <= static_cast<std::int64_t>(limitMb) << 20) {
        return std::nullopt;
    }
    return QStringLiteral("too large (%1x%2 pixels need %3 MB; Qt's limit is %4 MB)")
        .arg(size.width())
        .arg(size.height())
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(limitMb);
}

}  // namespace

QStringList PictureFiles::searchFolders(const QString& workingDir, const QString& programDir) {
    return {
        workingDir,
        QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(DOVAVU_DATA_FROM_BINDIR)),
        QDir(programDir).filePath(QStringLiteral("assets"))};
}

QStringList PictureFiles::defaultFolders() {
    if (QCoreApplication::instance() == nullptr) {
        return {QDir::currentPath()};
    }
    return searchFolders(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

PictureFiles::PictureFiles(QStringList folders)
    : folders_(folders.isEmpty() ? defaultFolders() : std::move(folders)) {}

PictureSize PictureFiles::load(const std::string& file) {
    const QString name = QString::fromStdString(file);
    for (const QString& folder : folders_) {
        const QString path = QDir(folder).filePath(name);
        const QByteArray native = QFile::encodeName(path);
        try {
            // A file in an earlier folder that cannot be used is an error even if a later
            // folder holds a good one: the player should learn which file to mend.
            struct stat found {};
            if (::stat(native.constData(), &found) != 0) {
                const int error = errno;
                struct stat link {};
                if (error == ENOENT && ::lstat(native.constData(), &link) == 0) {
                    throw Unusable{QStringLiteral("a symbolic link to nothing")};
                }
                if (error == ENOENT || error == ENOTDIR) {
                    continue;
                }
                throw Unusable{reasonFor(error)};
            }
            if (S_ISDIR(found.st_mode)) {
                throw Unusable{QStringLiteral("is a directory")};
            }
            // A FIFO or a device would block or never end: it is never opened.
            if (!S_ISREG(found.st_mode)) {
                throw Unusable{QStringLiteral("not a regular file")};
            }

            const std::string key = native.toStdString();
            const auto known = decoded_.find(key);
            if (known != decoded_.end() && known->second.size == found.st_size &&
                known->second.mtimeNs == nanoseconds(found.st_mtim) &&
                known->second.ctimeNs == nanoseconds(found.st_ctim) &&
                known->second.inode == found.st_ino && known->second.device == found.st_dev) {
                const QImage& picture = known->second.picture;
                lastLoaded_.insert_or_assign(file, picture);
                lastPath_.insert_or_assign(file, key);
                return {picture.width(), picture.height()};
            }
            decoded_.erase(key);

            // Non-blocking, and checked again once open, in case the file was swapped for a
            // FIFO since the stat.
            const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd < 0) {
                throw Unusable{reasonFor(errno)};
            }
            QFile device;
            if (!device.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                throw Unusable{device.errorString()};
            }
            struct stat opened {};
            if (::fstat(fd, &opened) != 0) {
                throw Unusable{reasonFor(errno)};
            }
            if (!S_ISREG(opened.st_mode)) {
                throw Unusable{QStringLiteral("not a regular file")};
            }
            if (opened.st_size == 0) {
                throw Unusable{QStringLiteral("not a picture (the file is empty)")};
            }
            if (const auto cut = bitmapCutShort(fd, opened.st_size)) {
                throw Unusable{*cut};
            }
            QImageReader reader(&device);
            if (const auto large = tooLarge(reader)) {
                throw Unusable{*large};
            }
            ++decodes_;
            QImage picture = reader.read();
            if (picture.isNull()) {
                throw Unusable{
                    reader.error() == QImageReader::UnsupportedFormatError
                        ? QStringLiteral("not a picture")
                        : QStringLiteral("not a picture (%1)").arg(reader.errorString())};
            }
            const PictureSize size{picture.width(), picture.height()};
            lastLoaded_.insert_or_assign(file, picture);
            lastPath_.insert_or_assign(file, key);
            decoded_.insert_or_assign(
                key,
                Decoded{opened.st_size, nanoseconds(opened.st_mtim), nanoseconds(opened.st_ctim),
                        opened.st_ino, opened.st_dev, std::move(picture), false, QImage()});
            return size;
        } catch (const Unusable& unusable) {
            throw PictureError(
                file, (QDir::toNativeSeparators(path) + QStringLiteral(": ") + unusable.reason)
                          .toStdString());
        }
    }
    QStringList looked;
    for (const QString& folder : folders_) {
        looked << QDir::toNativeSeparators(folder);
    }
    throw PictureError(
        file, (QStringLiteral("no such file; looked in ") + looked.join(QStringLiteral(", ")))
                  .toStdString());
}

const QImage* PictureFiles::image(const std::string& file) const {
    const auto it = lastLoaded_.find(file);
    return it == lastLoaded_.end() ? nullptr : &it->second;
}

const QImage* PictureFiles::highDensity(const std::string& file) {
    const auto path = lastPath_.find(file);
    if (path == lastPath_.end()) {
        return nullptr;
    }
    const auto known = decoded_.find(path->second);
    if (known == decoded_.end()) {
        return nullptr;
    }
    Decoded& decoded = known->second;
    if (!decoded.denseLooked) {
        decoded.denseLooked = true;
        const QFileInfo one(QFile::decodeName(QByteArray::fromStdString(path->second)));
        const QString suffix = one.suffix();
        const QString name = suffix.isEmpty()
                                 ? one.fileName() + QStringLiteral("@2x")
                                 : one.completeBaseName() + QStringLiteral("@2x.") + suffix;
        const QString densePath = one.dir().filePath(name);
        QFile denseFile(densePath);
        // Only a regular file: a FIFO or a device would block the painting.
        if (QFileInfo(densePath).isFile() && denseFile.open(QIODevice::ReadOnly)) {
            const std::optional<QString> cut = bitmapCutShort(denseFile.handle(), denseFile.size());
            QImageReader reader(&denseFile);
            QImage dense = cut ? QImage() : reader.read();
            const QSize wanted = decoded.picture.size() * 2;
            if (cut) {
                std::fprintf(stderr, "%s: not used: %s\n",
                             qPrintable(QDir::toNativeSeparators(densePath)), qPrintable(*cut));
            } else if (dense.isNull()) {
                std::fprintf(stderr, "%s: not used: not a picture (%s)\n",
                             qPrintable(QDir::toNativeSeparators(densePath)),
                             qPrintable(reader.errorString()));
            } else if (dense.size() != wanted) {
                std::fprintf(stderr, "%s: not used: %dx%d, not twice %s's %dx%d\n",
                             qPrintable(QDir::toNativeSeparators(densePath)), dense.width(),
                             dense.height(), qPrintable(one.fileName()), decoded.picture.width(),
                             decoded.picture.height());
            } else {
                decoded.dense = std::move(dense);
            }
        }
    }
    return decoded.dense.isNull() ? nullptr : &decoded.dense;
}

}  // namespace dovavu
