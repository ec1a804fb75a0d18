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
#include <cstring>
#include <utility>

#include "pictures/bmp_header.h"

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

// Thrown for a file that exists but cannot be used; the caller adds the file's name.
struct Unusable {
    QString reason;
};

// Qt refuses to decode a picture whose pixels would need more memory than its limit; saying so
// beforehand gives the player the reason instead of a generic failure.
std::optional<QString> tooLarge(const QImageReader& reader) {
    const int limitMb = QImageReader::allocationLimit();  // in MiB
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
    return QStringLiteral("too large (%1x%2 pixels need %3 MiB; Qt's limit is %4 MiB)")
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

PictureFiles::PictureFiles(QStringList folders, std::function<Clock::time_point()> now)
    : now_(std::move(now)) {
    for (const QString& folder : folders.isEmpty() ? defaultFolders() : folders) {
        folders_.push_back(
            {folder, QFile::encodeName(folder), std::nullopt, false, {}, false, {}, {}});
    }
}

PictureFiles::Stamp PictureFiles::stampOf(const struct stat& file) {
    return {file.st_size, nanoseconds(file.st_mtim), nanoseconds(file.st_ctim), file.st_ino,
            file.st_dev};
}

void PictureFiles::lookAt(Folder& folder, Clock::time_point now) {
    ++looks_;
    struct stat found {};
    // A folder that is not there, not a folder, or inside one this player cannot search holds
    // nothing for them; where its stat fails for another reason, looking at the file tells the
    // player why.
    const bool there = ::stat(folder.native.constData(), &found) == 0;
    const bool searched =
        there ? S_ISDIR(found.st_mode) : errno != ENOENT && errno != ENOTDIR && errno != EACCES;
    const Stamp stamp = there && searched ? stampOf(found) : Stamp{};
    // Within a clock tick of its last change the folder may change again with the same times:
    // what was found missing under a stat taken so soon is not kept past this look.
    const std::chrono::nanoseconds changed{stamp.mtimeNs};
    const bool settled = there && searched &&
                         std::chrono::system_clock::now().time_since_epoch() - changed > kSettled;
    if (!folder.settled || searched != folder.searched || stamp != folder.stamp) {
        folder.without.clear();
    }
    folder.lookedAt = now;
    folder.searched = searched;
    folder.stamp = stamp;
    folder.settled = settled;
}

std::optional<PictureFiles::Stamp> PictureFiles::look(const std::string& path,
                                                      std::uint64_t* looks) {
    struct stat found {};
    ++*looks;
    if (::lstat(path.c_str(), &found) != 0) {
        const int error = errno;
        // EACCES: the folder cannot be searched, so it holds nothing for this player. A link
        // there to a file they cannot reach is a file that cannot be read.
        if (error == ENOENT || error == ENOTDIR || error == EACCES) {
            return std::nullopt;
        }
        throw Unusable{reasonFor(error)};
    }
    if (S_ISLNK(found.st_mode)) {
        ++*looks;
        if (::stat(path.c_str(), &found) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                throw Unusable{QStringLiteral("a symbolic link to nothing")};
            }
            throw Unusable{reasonFor(error)};
        }
    }
    if (S_ISDIR(found.st_mode)) {
        throw Unusable{QStringLiteral("is a directory")};
    }
    // A FIFO or a device would block or never end: it is never opened.
    if (!S_ISREG(found.st_mode)) {
        throw Unusable{QStringLiteral("not a regular file")};
    }
    return stampOf(found);
}

PictureFiles::Decoded PictureFiles::decode(const QByteArray& path) {
    // Non-blocking, and checked again once open, in case the file was swapped for a FIFO or a
    // device since it was looked at.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
    const QByteArray head = device.peek(kBitmapHeadBytes);
    if (!isBitmap(head)) {
        // Named for the player only: the file is never decoded as what its content claims.
        const QByteArray format = QImageReader::imageFormat(&device);
        throw Unusable{format.isEmpty()
                           ? QStringLiteral("not a picture in BMP format")
                           : QStringLiteral("not a picture in BMP format (it is a %1 picture)")
                                 .arg(QString::fromLatin1(format.toUpper()))};
    }
    if (const auto why = bitmapUnusable(head, opened.st_size)) {
        throw Unusable{*why};
    }
    // Decoded as the bitmap just checked, by Qt's BMP reader and no other.
    QImageReader reader(&device, QByteArrayLiteral("bmp"));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    if (const auto large = tooLarge(reader)) {
        throw Unusable{*large};
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        throw Unusable{QStringLiteral("not a picture (%1)").arg(reader.errorString())};
    }
    if (const auto why = colourPastPalette(picture)) {
        throw Unusable{*why};
    }
    return {stampOf(opened), std::move(picture), false, QImage()};
}

