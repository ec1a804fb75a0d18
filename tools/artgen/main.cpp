// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every picture the game ships with. The output is committed; rerun
// this (the `artwork` build target) after changing a drawing.

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#include "blibart.h"
#include "content/picture_names.h"
#include "controlsart.h"
#include "heroart.h"
#include "keyart.h"
#include "picturefiles.h"

namespace {

// Turns the drawing functions into files in three folder trees given on the command line. It first
// creates the folders, then draws the raster pictures into one list of outputs, each paired with
// its path and writer, and only then writes them in order. The SVG icon comes last, because it is
// painted straight into its file. The exit code is 2 when a folder option is missing and 1 when a
// folder or file cannot be produced. The icon sizes here set both the folder names and the icons
// drawn for them.
constexpr int kIconSizes[] = {DOVAVU_ICON_SIZES};

// A picture file's name as Qt spells it.
QString fileName(std::string_view name) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The high-density companion of a picture file: "name@2x.bmp" beside "name.bmp".
QString companion(QString file) {
    return file.insert(file.lastIndexOf(u'.'), QStringLiteral("@2x"));
}

// One picture waiting to be saved. The writer returns an error message, and an empty string means
// success, which lets bitmaps, PNGs and icons share one loop.
struct Output {
    QString path;
    QImage picture;
    std::function<QString(const QImage&, const QString&)> write;
};

}  // namespace

