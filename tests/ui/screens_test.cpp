// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on screens unlike the designed one: a high-density screen, where every picture is
// drawn from its companion twice its size where there is one, and a screen smaller than the
// designed scene, which shows the whole scene shrunk.

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "content/picture_names.h"
#include "content/units.h"
#include "game_fixture.h"
#include "ui/scene_painter.h"

namespace dovavu::test {

class ScreensTest : public QObject {
    Q_OBJECT
  private slots:
    void densePicturesFillTheirBoxes();
    void titlePicturesAtTheScreensDensity();
    void companionsComeOnlyFromBesideThePicture();
    void smallScreenShowsTheWholeScene();
    void titleFitsTheScreen();
};

namespace {

// The pixels alone, whatever the image's format and pixel ratio.
QImage rgb(const QImage& image) {
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

// A picture's box at twice the pixels.
QRect denseBox(const Image& image, QSize picture) {
    return {pixelsFromTwips(image.box.left) * 2, pixelsFromTwips(image.box.top) * 2,
            picture.width() * 2, picture.height() * 2};
}

QRect pixelBox(const Rect& r) {
    return {pixelsFromTwips(r.left), pixelsFromTwips(r.top), pixelsFromTwips(r.width),
            pixelsFromTwips(r.height)};
}

QString asset(const char* name) {
    return QDir(QStringLiteral(DOVAVU_ASSETS_DIR)).filePath(QString::fromLatin1(name));
}

}  // namespace

void ScreensTest::densePicturesFillTheirBoxes() {
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(1); });
    LevelWindow* window = f.game.levelWindow(1);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->devicePixelRatioF(), 2.0);
    QCOMPARE(window->sceneScale(), 1.0);

    // The window as shown: an enemy from "blib@2x.bmp" and the built-in key, pixel for pixel.
    const Scene& scene = f.game.flow().level(1).scene();
    const QImage shown = rgb(window->grab().toImage());
    const QImage blib2x = rgb(QImage(asset("blib@2x.bmp")));
    const QImage key2x = rgb(builtInImage(kKeyDesign, true));
    QCOMPARE(blib2x.size(), QSize(132, 82));
    QCOMPARE(shown.copy(denseBox(scene.blib[2], {66, 41})), blib2x);
    QCOMPARE(shown.copy(denseBox(scene.blib[3], {66, 41})), blib2x);
    QCOMPARE(shown.copy(denseBox(scene.key, {66, 41})), key2x);

    // Every hero picture, its box clear of the sword, drawn from its companion; and a picture
    // with no companion fills the same box, blown up without smoothing.
    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
    const PictureLookup one = [&](const Picture& p) {
        return p.builtIn != BuiltIn::None ? builtInPicture(p.builtIn) : files.image(p.file);
    };
    const PictureLookup dense = [&](const Picture& p) {
        return p.builtIn != BuiltIn::None ? builtInDensePicture(p.builtIn)
                                          : files.highDensity(p.file);
    };
    const PictureLookup none = [](const Picture&) { return nullptr; };
    const auto render = [&](const Scene& s, const PictureLookup& companions) {
        QImage image(QSize(1012, 704) * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        paintScene(painter, QSize(1012, 704), scenePaint(s, one, companions));
        return rgb(image);
    };
    Scene clear = scene;
    clear.sword = {-1e5, -1e5, -1e5, -1e5};
    const char* poses[] = {"keltostand", "keltowalk1", "keltowalk2", "keltowalk3",
                           "keltowalk4", "keltojump",  "keltofall"};
    for (const char* pose : poses) {
        const std::string file = std::string(pose) + ".bmp";
        files.load(file);
        clear.image1.picture = Picture::fromFile(file);
        const QRect box = denseBox(clear.image1, {72, 107});
        const QImage pose2x = rgb(QImage(asset((std::string(pose) + "@2x.bmp").c_str())));
        QCOMPARE(pose2x.size(), QSize(144, 214));
        QCOMPARE(render(clear, dense).copy(box), pose2x);
        QCOMPARE(render(clear, none).copy(box),
                 rgb(*files.image(file))
                     .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    // The built-in hero too.
    clear.image1.picture = Picture::design(BuiltIn::Hero);
    QCOMPARE(render(clear, dense).copy(denseBox(clear.image1, {72, 107})),
             rgb(builtInImage(kHeroDesign, true)));
}

void ScreensTest::titlePicturesAtTheScreensDensity() {
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatioF(), 2.0);
    auto* villain = form.findChild<DesignPicture*>(QStringLiteral("Image1"));
    QCOMPARE(villain->size(), QSize(262, 269));
    QCOMPARE(rgb(villain->grab().toImage()), rgb(builtInImage(kVillainDesign, true)));

    // The controls picture: from its full-size companion straight to the device's pixels.
    f.game.titleWindow().button(TitleButton::Command3)->click();
    auto* controls = form.findChild<DesignPicture*>(QStringLiteral("Image2"));
    QTRY_VERIFY(!controls->picture().isNull());
    QCOMPARE(controls->size(), QSize(496, 376));
    const QImage shown = rgb(controls->grab().toImage());
    QCOMPARE(shown.size(), QSize(992, 752));
    QCOMPARE(shown,
             rgb(builtInImage(kControlsDesign, true)
                     .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// A companion is used only from the folder of the picture chosen, and only at twice its size.
void ScreensTest::companionsComeOnlyFromBesideThePicture() {
    QTemporaryDir player;
    QTemporaryDir odd;
    QVERIFY(player.isValid() && odd.isValid());
    QImage own(66, 41, QImage::Format_RGB32);
    own.fill(Qt::red);
    QVERIFY(own.save(player.filePath(QStringLiteral("blib.bmp")), "BMP"));
    QVERIFY(QFile::copy(asset("blib.bmp"), odd.filePath(QStringLiteral("blib.bmp"))));
    QVERIFY(QImage(asset("blib@2x.bmp"))
                .scaled(130, 82)
                .save(odd.filePath(QStringLiteral("blib@2x.bmp")), "BMP"));

    const struct {
        const char* name;
        QStringList folders;
        bool paired;
    } cases[] = {
        {"ours beside ours", {QStringLiteral(DOVAVU_ASSETS_DIR)}, true},
        {"the player's own, ours in a later folder",
         {player.path(), QStringLiteral(DOVAVU_ASSETS_DIR)},
         false},
        {"one not twice the size", {odd.path()}, false},
    };
    for (const auto& c : cases) {
        PictureFiles files(c.folders);
        QCOMPARE(files.highDensity("blib.bmp"), nullptr);  // nothing loaded yet
        files.load("blib.bmp");
        const QImage* dense = files.highDensity("blib.bmp");
        QVERIFY2((dense != nullptr) == c.paired, c.name);
        if (c.paired) {
            QCOMPARE(dense->size(), QSize(132, 82));
            QCOMPARE(files.highDensity("blib.bmp"), dense);  // looked for once
        }
        QCOMPARE(files.decodes(), 1u);  // load() reads only the 1x file
    }
}

void ScreensTest::smallScreenShowsTheWholeScene() {
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(3); });
    LevelWindow* window = f.game.levelWindow(3);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->isMaximized());
    // The whole screen but the platform's thin frame.
    QTRY_VERIFY(window->width() > 780 && window->height() > 580);
    const QSize client = window->size();
    const double scale = std::min(client.width() / 1012.0, client.height() / 704.0);
    QCOMPARE(window->sceneScale(), scale);

    // What the window shows is the whole scene shrunk, level 3's key at the bottom right too.
    const Scene& scene = f.game.flow().level(3).scene();
    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
    files.load("blib.bmp");
    const PictureLookup one = [&](const Picture& p) {
        return p.builtIn != BuiltIn::None ? builtInPicture(p.builtIn) : files.image(p.file);
    };
    QImage expected(client, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.scale(scale, scale);
        paintScene(painter, QSize(1012, 704), scenePaint(scene, one));
    }
    const QImage shown = rgb(window->grab().toImage());
    QCOMPARE(shown, expected);
    const QRect key = QRectF(scene.key.box.left / kTwipsPerPixel * scale,
                             scene.key.box.top / kTwipsPerPixel * scale,
                             scene.key.box.width / kTwipsPerPixel * scale,
                             scene.key.box.height / kTwipsPerPixel * scale)
                          .toAlignedRect();
    QVERIFY(window->rect().contains(key));
    QVERIFY(!window->rect().contains(pixelBox(scene.key.box)));  // unscaled it would be cut off

    // The frame read for the fall limit, in the scene's units: the bottom of what is seen.
    const FrameGeometry frame = window->frameInSceneUnits();
    QCOMPARE(frame.outerHeight, window->frameGeometry().height() * kTwipsPerPixel / scale);
    QCOMPARE(frame.outerTop, window->frameGeometry().top() * kTwipsPerPixel / scale);

    // Back on a screen where the scene fits, nothing is scaled.
    window->showNormal();
    QTRY_COMPARE(window->sceneScale(), 1.0);
}

}  // namespace dovavu::test