PictureSize PictureFiles::load(const std::string& file) {
    const Clock::time_point start = now_();
    const Clock::time_point now = start - spent_;
    auto found = found_.find(file);
    if (found != found_.end()) {
        if (now - found->second.at < kLookUpKept) {
            if (const auto known = decoded_.find(found->second.path); known != decoded_.end()) {
                return {known->second.picture.width(), known->second.picture.height()};
            }
        }
        found_.erase(found);
    }
    // However it ends, the time this look-up takes is left out of the reader's clock.
    struct Charge {
        PictureFiles& files;
        Clock::time_point start;
        ~Charge() { files.spent_ += files.now_() - start; }
    } charge{*this, start};
    for (Folder& folder : folders_) {
        // A folder is looked at again only to vouch for what it was found without, or to see
        // whether it has come to be. That stat is older than any look at its files since, so a
        // file added after such a look changes the stat its absence is kept under.
        if (!folder.lookedAt || (now - *folder.lookedAt >= kLookUpKept &&
                                 (!folder.searched || !folder.without.empty()))) {
            lookAt(folder, now);
        }
        if (!folder.searched || folder.without.contains(file)) {
            continue;
        }
        auto path = folder.paths.find(file);
        if (path == folder.paths.end()) {
            path = folder.paths
                       .emplace(file, QFile::encodeName(
                                          QDir(folder.path).filePath(QString::fromStdString(file)))
                                          .toStdString())
                       .first;
        }
        const std::string& key = path->second;
        try {
            // A file in an earlier folder that cannot be used is an error even if a later
            // folder holds a good one: the player should learn which file to mend.
            const std::optional<Stamp> stamp = look(key, &looks_);
            if (!stamp) {
                folder.without.insert(file);
                continue;
            }
            auto known = decoded_.find(key);
            if (known == decoded_.end() || known->second.stamp != *stamp) {
                if (known != decoded_.end()) {
                    decoded_.erase(known);
                }
                Decoded fresh = decode(QByteArray::fromStdString(key));
                ++decodes_;
                known = decoded_.emplace(key, std::move(fresh)).first;
            }
            const QImage& picture = known->second.picture;
            lastLoaded_.insert_or_assign(file, picture);
            lastPath_.insert_or_assign(file, key);
            found_.insert_or_assign(file, Found{now, key});
            return {picture.width(), picture.height()};
        } catch (const Unusable& unusable) {
            throw PictureError(
                file, (QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(key))) +
                       QStringLiteral(": ") + unusable.reason)
                          .toStdString());
        }
    }
    QStringList looked;
    for (const Folder& folder : folders_) {
        looked << QDir::toNativeSeparators(folder.path);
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
        try {
            const QByteArray native = QFile::encodeName(densePath);
            if (look(native.toStdString(), &looks_)) {
                QImage dense = decode(native).picture;
                const QSize wanted = decoded.picture.size() * 2;
                if (dense.size() != wanted) {
                    throw Unusable{QStringLiteral("%1x%2, not twice %3's %4x%5")
                                       .arg(dense.width())
                                       .arg(dense.height())
                                       .arg(one.fileName())
                                       .arg(decoded.picture.width())
                                       .arg(decoded.picture.height())};
                }
                decoded.dense = std::move(dense);
            }
        } catch (const Unusable& unusable) {
            warnings_.push_back((QDir::toNativeSeparators(densePath) +
                                 QStringLiteral(": not used: ") + unusable.reason)
                                    .toStdString());
        }
    }
    return decoded.dense.isNull() ? nullptr : &decoded.dense;
}

std::vector<std::string> PictureFiles::takeWarnings() {
    return std::exchange(warnings_, {});
}

}  // namespace dovavu
