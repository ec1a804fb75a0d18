// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture files read with Qt's image reader. A file is looked for in the working directory (a
// player may drop in their own pictures), then in the installed data folder found from where the
// program is, then in the build tree's assets folder beside the program; the first folder that
// holds the file decides. Each picture is decoded once while its file stays unchanged.
//
// Looking at the files on every load costs more than playing the level, so the folders are
// watched (Linux inotify): while nothing has happened in them, a load answers from what the last
// search found. Anything that could change a search's answer makes the next load search again;
// where watching is not possible, every load searches.

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "level/pictures.h"

namespace dovavu {

class PictureFiles final : public PictureLoader {
  public:
    enum class Checks {
        WatchFolders,   // search again only when the watched folders say something changed
        StatEveryLoad,  // search (one stat per folder until found) on every load
    };

    // folders: where to look, in order. Without any, defaultFolders().
    explicit PictureFiles(QStringList folders = {}, Checks checks = Checks::WatchFolders);
    ~PictureFiles() override;
    PictureFiles(PictureFiles&&) noexcept;
    PictureFiles& operator=(PictureFiles&&) noexcept;

    // Finds the file and returns its size. Every call sees the file as it is now: unless the
    // folders are watched and nothing in them has changed, it looks at the file again (one stat
    // per folder until it is found), and it decodes it again only if the file has changed since
    // it was last decoded. Throws PictureError naming the file and the reason it cannot be used.
    PictureSize load(const std::string& file) override;

    // The picture last loaded under this name, for drawing; null if none was loaded.
    const QImage* image(const std::string& file) const;

    // For drawing on a high-density screen: "name@2x.ext" from the very folder the picture last
    // loaded under this name came from, when it is exactly twice that picture's size; otherwise
    // null. A player's own picture is never paired with one of ours from another folder. Looked
    // for and decoded once per decoded picture; the game's rules never see it, and load() never
    // reads it. A companion that cannot be used is reported once on standard error.
    const QImage* highDensity(const std::string& file);

    // How many times a file has been opened and decoded.
    std::uint64_t decodes() const { return decodes_; }
    // How many loads have searched the folders for the file.
    std::uint64_t searches() const { return searches_; }
    // Whether the folders are watched, so that unchanged files need no search.
    bool watching() const;

    // The working directory, the data folder relative to programDir, and programDir's assets
    // folder, in this order.
    static QStringList searchFolders(const QString& workingDir, const QString& programDir);
    // searchFolders() for the working directory and the running program; only the working
    // directory when there is no Qt application to say where the program is.
    static QStringList defaultFolders();

  private:
    struct Decoded {
        // What the file looked like when it was decoded.
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;  // changes with the file's permissions too
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        QImage picture;
        bool denseLooked = false;  // the high-density companion has been looked for
        QImage dense;              // null where there is none to use
    };

    class Watch;
    PictureSize search(const std::string& file);
    // After a search found a usable picture: keeps its answer while nothing is heard to change.
    void remember(const std::string& file, const std::string& path, bool plain, std::size_t folder,
                  PictureSize size);

    QStringList folders_;
    std::unique_ptr<Watch> watch_;  // null when every load searches
    // Names whose last search found a usable picture and whose answer nothing has changed since.
    std::unordered_map<std::string, PictureSize> unchanged_;
    std::unordered_map<std::string, Decoded> decoded_;       // by full path
    std::unordered_map<std::string, QImage> lastLoaded_;     // by the name the game asked for
    std::unordered_map<std::string, std::string> lastPath_;  // the full path it came from
    std::uint64_t decodes_ = 0;
    std::uint64_t searches_ = 0;
};

}  // namespace dovavu
