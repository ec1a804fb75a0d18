// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture files read with Qt's image reader: first from the working directory, then from the
// game's own assets folder beside the executable.

#include <QImage>
#include <QString>
#include <QStringList>
#include <string>
#include <unordered_map>

#include "level/pictures.h"

namespace dovavu {

class PictureFiles final : public PictureLoader {
  public:
    // folders: where to look, in order. Without any, the working directory and then the
    // "assets" folder beside the executable.
    explicit PictureFiles(QStringList folders = {});

    PictureSize load(const std::string& file) override;

    // The picture as last read from the named file, for drawing; null if never read.
    const QImage* image(const std::string& file) const;

    const QStringList& folders() const { return folders_; }
    static QStringList defaultFolders();

  private:
    QStringList folders_;
    std::unordered_map<std::string, QImage> lastRead_;
};

}  // namespace dovavu
