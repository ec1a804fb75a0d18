// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/picture_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace dovavu {

QStringList PictureFiles::defaultFolders() {
    QStringList folders{QDir::currentPath()};
    if (QCoreApplication::instance() != nullptr) {
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
    }
    return folders;
}

PictureFiles::PictureFiles(QStringList folders)
    : folders_(folders.isEmpty() ? defaultFolders() : std::move(folders)) {}

PictureSize PictureFiles::load(const std::string& file) {
    const QString name = QString::fromStdString(file);
    QString reason = QStringLiteral("no such file");
    for (const QString& folder : folders_) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        QImageReader reader(path);
        QImage picture = reader.read();
        if (picture.isNull()) {
            // A broken file is an error even if another folder holds a good one: the player
            // should learn which file to mend.
            reason = QStringLiteral("%1 is not a readable picture (%2)")
                         .arg(QDir::toNativeSeparators(path), reader.errorString());
            break;
        }
        const PictureSize size{picture.width(), picture.height()};
        lastRead_.insert_or_assign(file, std::move(picture));
        return size;
    }
    std::vector<std::string> looked;
    for (const QString& folder : folders_) {
        looked.push_back(QDir::toNativeSeparators(folder).toStdString());
    }
    throw PictureError(file, std::move(looked), reason.toStdString());
}

const QImage* PictureFiles::image(const std::string& file) const {
    const auto it = lastRead_.find(file);
    return it == lastRead_.end() ? nullptr : &it->second;
}

}  // namespace dovavu