namespace dovavu::test {

// Where the screen has less room than the title window was designed for, the window is drawn
// smaller as a whole, narrow and widened, and its buttons still take clicks and keys.
void ScreensTest::titleFitsTheScreen() {
    GameFixture f;
    TitleWindow& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize room = form.screen()->availableGeometry().size();
    const auto fits = [&] {
        const QSize frame = form.frameGeometry().size();
        return frame.width() <= room.width() && frame.height() <= room.height();
    };
    const bool designedFits = room.width() >= 367 && room.height() >= 566;
    QVERIFY(fits());
    QCOMPARE(form.scale() == 1.0, designedFits);
    // Every control keeps its designed place in the smaller window.
    auto* controls = form.findChild<QPushButton*>(QStringLiteral("Command3"));
    QVERIFY(controls != nullptr);
    QVERIFY(std::abs(controls->x() - 232 * form.scale()) <= 1);
    QVERIFY(std::abs(controls->y() - 520 * form.scale()) <= 1);
    QVERIFY(std::abs(controls->width() - 121 * form.scale()) <= 1);

    QTest::mouseClick(controls, Qt::LeftButton);
    QTRY_VERIFY(form.width() > 367 * form.scale());
    QVERIFY(fits());
    QCOMPARE(form.scale() == 1.0, room.width() >= 890 && room.height() >= 566);
    auto* picture = form.findChild<QWidget*>(QStringLiteral("Image2"));
    QVERIFY(picture->geometry().right() < form.width());

    // The smaller buttons take clicks, and the keyboard still starts play from the button that
    // has the focus.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QString::fromLatin1(kStorySecond.data(), kStorySecond.size()));
    QCOMPARE(QApplication::focusWidget(), form.findChild<QPushButton*>(QStringLiteral("Command2")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.game.flow().levelOpen(1));
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::ScreensTest)
#include "screens_test.moc"
