// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/picture_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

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

// Watches the folders so that a load can tell, with one read() that finds nothing, that no search
// could answer differently from the last one. Each folder is watched for its names, and each
// directory on its path for the name of the next step, so that a folder renamed, removed or
// created later is seen too; a found picture's file is watched itself, for writes through another
// hard link. A folder that cannot be watched exactly (a relative path, a symbolic link on the
// way, a network file system, no watch left) is searched on every load.
class PictureFiles::Watch {
  public:
    // folders: native paths, in search order.
    explicit Watch(std::vector<std::string> folders) : folders_(std::move(folders)) { start(); }
    ~Watch() { stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool active() const { return fd_ >= 0; }
    // Whether a search's answer from folders [0, upTo] can be kept while nothing is heard.
    bool covers(std::size_t upTo) const {
        for (std::size_t i = 0; i <= upTo && i < watched_.size(); ++i) {
            if (!watched_[i]) {
                return false;
            }
        }
        return active() && upTo < watched_.size();
    }

    // Forgets, in unchanged, every name something has happened to since the last call (every
    // name, when the watch itself was disturbed, and then watches anew).
    void drain(std::unordered_map<std::string, PictureSize>& unchanged) {
        bool all = false;
        alignas(inotify_event) char buffer[4096];
        while (fd_ >= 0) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            if (got <= 0) {  // should not happen: stop trusting the watch
                stop();
                all = true;
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    all = true;
                    continue;
                }
                const auto roles = roles_.find(event->wd);
                if (roles == roles_.end()) {
                    continue;  // a watch of an earlier start, being removed
                }
                const std::string name = event->len > 0 ? std::string(event->name) : std::string();
                if ((event->mask & IN_IGNORED) != 0) {
                    // The watch is gone (its file or folder removed): what it guarded is stale.
                    for (const Role& role : roles->second) {
                        all = all || role.kind != Role::kFile;
                        unchanged.erase(role.name);
                    }
                    roles_.erase(roles);
                    continue;
                }
                for (const Role& role : roles->second) {
                    switch (role.kind) {
                        case Role::kFolder:
                            if (name.empty()) {
                                all = true;  // the folder itself: moved, removed, chmod
                            } else {
                                unchanged.erase(name);
                            }
                            break;
                        case Role::kPath:
                            if (name.empty() || name == role.name) {
                                all = true;
                            }
                            break;
                        case Role::kFile:
                            unchanged.erase(role.name);
                            break;
                    }
                }
            }
        }
        if (all) {
            unchanged.clear();
            if (fd_ >= 0) {
                stop();
                start();
            }
        }
    }

    // Watches the file a search found in folder, under name; false if it cannot be.
    bool watchFile(const std::string& path, const std::string& name) {
        if (fd_ < 0) {
            return false;
        }
        const int wd = ::inotify_add_watch(fd_, path.c_str(), kFileEvents | IN_DONT_FOLLOW);
        if (wd < 0) {
            return false;
        }
        std::vector<Role>& roles = roles_[wd];
        for (const Role& role : roles) {
            if (role.kind == Role::kFile && role.name == name) {
                return true;
            }
        }
        roles.push_back({Role::kFile, name});
        return true;
    }

  private:
    static constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                                   IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                                   IN_DELETE_SELF | IN_MOVE_SELF;
    static constexpr std::uint32_t kFileEvents =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

    struct Role {
        enum Kind { kFolder, kPath, kFile } kind;
        std::string name;  // kPath: the next step towards the folder; kFile: the name loaded
    };

    void start() {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watched_.assign(folders_.size(), false);
        if (fd_ < 0) {
            return;
        }
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            watched_[i] = watchFolder(folders_[i]);
        }
    }

    void stop() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
        roles_.clear();
    }

    bool add(const std::string& directory, Role role) {
        const int wd = ::inotify_add_watch(fd_, directory.c_str(),
                                           kFolderEvents | IN_DONT_FOLLOW | IN_ONLYDIR);
        if (wd < 0) {
            return false;
        }
        roles_[wd].push_back(std::move(role));
        return true;
    }

    // Each directory on the way is watched before its next step is looked at, so that whatever
    // happens after the look is heard.
    bool watchFolder(const std::string& folder) {
        if (folder.empty() || folder.front() != '/') {
            return false;
        }
        std::vector<std::string> steps;
        for (std::size_t at = 1; at <= folder.size();) {
            const std::size_t end = std::min(folder.find('/', at), folder.size());
            if (end > at) {
                steps.push_back(folder.substr(at, end - at));
                if (steps.back() == "." || steps.back() == "..") {
                    return false;
                }
            }
            at = end + 1;
        }
        std::string directory = "/";
        for (const std::string& step : steps) {
            if (!add(directory, {Role::kPath, step})) {
                return false;
            }
            const std::string next = directory == "/" ? directory + step : directory + '/' + step;
            struct stat found {};
            if (::lstat(next.c_str(), &found) != 0) {
                // Not there yet: every search answers "no such file" here until the next step
                // is created, which the watch hears.
                return errno == ENOENT;
            }
            if (S_ISLNK(found.st_mode)) {
                return false;
            }
            if (!S_ISDIR(found.st_mode)) {
                return true;  // a file on the way: "not a directory" until it is replaced
            }
            directory = next;
        }
        struct statfs system {};
        if (::statfs(directory.c_str(), &system) != 0 || remote(system.f_type)) {
            return false;
        }
        return add(directory, {Role::kFolder, {}});
    }

    // File systems whose files other machines change without this one's kernel knowing.
    static bool remote(decltype(statfs::f_type) type) {
        switch (static_cast<unsigned long>(type)) {
            case NFS_SUPER_MAGIC:
            case SMB_SUPER_MAGIC:
            case 0xFF534D42UL:  // CIFS
            case 0xFE534D42UL:  // SMB2
            case 0x65735546UL:  // FUSE
            case V9FS_MAGIC:
            case CODA_SUPER_MAGIC:
            case AFS_SUPER_MAGIC:
            case 0x00C36400UL:  // Ceph
            case 0x47504653UL:  // GPFS
            case 0x0BD00BD0UL:  // Lustre
                return true;
            default:
                return false;
        }
    }

    std::vector<std::string> folders_;
    int fd_ = -1;
    std::unordered_map<int, std::vector<Role>> roles_;
    std::vector<bool> watched_;  // by folder: its search answers are heard when they change
};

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

