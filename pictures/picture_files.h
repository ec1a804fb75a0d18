// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture files read with Qt's image reader. A file is looked for in the working directory (a
// player may drop in their own pictures), then in the installed data folder found from where the
// program is, then in the build tree's assets folder beside the program; the first folder that
// holds the file decides, and a folder that is not there or that the player cannot search gives
// nothing (a file there that cannot be read is an error). A load looks at the files again unless
// the same picture was looked up less than kLookUpKept of real time before (less the look-ups'
// own time), and passes over a folder it found without the file while that folder's stat is as
// it was (see load()); a picture is decoded again only when its file has changed. So the
// simulator, which loads pictures thousands of times a second, looks at each about once a
// millisecond.
//
// A file is opened only once it is known to be a regular file, and without waiting, so that a
// FIFO or a device put in its place can neither block nor feed the game for ever. Windows
// bitmaps are taken only when the file gives every pixel (see bmp_header.h). No other format is
// read: Qt's BMP reader is named, never chosen from the file's content.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "level/pictures.h"

struct stat;  // <sys/stat.h>'s, for PictureFiles::stampOf()

namespace dovavu {

class PictureFiles final : public PictureLoader {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a look-up of a picture's file serves further loads of the same picture: far
    // below what a player could see, far above the microseconds between the simulator's loads.
    // The time spent in look-ups is left out, so that a slow file system (or a tracer) does not
    // use the time up by itself.
    static constexpr std::chrono::microseconds kLookUpKept{900};

    // folders: where to look, in order. Without any, defaultFolders(). now: the real-time clock
    // that times kLookUpKept.
    explicit PictureFiles(QStringList folders = {},
                          std::function<Clock::time_point()> now = &Clock::now);

    // Finds the file and returns its size, decoding it again only if the file has changed since
    // it was last decoded. A call sees the files as they are now, unless the same picture was
    // looked up less than kLookUpKept ago, not counting the look-ups' own time: then that look-up
    // serves. A look-up passes over a
    // folder where an earlier one found no such file while the folder's stat (modification and
    // change times, inode) is as it was then and its last change was over kSettled before that
    // stat; it looks at each other folder's file until one holds it. Throws PictureError naming
    // the file and the reason it cannot be used.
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
    // How many files and folders load() has looked at (one stat or lstat each, two for a
    // symbolic link).
    std::uint64_t looks() const { return looks_; }

    // A folder changed less than this before it is looked at may change again within the same
    // tick of the file times' clock (some milliseconds, 2 s on FAT) without its stat showing it:
    // what is missing from it is looked for again at every look-up.
    static constexpr std::chrono::seconds kSettled{2};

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

    // A folder to search, as its last stat found it.
    struct Folder {
        QString path;
        QByteArray native;
        std::optional<Clock::time_point> lookedAt;  // when it was last looked at
        bool searched = false;                      // its files are looked at, at lookedAt
        Stamp stamp;                                // its stat then
        bool settled = false;                       // changed over kSettled before lookedAt
        std::unordered_set<std::string> without;    // files found missing since that stat
        // Its files' paths in the native encoding, by the name the game asks for: made once.
        std::unordered_map<std::string, std::string> paths;
    };
    // The folder's file found at a moment of the real-time clock, under its decoded_ key.
    struct Found {
        Clock::time_point at;
        std::string path;
    };

    static Stamp stampOf(const struct stat& file);
    // Looks at the folder again; forgets what it was found without if its stat has changed.
    void lookAt(Folder& folder, Clock::time_point now);
    // The regular file at path (native encoding), looked at without opening it; nothing when
    // there is no such file or its folder cannot be searched. Throws the reason when what is
    // there cannot be a picture. Adds the stat calls made to *looks.
    static std::optional<Stamp> look(const std::string& path, std::uint64_t* looks);
    // Opens and decodes the regular file at path; throws the reason it cannot be used.
    static Decoded decode(const QByteArray& path);

    std::vector<Folder> folders_;
    std::function<Clock::time_point()> now_;
    Clock::duration spent_{};  // in look-ups so far: now_() less this times kLookUpKept
    std::unordered_map<std::string, Found> found_;           // by the name the game asked for
    std::unordered_map<std::string, Decoded> decoded_;       // by full path
    std::unordered_map<std::string, QImage> lastLoaded_;     // by the name the game asked for
    std::unordered_map<std::string, std::string> lastPath_;  // the full path it came from
    std::vector<std::string> warnings_;
    std::uint64_t decodes_ = 0;
    std::uint64_t looks_ = 0;
};

}  // namespace dovavu