int main(int argc, char* argv[]) {
    // No window is ever shown; fonts and painting work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("dovavu-artgen"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Draws the pictures of Dovavu!"));
    options.addHelpOption();
    const QCommandLineOption assetsOption(
        QStringLiteral("assets"), QStringLiteral("Folder for the sprites read at run time."),
        QStringLiteral("folder"));
    const QCommandLineOption picturesOption(
        QStringLiteral("pictures"), QStringLiteral("Folder for the pictures built into the game."),
        QStringLiteral("folder"));
    const QCommandLineOption iconsOption(
        QStringLiteral("icons"),
        QStringLiteral("Folder for the desktop icon, laid out as the hicolor theme."),
        QStringLiteral("folder"));
    options.addOption(assetsOption);
    options.addOption(picturesOption);
    options.addOption(iconsOption);
    // Handles --help and unknown options by itself and ends the program there; missing options are
    // left to the check below.
    options.process(app);
    if (!options.isSet(assetsOption) || !options.isSet(picturesOption) ||
        !options.isSet(iconsOption)) {
        std::fprintf(stderr, "dovavu-artgen: give --assets, --pictures and --icons\n");
        return 2;
    }
    const QDir assets(options.value(assetsOption));
    const QDir pictures(options.value(picturesOption));
    const QDir icons(options.value(iconsOption));

    // The desktop icon at every size the desktops ask for, under the application's id.
    std::vector<QString> iconFolders;
    // Both %1 marks take the same number, so a size of 48 gives "48x48/apps". The folders stay in
    // the order of kIconSizes, and the icon loop further down relies on that.
    for (const int size : kIconSizes)
        iconFolders.push_back(QStringLiteral("%1x%1/apps").arg(size));
    std::vector<QDir> folders{assets, pictures};
    for (const QString& folder : iconFolders)
        folders.emplace_back(icons.filePath(folder));
    // And once more as SVG, for desktops that scale it to any size.
    const QDir scalable(icons.filePath(QStringLiteral("scalable/apps")));
    folders.push_back(scalable);
    for (const QDir& dir : folders) {
        // mkpath creates missing parents too and also succeeds when the folder already exists, so
        // repeated runs work.
        if (!QDir().mkpath(dir.path())) {
            std::fprintf(stderr, "dovavu-artgen: cannot create %s\n", qPrintable(dir.path()));
            return 1;
        }
    }

    // The order of this list matters: front() is used below as the standing hero, so drawHero must
    // keep that pose first.
    const std::vector<artgen::HeroPicture> hero = artgen::drawHero();
    // Drawn once and used for both the sprite and the design picture, so the two show the same
    // pixels.
    const QImage blib = artgen::drawBlib(false);

    std::vector<Output> outputs;
    for (const artgen::HeroPicture& pose : hero) {
        outputs.push_back({assets.filePath(pose.file), pose.picture, artgen::writeBitmap});
    }
    outputs.push_back(
        {assets.filePath(fileName(dovavu::kEnemyPicture)), blib, artgen::writeBitmap});
    outputs.push_back({assets.filePath(fileName(dovavu::kDeadEnemyPicture)), artgen::drawBlib(true),
                       artgen::writeBitmap});
    // The design pictures: the standing hero and the live blib again, as PNGs.
    outputs.push_back(
        {pictures.filePath(fileName(dovavu::kHeroDesign)), hero.front().picture, artgen::writePng});
    outputs.push_back({pictures.filePath(fileName(dovavu::kEnemyDesign)), blib, artgen::writePng});
    outputs.push_back(
        {pictures.filePath(fileName(dovavu::kKeyDesign)), artgen::drawKey(), artgen::writePng});
    outputs.push_back({pictures.filePath(fileName(dovavu::kVillainDesign)), artgen::drawVillain(),
                       artgen::writePng});
    outputs.push_back({pictures.filePath(fileName(dovavu::kControlsDesign)), artgen::drawControls(),
                       artgen::writePng});
    // Every picture again at twice the size, "name@2x" beside it, for high-density screens. The
    // game's rules only ever read the 1x files.
    const std::vector<artgen::HeroPicture> hero2x = artgen::drawHero(2);
    // Drawn afresh at scale 2 instead of enlarging the 1x image, so edges gain real detail. The
    // hero, for one, goes from 72 x 107 to 144 x 214.
    const QImage blib2x = artgen::drawBlib(false, 2);
    for (const artgen::HeroPicture& pose : hero2x) {
        outputs.push_back(
            {assets.filePath(companion(pose.file)), pose.picture, artgen::writeBitmap});
    }
    outputs.push_back(
        {assets.filePath(companion(fileName(dovavu::kEnemyPicture))), blib2x, artgen::writeBitmap});
    outputs.push_back({assets.filePath(companion(fileName(dovavu::kDeadEnemyPicture))),
                       artgen::drawBlib(true, 2), artgen::writeBitmap});
    outputs.push_back({pictures.filePath(companion(fileName(dovavu::kHeroDesign))),
                       hero2x.front().picture, artgen::writePng});
    outputs.push_back(
        {pictures.filePath(companion(fileName(dovavu::kEnemyDesign))), blib2x, artgen::writePng});
    outputs.push_back({pictures.filePath(companion(fileName(dovavu::kKeyDesign))),
                       artgen::drawKey(2), artgen::writePng});
    outputs.push_back({pictures.filePath(companion(fileName(dovavu::kVillainDesign))),
                       artgen::drawVillain(2), artgen::writePng});
    outputs.push_back({pictures.filePath(companion(fileName(dovavu::kControlsDesign))),
                       artgen::drawControls(2), artgen::writePng});
    // The index ties each size to the folder made from it. Every icon is drawn for its own size,
    // and none gets an "@2x" companion.
    for (std::size_t i = 0; i < std::size(kIconSizes); ++i) {
        // DOVAVU_APP_ID must be a string literal, since it is joined to its neighbours at compile
        // time.
        outputs.push_back(
            {icons.filePath(iconFolders[i] + QStringLiteral("/" DOVAVU_APP_ID ".png")),
             artgen::drawIcon(kIconSizes[i]), artgen::writeIconPng});
    }

    // The first failure ends the run. Files written before it stay on disk, and the SVG is not
    // attempted.
    for (const Output& out : outputs) {
        if (const QString error = out.write(out.picture, out.path); !error.isEmpty()) {
            std::fprintf(stderr, "dovavu-artgen: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s (%dx%d)\n", qPrintable(QDir::cleanPath(out.path)), out.picture.width(),
                    out.picture.height());
    }
    // The same drawing as the largest icon, in a view box of its size.
    const int svgSize = *std::max_element(std::begin(kIconSizes), std::end(kIconSizes));
    const QString svgPath = scalable.filePath(QStringLiteral(DOVAVU_APP_ID ".svg"));
    // paintIcon runs again here on the SVG painter, so the file holds shapes and not a scaled copy
    // of an icon image.
    if (const QString error =
            artgen::writeSvg([svgSize](QPainter& p) { artgen::paintIcon(p, svgSize); }, svgSize,
                             QStringLiteral("Dovavu!"), svgPath);
        !error.isEmpty()) {
        std::fprintf(stderr, "dovavu-artgen: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s (scalable, view box %dx%d)\n", qPrintable(QDir::cleanPath(svgPath)), svgSize,
                svgSize);
    return 0;
}