PictureFiles::PictureFiles(QStringList folders, Checks checks)
    : folders_(folders.isEmpty() ? defaultFolders() : std::move(folders)) {
    if (checks == Checks::WatchFolders) {
        std::vector<std::string> native;
        for (const QString& folder : folders_) {
            native.push_back(QFile::encodeName(folder).toStdString());
        }
        watch_ = std::make_unique<Watch>(std::move(native));
    }
}

PictureFiles::~PictureFiles() = default;
PictureFiles::PictureFiles(PictureFiles&&) noexcept = default;
PictureFiles& PictureFiles::operator=(PictureFiles&&) noexcept = default;

bool PictureFiles::watching() const {
    return watch_ != nullptr && watch_->active();
}

PictureSize PictureFiles::load(const std::string& file) {
    if (watch_ != nullptr) {
        watch_->drain(unchanged_);
        const auto known = unchanged_.find(file);
        if (known != unchanged_.end()) {
            return known->second;
        }
    }
    return search(file);
}

PictureSize PictureFiles::search(const std::string& file) {
    ++searches_;
    unchanged_.erase(file);
    const QString name = QString::fromStdString(file);
    // A name that is not a plain file name reaches into folders nobody watches.
    const bool plain =
        !file.empty() && file != "." && file != ".." && file.find('/') == std::string::npos;
    for (qsizetype at = 0; at < folders_.size(); ++at) {
        const QString& folder = folders_[at];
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
                const PictureSize size{picture.width(), picture.height()};
                remember(file, key, plain, static_cast<std::size_t>(at), size);
                return size;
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
            remember(file, key, plain, static_cast<std::size_t>(at), size);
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

void PictureFiles::remember(const std::string& file, const std::string& path, bool plain,
                            std::size_t folder, PictureSize size) {
    if (watch_ == nullptr || !plain || !watch_->covers(folder)) {
        return;
    }
    const auto decoded = decoded_.find(path);
    if (decoded == decoded_.end() || !watch_->watchFile(path, file)) {
        return;
    }
    // Looked at once more now that its writes through any other name are heard: it must be the
    // very file decoded, and not a symbolic link, whose target changes where nobody watches.
    struct stat entry {};
    const Decoded& was = decoded->second;
    if (::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && entry.st_size == was.size &&
        nanoseconds(entry.st_mtim) == was.mtimeNs && nanoseconds(entry.st_ctim) == was.ctimeNs &&
        entry.st_ino == was.inode && entry.st_dev == was.device) {
        unchanged_.insert_or_assign(file, size);
    }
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
