// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture files read with Qt's image reader. A file is looked for in the working directory (a
// player may drop in their own pictures), then in the installed data folder found from where the
// program is, then in the build tree's assets folder beside the program; the first folder that
// holds the file decides. Every load looks at the files again (one stat per folder until the
// file is found), and a picture is decoded again only when its file has changed.
//
// A file is opened only once it is known to be a regular file, and without waiting, so that a
// FIFO or a device put in its place can neither block nor feed the game for ever. Windows
// bitmaps are taken only when the file gives every pixel (see bmp_header.h).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "level/pictures.h"

struct stat;  // <sys/stat.h>'s, for PictureFiles::stampOf()

namespace dovavu {

class PictureFiles final : public PictureLoader {
  public:
    // folders: where to look, in order. Without any, defaultFolders().
    explicit PictureFiles(QStringList folders = {});

    // Finds the file and returns its size. Every call sees the file as it is now: it looks at the
    // file again (one stat per folder until it is found), and decodes it again only if the file
    // has changed since it was last decoded. Throws PictureError naming the file and the reason
    // it cannot be used.
    PictureSize load(const std::string& file) override;

    // The picture last loaded under this name, for drawing; null if none was loaded.
    const QImage* image(const std::string& file) const;

    // For drawing on a high-density screen: "name@2x.ext" from the very folder the picture last
    // loaded under this name came from, when it is exactly twice that picture's size; otherwise
    // null. A player's own picture is never paired with one of ours from another folder. Looked
    // for and decoded once per decoded picture, with the same checks as load(); the game's rules
    // never see it, and load() never reads it. A companion that cannot be used adds a warning.
    const QImage* highDensity(const std::string& file);

    // The warnings since the last call, oldest first, each one line naming the file and the
    // reason ("path: not used: reason"); the reader forgets them.
    std::vector<std::string> takeWarnings();

    // How many times load() has opened and decoded a file.
    std::uint64_t decodes() const { return decodes_; }

    // The working directory, the data folder relative to programDir, and programDir's assets
    // folder, in this order.
    static QStringList searchFolders(const QString& workingDir, const QString& programDir);
    // searchFolders() for the working directory and the running program; only the working
    // directory when there is no Qt application to say where the program is.
    static QStringList defaultFolders();

  private:
    // What a file looked like when it was decoded: any change makes it a file to decode again.
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;  // changes with the file's permissions too
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Decoded {
        Stamp stamp;
        QImage picture;
        bool denseLooked = false;  // the high-density companion has been looked for
        QImage dense;              // null where there is none to use
    };

    static Stamp stampOf(const struct stat& file);
    // The regular file at path (native encoding), looked at without opening it; nothing when
    // there is no such file. Throws the reason when what is there cannot be a picture.
    static std::optional<Stamp> look(const QByteArray& path);
    // Opens and decodes the regular file at path; throws the reason it cannot be used.
    static Decoded decode(const QByteArray& path);

    QStringList folders_;
    std::unordered_map<std::string, Decoded> decoded_;       // by full path
    std::unordered_map<std::string, QImage> lastLoaded_;     // by the name the game asked for
    std::unordered_map<std::string, std::string> lastPath_;  // the full path it came from
    std::vector<std::string> warnings_;
    std::uint64_t decodes_ = 0;
};

}  // namespace dovavu
