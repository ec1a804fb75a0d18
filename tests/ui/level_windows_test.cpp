// SPDX-License-Identifier: GPL-3.0-or-later
// The level windows over the game's flow: six victories to the end, a defeat back to the title
// window, the windows' properties, the keys as X11 delivers them (the letters of other scripts
// by their place), and what a level looks like.

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <utility>

#include "content/units.h"
#include "game_fixture.h"
#include "ui/scene_painter.h"

namespace dovavu::test {

class LevelWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void sixVictoriesEndTheProgram();
    void defeatReturnsToTheTitle();
    void windowProperties_data();
    void windowProperties();
    void levelWindowStartsDisabled();
    void arrowsIgnoreRepeatedReleases_data();
    void arrowsIgnoreRepeatedReleases();
    void characterKeys_data();
    void characterKeys();
    void lettersOfOtherScriptsByTheirPlace_data();
    void lettersOfOtherScriptsByTheirPlace();
    void closingAWindowEndsTheProgram_data();
    void closingAWindowEndsTheProgram();
    void rendering_data();
    void rendering();
    void screenKeepsUpWithPlay_data();
    void screenKeepsUpWithPlay();
    void screenKeepsUpWithShape7AndTheKey_data();
    void screenKeepsUpWithShape7AndTheKey();
    void noTimerRunsWithoutALevel();
    void changedAreaFollowsDrawnPixels_data();
    void changedAreaFollowsDrawnPixels();
};

namespace {

const QString kBattleWon = QStringLiteral("You have won this battle, but the war is not over!");

void pressOnFocus(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key);
}

// Enter twice on the title window: the story, then "KILL BLIBS".
void startPlay(GameFixture& f) {
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
    pressOnFocus(Qt::Key_Return);
    pressOnFocus(Qt::Key_Return);
}

// "p" on the level window that has the focus, then the next tick wins the level.
void winLevel(GameFixture& f, int n) {
    LevelWindow* window = f.game.levelWindow(n);
    QVERIFY(window != nullptr);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
    QTest::keyClick(QApplication::focusWidget(), 'p');
    f.advance(kTickMs);
}

void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
             const QString& text, bool autoRepeat) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(to, &event);
}

bool isBlack(QRgb c) {
    return (c & 0xFFFFFF) == 0;
}
bool isWhite(QRgb c) {
    return (c & 0xFFFFFF) == 0xFFFFFF;
}

QRect pixelBox(const Rect& r) {
    const int left = pixelsFromTwips(r.left);
    const int top = pixelsFromTwips(r.top);
    return {left, top, pixelsFromTwips(static_cast<double>(r.left) + r.width) - left,
            pixelsFromTwips(static_cast<double>(r.top) + r.height) - top};
}

double distanceToSword(const Line& s, QPointF p) {
    const QPointF a(s.x1 / 15.0, s.y1 / 15.0);
    const QPointF b(s.x2 / 15.0, s.y2 / 15.0);
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// Whether an image or the sword lies over or near the pixel (the sword within its thickness).
bool underPictureOrSword(const Scene& scene, QPoint p, bool withBlib0) {
    QList<Rect> boxes{scene.image1.box, scene.key.box, scene.blib[1].box, scene.blib[2].box,
                      scene.blib[3].box};
    if (withBlib0) {
        boxes.push_back(scene.blib[0].box);
    }
    for (const Rect& r : boxes) {
        if (pixelBox(r).adjusted(-1, -1, 1, 1).contains(p)) {
            return true;
        }
    }
    return distanceToSword(scene.sword, QPointF(p) + QPointF(0.5, 0.5)) < 5;
}

// Whether an enemy drawn after the sword (or after Blib(after)) lies over the pixel.
bool underLaterEnemy(const Scene& scene, QPoint p, int after = 0) {
    static constexpr std::array<int, 3> kAfterSword = {1, 3, 2};  // their drawing order
    bool later = after == 0;
    for (const int i : kAfterSword) {
        if (later && pixelBox(scene.blib[i].box).adjusted(-1, -1, 1, 1).contains(p)) {
            return true;
        }
        later = later || i == after;
    }
    return false;
}

// Whether a platform other than the given one lies over or next to the pixel.
bool onPlatform(const Scene& scene, QPoint p, Platform except) {
    for (int i = 0; i < kPlatformCount; ++i) {
        if (static_cast<Platform>(i) != except &&
            pixelBox(scene.platforms[i]).adjusted(-1, -1, 1, 1).contains(p)) {
            return true;
        }
    }
    return false;
}

// A level window's frame that never moves, the size of a maximised window.
struct StillFrame final : LevelWindowView {
    bool shown() const override { return true; }
    double outerTop() const override { return 0; }
    double outerHeight() const override { return kDefaultOuterHeightTwips; }
};

// The picture files as the game reads them, each loaded when first asked for.
struct Pictures {
    PictureFiles files{{QStringLiteral(DOVAVU_ASSETS_DIR)}};
    PictureLookup lookup = [this](const Picture& p) -> const QImage* {
        if (p.builtIn != BuiltIn::None) {
            return builtInPicture(p.builtIn);
        }
        if (files.image(p.file) == nullptr) {
            files.load(p.file);
        }
        return files.image(p.file);
    };
};

// What the screen holds of the window once the repaints asked for are done.
QImage onScreen(QWidget& window) {
    QCoreApplication::processEvents();
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The whole scene painted at once.
QImage fullPaint(const Scene& scene, QSize size, const PictureLookup& lookup) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintScene(painter, size, scenePaint(scene, lookup));
    return image;
}

bool onAnyObject(const Scene& scene, QPoint p) {
    for (const Rect& r : scene.platforms) {
        if (pixelBox(r).adjusted(-1, -1, 1, 1).contains(p)) {
            return true;
        }
    }
    return underPictureOrSword(scene, p, true);
}

}  // namespace

void LevelWindowsTest::sixVictoriesEndTheProgram() {
    GameFixture f;
    startPlay(f);
    for (int n = 1; n <= kLevelCount; ++n) {
        QVERIFY2(f.game.levelWindow(n) != nullptr, qPrintable(QString::number(n)));
        winLevel(f, n);
        if (n < kLevelCount) {
            // The next level is shown and this one is gone.
            QVERIFY(f.game.levelWindow(n) == nullptr);
            QVERIFY(!f.game.flow().levelOpen(n));
            QVERIFY(f.game.levelWindow(n + 1)->isVisible());
            QVERIFY(!f.game.titleWindow().isVisible());
        }
    }
    const QStringList expected{
        kBattleWon,
        kBattleWon,
        QStringLiteral("You have won this battle but the war is not over!"),
        kBattleWon,
        kBattleWon,
        QStringLiteral("Divivar; you have defeated all of my blibz minions!")};
    QStringList texts;
    for (const auto& box : f.boxes.seen) {
        texts << box.text;
        QCOMPARE(box.caption, QStringLiteral("Dovavu!"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
    }
    QCOMPARE(texts, expected);
    QCOMPARE(f.quitStatus, std::optional<int>(0));
    QVERIFY(f.game.over());
    // Everything is gone from the screen, and nothing runs any more.
    QVERIFY(!f.game.titleWindow().isVisible());
    QVERIFY(!f.game.levelWindow(6)->isVisible());
    const int ticks = f.game.flow().level(6).frameTicks();
    f.advance(100);
    QCOMPARE(f.game.flow().level(6).frameTicks(), ticks);
}

void LevelWindowsTest::defeatReturnsToTheTitle() {
    GameFixture f;
    QWidget& title = f.game.titleWindow();
    f.game.titleWindow().button(TitleButton::Command3)->click();  // widened before play
    QTRY_COMPARE(title.frameGeometry().width(), 890);
    startPlay(f);
    for (int n = 1; n <= 3; ++n) {
        winLevel(f, n);
    }
    // Level 4 unsteered: the hero misses every platform and falls out of the window. While the
    // message is open the level stands still, and the reaction does not come twice.
    QVERIFY(f.game.levelWindow(4) != nullptr);
    int ticksWhileOpen = -1;
    f.boxes.whileOpen = [&] {
        if (f.game.flow().levelOpen(4)) {
            const Level& level = f.game.flow().level(4);
            const int before = level.frameTicks();
            f.advance(500);
            ticksWhileOpen = level.frameTicks() - before;
        }
    };
    for (int i = 0; i < 2000 && f.game.flow().levelOpen(4); ++i) {
        f.advance(kTickMs);
    }
    QVERIFY(!f.game.flow().levelOpen(4));
    QCOMPARE(f.game.levelWindow(4), nullptr);
    QCOMPARE(f.boxes.seen.size(), 4);
    QCOMPARE(f.boxes.seen.last().text, QStringLiteral("You died against the blibz!"));
    QCOMPARE(ticksWhileOpen, 0);
    QCOMPARE(f.quitStatus, std::nullopt);
    f.boxes.whileOpen = nullptr;

    // The title window as the player left it: second story text, "KILL BLIBS" ready, its width.
    QVERIFY(title.isVisible());
    QVERIFY(title.isEnabled());
    QCOMPARE(title.frameGeometry().width(), 890);
    QCOMPARE(title.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("EVIL BLIB: BWA hA HA! i WILL KILL DOVAVU. BWA HA HA."));
    QVERIFY(!f.game.titleWindow().button(TitleButton::Command1)->isEnabled());
    QPushButton* kill = f.game.titleWindow().button(TitleButton::Command2);
    QVERIFY(kill->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(kill));
    QCOMPARE(f.game.flow().nextDue(), -1);  // no level open: no timer runs

    // "KILL BLIBS" starts level 1 afresh: the key that "p" moved is back at its place.
    pressOnFocus(Qt::Key_Return);
    QVERIFY(f.game.flow().levelOpen(1));
    QVERIFY(!title.isVisible());
    const LevelDesign& design = levelDesign(1);
    const Scene& scene = f.game.flow().level(1).scene();
    QCOMPARE(scene.key.box, design.key);
    QCOMPARE(scene.image1.box.left, design.image1.left);
    QCOMPARE(scene.image1.box.top, design.image1.top);
    for (int i = 0; i < kEnemyCount; ++i) {
        QCOMPARE(scene.blib[i].box, design.blib[i]);
        QCOMPARE(scene.blib[i].picture, Picture::fromFile("blib.bmp"));
    }
    QCOMPARE(f.game.flow().levelState(1).enemyDead, (std::array<std::int16_t, kEnemyCount>{}));
}

void LevelWindowsTest::windowProperties_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QRect>("designed");
    for (int n = 1; n <= kLevelCount; ++n) {
        QTest::addRow("level %d", n)
            << n << (n == 4 ? QRect(4, -3, 1012, 704) : QRect(6, 91, 1012, 704));
    }
}

void LevelWindowsTest::windowProperties() {
    QFETCH(int, level);
    QFETCH(QRect, designed);
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(level); });
    LevelWindow* window = f.game.levelWindow(level);
    QVERIFY(window != nullptr);
    QCOMPARE(window->objectName(), QStringLiteral("Form%1").arg(level + 1));
    QCOMPARE(window->windowTitle(), QStringLiteral(" "));
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    QVERIFY(window->isMaximized());
    QCOMPARE(window->normalGeometry(), designed);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
    QVERIFY(!f.game.titleWindow().isVisible());
    QVERIFY(!f.game.titleWindow().isEnabled());
    // The level timer is armed for the next tick of the open level.
    QCOMPARE(f.game.flow().nextDue(), f.now + kTickMs);
    const int ticks = f.game.flow().level(level).frameTicks();
    f.advance(kTickMs);
    QCOMPARE(f.game.flow().level(level).frameTicks(), ticks + 1);
}

void LevelWindowsTest::levelWindowStartsDisabled() {
    StillFrame view;
    PictureFiles pictures({QStringLiteral(DOVAVU_ASSETS_DIR)});
    StandardRandom random;
    LevelState state;
    const Level level(levelDesign(2), state, pictures, random, view, 0);
    LevelWindow window(level, [](const Picture&) { return nullptr; }, {}, {});
    QVERIFY(!window.isEnabled());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.focusPolicy(), Qt::StrongFocus);
}

void LevelWindowsTest::arrowsIgnoreRepeatedReleases_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::Key>("other");
    QTest::addColumn<int>("direction");
    QTest::newRow("right") << Qt::Key_Right << Qt::Key_Left << 1;
    QTest::newRow("left") << Qt::Key_Left << Qt::Key_Right << -1;
}

void LevelWindowsTest::arrowsIgnoreRepeatedReleases() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::Key, other);
    QFETCH(int, direction);
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(2); });
    QWidget* window = f.game.levelWindow(2);
    const LevelState& state = f.game.flow().levelState(2);
    const auto held = [&] { return direction > 0 ? state.rightHeld : state.leftHeld; };

    sendKey(window, QEvent::KeyPress, key, Qt::NoModifier, {}, false);
    QCOMPARE(held(), 1);
    QCOMPARE(state.walkDirection, direction);
    // Held down: X11 sends release and press pairs flagged as repeated. The key stays held.
    sendKey(window, QEvent::KeyPress, other, Qt::NoModifier, {}, false);
    QCOMPARE(state.walkDirection, -direction);
    for (int i = 0; i < 3; ++i) {
        sendKey(window, QEvent::KeyRelease, key, Qt::NoModifier, {}, true);
        QCOMPARE(held(), 1);
        f.advance(kTickMs);
        // The repeated press is delivered: the direction follows it again.
        sendKey(window, QEvent::KeyPress, key, Qt::NoModifier, {}, true);
        QCOMPARE(held(), 1);
        QCOMPARE(state.walkDirection, direction);
    }
    sendKey(window, QEvent::KeyRelease, key, Qt::NoModifier, {}, false);
    QCOMPARE(held(), 0);
}

void LevelWindowsTest::characterKeys_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("swings");
    QTest::addColumn<bool>("thrusts");
    QTest::addColumn<bool>("movesKey");
    QTest::newRow("c") << Qt::Key_C << 0 << "c" << true << false << false;
    QTest::newRow("x") << Qt::Key_X << 0 << "x" << false << true << false;
    QTest::newRow("p") << Qt::Key_P << 0 << "p" << false << false << true;
    QTest::newRow("Shift c") << Qt::Key_C << int(Qt::ShiftModifier) << "C" << false << false
                             << false;
    QTest::newRow("Caps Lock x") << Qt::Key_X << 0 << "X" << false << false << false;
    QTest::newRow("Shift p") << Qt::Key_P << int(Qt::ShiftModifier) << "P" << false << false
                             << false;
}

void LevelWindowsTest::characterKeys() {
    QFETCH(Qt::Key, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, swings);
    QFETCH(bool, thrusts);
    QFETCH(bool, movesKey);
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(1); });
    QWidget* window = f.game.levelWindow(1);
    const Level& level = f.game.flow().level(1);
    const Rect keyBefore = level.scene().key.box;

    sendKey(window, QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, false);
    sendKey(window, QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text, false);
    QCOMPARE(level.state().swingActive, swings ? 1 : 0);
    QCOMPARE(level.state().thrustActive, thrusts ? 1 : 0);
    QCOMPARE(level.scene().key.box.left == level.scene().image1.box.left &&
                 level.scene().key.box.top == level.scene().image1.box.top,
             movesKey);
    if (!movesKey) {
        QCOMPARE(level.scene().key.box, keyBefore);
    }
}

// What a key press hands the game, from the character typed, the key's xkb code (on a US
// keyboard V 55, C 54, X 53, P 33, K 45, E 26 and "." 60) and whether Caps Lock is on, as X11
// and Wayland report it: xkb's Lock modifier among the native ones.
void LevelWindowsTest::lettersOfOtherScriptsByTheirPlace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<int>("handed");  // 0: nothing
    const int shift = Qt::ShiftModifier;
    QTest::newRow("ru м at V") << QStringLiteral("м") << 55 << 0 << false << int('v');
    QTest::newRow("ru с at C") << QStringLiteral("с") << 54 << 0 << false << int('c');
    QTest::newRow("ru ч at X") << QStringLiteral("ч") << 53 << 0 << false << int('x');
    QTest::newRow("ru з at P") << QStringLiteral("з") << 33 << 0 << false << int('p');
    QTest::newRow("ru Shift М") << QStringLiteral("М") << 55 << shift << false << 0;
    QTest::newRow("ru Caps Lock С") << QStringLiteral("С") << 54 << 0 << true << 0;
    QTest::newRow("ru Caps Lock and Shift с") << QStringLiteral("с") << 54 << shift << true << 0;
    QTest::newRow("ru Ctrl ч") << QStringLiteral("ч") << 53 << int(Qt::ControlModifier) << false
                               << 0;
    QTest::newRow("ru л at K") << QStringLiteral("л") << 45 << 0 << false << 0;
    QTest::newRow("ru м without a scan code") << QStringLiteral("м") << 0 << 0 << false << 0;
    QTest::newRow("Greek ψ at C") << QStringLiteral("ψ") << 54 << 0 << false << int('c');
    QTest::newRow("Greek Shift Ψ") << QStringLiteral("Ψ") << 54 << shift << false << 0;
    QTest::newRow("Greek π at P") << QStringLiteral("π") << 33 << 0 << false << int('p');
    QTest::newRow("Hebrew ב at C") << QStringLiteral("ב") << 54 << 0 << false << int('c');
    QTest::newRow("Hebrew ה at V") << QStringLiteral("ה") << 55 << 0 << false << int('v');
    QTest::newRow("Hebrew ב with Shift") << QStringLiteral("ב") << 54 << shift << false << 0;
    QTest::newRow("Hebrew ב with Caps Lock") << QStringLiteral("ב") << 54 << 0 << true << 0;
    // Scripts without capitals type the same letter under Caps Lock: the lock silences it.
    QTest::newRow("Arabic ء at X") << QStringLiteral("ء") << 53 << 0 << false << int('x');
    QTest::newRow("Arabic ء with Caps Lock") << QStringLiteral("ء") << 53 << 0 << true << 0;
    QTest::newRow("Arabic ح at P") << QStringLiteral("ح") << 33 << 0 << false << int('p');
    QTest::newRow("Arabic ح with Caps Lock") << QStringLiteral("ح") << 33 << 0 << true << 0;
    QTest::newRow("Thai อ at V") << QStringLiteral("อ") << 55 << 0 << false << int('v');
    QTest::newRow("Thai อ with Caps Lock") << QStringLiteral("อ") << 55 << 0 << true << 0;
    QTest::newRow("Thai แ with Caps Lock") << QStringLiteral("แ") << 54 << 0 << true << 0;
    QTest::newRow("Dvorak k at V") << QStringLiteral("k") << 55 << 0 << false << int('k');
    QTest::newRow("Dvorak v at .") << QStringLiteral("v") << 60 << 0 << false << int('v');
    QTest::newRow("us Shift C") << QStringLiteral("C") << 54 << shift << false << int('C');
    QTest::newRow("us Caps Lock C") << QStringLiteral("C") << 54 << 0 << true << int('C');
    QTest::newRow("de AltGr € at E") << QStringLiteral("€") << 26 << 0 << false << 0;
    QTest::newRow("© at C") << QStringLiteral("©") << 54 << 0 << false << 0;
    QTest::newRow("§ with no place") << QStringLiteral("§") << 0 << 0 << false << 0;
    QTest::newRow("dead key") << QString() << 55 << 0 << false << 0;
}

void LevelWindowsTest::lettersOfOtherScriptsByTheirPlace() {
    QFETCH(QString, text);
    QFETCH(int, scanCode);
    QFETCH(int, modifiers);
    QFETCH(bool, capsLock);
    QFETCH(int, handed);
    StillFrame view;
    PictureFiles pictures({QStringLiteral(DOVAVU_ASSETS_DIR)});
    StandardRandom random;
    LevelState state;
    const Level level(levelDesign(1), state, pictures, random, view, 0);
    QList<int> presses;
    LevelWindow::Handlers handlers;
    handlers.keyPress = [&](int code) { presses.push_back(code); };
    LevelWindow window(
        level, [](const Picture&) { return nullptr; }, {}, handlers);
    window.setEnabled(true);

    // Qt's key code is the typed character's capital, as xkb's keysym gives it.
    constexpr quint32 kLockMask = 1U << 1;
    const int key = text.isEmpty() ? int(Qt::Key_unknown) : int(text.at(0).toUpper().unicode());
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0,
                        capsLock ? kLockMask : 0, text);
        QApplication::sendEvent(&window, &event);
    }
    QCOMPARE(presses, handed == 0 ? QList<int>() : QList<int>{handed});
}

void LevelWindowsTest::closingAWindowEndsTheProgram_data() {
    QTest::addColumn<int>("level");  // 0: the title window
    QTest::newRow("title window") << 0;
    QTest::newRow("level 1") << 1;
    QTest::newRow("level 5") << 5;
}

void LevelWindowsTest::closingAWindowEndsTheProgram() {
    QFETCH(int, level);
    GameFixture f;
    if (level > 0) {
        f.game.enter([&] { f.game.flow().startAtLevel(level); });
    }
    QWidget* window =
        level > 0 ? static_cast<QWidget*>(f.game.levelWindow(level)) : &f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->close();  // as the frame's close button does
    QCOMPARE(f.quitStatus, std::optional<int>(0));
    QVERIFY(f.game.over());
    QVERIFY(!window->isVisible());
    QVERIFY(!f.game.titleWindow().isVisible());
    QVERIFY(f.boxes.seen.isEmpty());
    if (level > 0) {
        const int ticks = f.game.flow().level(level).frameTicks();
        f.advance(100);
        QCOMPARE(f.game.flow().level(level).frameTicks(), ticks);
    }
}

void LevelWindowsTest::rendering_data() {
    QTest::addColumn<int>("level");
    for (int n = 1; n <= kLevelCount; ++n) {
        QTest::addRow("level %d", n) << n;
    }
}

void LevelWindowsTest::rendering() {
    QFETCH(int, level);
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(level); });
    LevelWindow* window = f.game.levelWindow(level);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const Scene& opened = f.game.flow().level(level).scene();
    const LevelDesign& design = levelDesign(level);

    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
    files.load("blib.bmp");
    const PictureLookup lookup = [&](const Picture& p) {
        return p.builtIn != BuiltIn::None ? builtInPicture(p.builtIn) : files.image(p.file);
    };
    const QImage* blib = files.image("blib.bmp");
    QVERIFY(blib != nullptr);
    // Wider than the designed client area: some platforms reach past its bottom edge.
    const auto render = [&](const Scene& scene, QSize size = QSize(1100, 760)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        paintScene(painter, size, scenePaint(scene, lookup));
        return image;
    };

    // The window shows exactly what the scene painter draws.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, render(opened, window->size()));

    const QImage image = render(opened);
    // A white ground wherever no object lies.
    int ground = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            if (!onAnyObject(opened, {x, y})) {
                QVERIFY2(isWhite(image.pixel(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++ground;
            }
        }
    }
    QVERIFY(ground > 5000);

    // The platforms are solid black, to their edges.
    for (Platform p : kPlatformTestOrder) {
        if (p == Platform::shape7) {
            continue;
        }
        const QRect box = pixelBox(opened.platform(p));
        for (const QPoint at : {box.center(), box.topLeft(), box.bottomRight()}) {
            if (!underPictureOrSword(opened, at, false)) {
                QVERIFY(isBlack(image.pixel(at)));
            }
        }
    }

    // shape7: dashes along its top edge, and hatching that rises from bottom left to top right
    // over a see-through ground.
    const QRect box7 = pixelBox(opened.platform(Platform::shape7));
    int longestDash = 0;
    int run = 0;
    int gaps = 0;
    for (int x = box7.left(); x <= box7.right(); ++x) {
        run = isBlack(image.pixel(x, box7.top())) ? run + 1 : 0;
        gaps += run == 0 ? 1 : 0;
        longestDash = std::max(longestDash, run);
    }
    QVERIFY(longestDash >= 3);
    QVERIFY(gaps > 0);
    int hatch = 0;
    int clear = 0;
    for (int y = box7.top() + 1; y < box7.bottom() - 1; ++y) {
        for (int x = box7.left() + 2; x < box7.right() - 1; ++x) {
            if (underPictureOrSword(opened, {x, y}, false)) {
                continue;
            }
            if (isBlack(image.pixel(x, y))) {
                ++hatch;
                if (!underPictureOrSword(opened, {x - 1, y + 1}, false) &&
                    !underPictureOrSword(opened, {x + 1, y + 1}, false)) {
                    QVERIFY(isBlack(image.pixel(x - 1, y + 1)));   // the line goes on down left
                    QVERIFY(!isBlack(image.pixel(x + 1, y + 1)));  // not down right
                }
            } else {
                QVERIFY(isWhite(image.pixel(x, y)));
                ++clear;
            }
        }
    }
    QVERIFY(hatch > 10);
    QVERIFY(clear > 5 * hatch);

    // The sword: a black line five pixels thick.
    const Line& s = opened.sword;
    const QPointF mid((s.x1 + s.x2) / 30.0, (s.y1 + s.y2) / 30.0);
    QPointF normal(-(s.y2 - s.y1), s.x2 - s.x1);
    normal /= std::hypot(normal.x(), normal.y());
    for (const double d : {0.0, -1.5, 1.5}) {
        const QPoint at = (mid + d * normal).toPoint();
        if (!underLaterEnemy(opened, at)) {
            QVERIFY(isBlack(image.pixel(at)));
        }
    }

    // Drawing order: Blib(0) lies under its platform, shape7 shows it through its hatching, and
    // Blib(1) lies over the hero and the sword. Pictures are opaque, at their own size.
    Scene moved = opened;
    const Rect& home = opened.platform(Platform::Shape5);
    moved.blib[0].box.left = home.left;
    moved.blib[0].box.top = home.top - moved.blib[0].box.height / 2;
    moved.blib[1].box.left = opened.image1.box.left;
    moved.blib[1].box.top = opened.image1.box.top;
    moved.blib[1].stretch = false;
    moved.sword = {moved.blib[1].box.left + 15 * 30, moved.blib[1].box.top + 15 * 20,
                   moved.blib[1].box.left, moved.blib[1].box.top};
    const QImage ordered = render(moved);
    const QRect b0 = pixelBox(moved.blib[0].box);
    const QRect b1(pixelBox(moved.blib[1].box).topLeft(), blib->size());
    const QRect home5 = pixelBox(home);
    for (int y = 0; y < blib->height(); ++y) {
        for (int x = 0; x < blib->width(); ++x) {
            const QPoint at0 = b0.topLeft() + QPoint(x, y);
            if (!underPictureOrSword(moved, at0, false) &&
                !onPlatform(moved, at0, Platform::Shape5)) {
                if (at0.y() >= home5.top()) {
                    QVERIFY(isBlack(ordered.pixel(at0)));
                } else {
                    QCOMPARE(ordered.pixel(at0), blib->pixel(x, y));
                }
            }
            const QPoint at1 = b1.topLeft() + QPoint(x, y);
            if (!underLaterEnemy(moved, at1, 1)) {
                QCOMPARE(ordered.pixel(at1), blib->pixel(x, y));
            }
        }
    }
    Scene under7 = opened;
    under7.blib[0].box.left = opened.platform(Platform::shape7).left;
    under7.blib[0].box.top = opened.platform(Platform::shape7).top;
    const QImage seeThrough = render(under7);
    int showing = 0;
    for (int y = 1; y < box7.height() - 1 && y < blib->height(); ++y) {
        for (int x = 2; x < blib->width() - 1; ++x) {
            const QPoint at = box7.topLeft() + QPoint(x, y);
            if (!underPictureOrSword(under7, at, false) && !isBlack(seeThrough.pixel(at)) &&
                !isWhite(blib->pixel(x, y))) {
                QCOMPARE(seeThrough.pixel(at), blib->pixel(x, y));
                ++showing;
            }
        }
    }
    QVERIFY(showing > 20);

    // Level 5's Blib(1) fills its designed box, whatever the picture's size.
    if (design.blib1Stretched) {
        const QRect stretched = pixelBox(opened.blib[1].box);
        QCOMPARE(stretched.size(), QSize(98, 65));
        int beyond = 0;
        for (int y = blib->height(); y < stretched.height(); ++y) {
            for (int x = 0; x < stretched.width(); ++x) {
                beyond += isWhite(image.pixel(stretched.topLeft() + QPoint(x, y))) ? 0 : 1;
            }
        }
        QVERIFY(beyond > 50);
    }

    // Objects far outside the window are left out, and nothing else changes.
    Scene far = opened;
    far.image1.box.top = 3e9F;
    far.blib[2].box.left = -INFINITY;
    far.sword.x1 = NAN;
    far.platform(Platform::Shape4).width = 1e30F;
    Scene without = opened;
    without.image1.box.width = 0;
    without.image1.picture = {};
    without.blib[2].picture = {};
    without.sword = {-1e5F, -1e5F, -1e5F, -1e5F};  // drawn, but far off the window
    without.platform(Platform::Shape4).width = 0;
    QCOMPARE(render(far), render(without));
}

void LevelWindowsTest::screenKeepsUpWithPlay_data() {
    QTest::addColumn<int>("level");
    // Level 1's hero walks, falls and fights for the whole run; level 6's hero meets a blib
    // within its first thirty ticks, which are compared one by one.
    QTest::addRow("level_1_walk_and_fight") << 1;
    QTest::addRow("level_5_walk_with_a_stretched_blib") << 5;
    QTest::addRow("level_6_fall_from_the_top") << 6;
}

// Only what moved is painted again, so what the screen holds after many ticks of walking,
// jumping, swinging and thrusting must still be the whole scene as it now stands.
void LevelWindowsTest::screenKeepsUpWithPlay() {
    QFETCH(int, level);
    GameFixture f;
    f.game.enter([&] { f.game.flow().startAtLevel(level); });
    LevelWindow* window = f.game.levelWindow(level);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Pictures pictures;

    const char* const keys = "cvxcv";
    f.game.flow().keyDown(kKeyRight);
    int compared = 0;
    for (int tick = 1; tick <= 400 && f.game.flow().levelOpen(level); ++tick) {
        if (tick % 80 == 0) {
            f.game.flow().keyPress(keys[tick / 80 - 1]);
        }
        f.advance(kTickMs);
        if ((tick <= 40 || tick % 40 == 0) && f.game.flow().levelOpen(level)) {
            const QImage screen = onScreen(*window);
            QCOMPARE(screen,
                     fullPaint(f.game.flow().level(level).scene(), screen.size(), pictures.lookup));
            ++compared;
        }
    }
    QVERIFY2(compared >= 20, qPrintable(QString::number(compared)));
}

void LevelWindowsTest::screenKeepsUpWithShape7AndTheKey_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("carriedLeft");  // or else up
    QTest::addRow("level_1_shape7_carries_left") << 1 << true;
    QTest::addRow("level_2_shape7_carries_up") << 2 << false;
}

// The hero starts standing on shape7, which carries it along at every tick; then "p" puts the
// key onto the hero. Both leave their old place to be painted white again.
void LevelWindowsTest::screenKeepsUpWithShape7AndTheKey() {
    QFETCH(int, level);
    QFETCH(bool, carriedLeft);
    LevelDesign design = levelDesign(level);
    const Rect shape7 = design.platform(Platform::shape7);
    design.image1.left = shape7.left;
    design.image1.top = shape7.top - design.image1.height;
    Pictures pictures;
    StandardRandom random;
    LevelState state;
    StillFrame frame;
    Level play(design, state, pictures.files, random, frame, 0);
    LevelWindow window(play, pictures.lookup, {}, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The screen after the window's own repaint, and the scene painted whole.
    const auto shownAndWhole = [&] {
        window.refresh();
        QImage screen = onScreen(window);
        QImage whole = fullPaint(play.scene(), screen.size(), pictures.lookup);
        return std::pair{screen, whole};
    };
    for (int tick = 1; tick <= 30; ++tick) {
        QCOMPARE(play.advanceTo(tick * kTickMs), Outcome::None);
        const auto [screen, whole] = shownAndWhole();
        QCOMPARE(screen, whole);
    }
    // It has carried the hero.
    const Rect& carried = play.scene().platform(Platform::shape7);
    QVERIFY(carriedLeft ? carried.left < shape7.left : carried.top < shape7.top);

    const Rect key = play.scene().key.box;
    play.keyPress(kCharKey);
    QVERIFY(!(play.scene().key.box == key));
    const auto [screen, whole] = shownAndWhole();
    QCOMPARE(screen, whole);
}

// The level timer runs only while a level window is open: on the title window before and
// after play, and after a defeat, nothing is due.
void LevelWindowsTest::noTimerRunsWithoutALevel() {
    GameFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.game.titleWindow()));
    QVERIFY(!f.game.levelTimerArmed());
    pressOnFocus(Qt::Key_Return);  // "NEXT >> "
    QVERIFY(!f.game.levelTimerArmed());
    f.game.enter([&] { f.game.flow().startAtLevel(4); });
    QVERIFY(f.game.levelTimerArmed());

    // Level 4 unsteered: the hero falls out of the window.
    for (int i = 0; i < 2000 && f.game.flow().levelOpen(4); ++i) {
        f.advance(kTickMs);
    }
    QVERIFY(!f.game.flow().levelOpen(4));
    QCOMPARE(f.boxes.seen.size(), 1);
    QVERIFY(f.game.titleWindow().isVisible());
    QVERIFY(!f.game.levelTimerArmed());
}

void LevelWindowsTest::changedAreaFollowsDrawnPixels_data() {
    QTest::addColumn<int>("object");    // 0 the hero, 1 the sword, 2 shape7
    QTest::addColumn<QPointF>("move");  // twips
    QTest::addColumn<bool>("repaints");
    // The hero stands at whole pixels: 7 twips rounds to the same pixel, 8 to the next.
    QTest::newRow("hero 7 twips right") << 0 << QPointF(7, 0) << false;
    QTest::newRow("hero 8 twips right") << 0 << QPointF(8, 0) << true;
    QTest::newRow("hero 7 twips up") << 0 << QPointF(0, -7) << false;
    QTest::newRow("hero 8 twips up") << 0 << QPointF(0, -8) << true;
    QTest::newRow("shape7 7 twips left") << 2 << QPointF(-7, 0) << false;
    QTest::newRow("shape7 20 twips left") << 2 << QPointF(-20, 0) << true;
    QTest::newRow("shape7 20 twips up") << 2 << QPointF(0, -20) << true;
    // The sword's pixels follow its exact ends.
    QTest::newRow("sword 1 twip") << 1 << QPointF(1, 1) << true;
}

// A repaint is asked for where a drawn pixel changes, as the painter rounds, and covers every
// pixel the object drew before and draws now.
void LevelWindowsTest::changedAreaFollowsDrawnPixels() {
    QFETCH(int, object);
    QFETCH(QPointF, move);
    QFETCH(bool, repaints);
    PictureFiles files({QStringLiteral(DOVAVU_ASSETS_DIR)});
    files.load("keltostand.bmp");
    const PictureLookup lookup = [&](const Picture& p) {
        return p.builtIn != BuiltIn::None ? builtInPicture(p.builtIn) : files.image(p.file);
    };
    const LevelDesign& design = levelDesign(1);
    Scene before;
    before.image1 = {design.image1, Picture::fromFile("keltostand.bmp"), false};
    before.image1.box.width = 72 * 15;  // as a loaded picture sets it
    before.image1.box.height = 107 * 15;
    before.sword = design.sword;
    before.platforms = design.platforms;
    Scene after = before;
    const auto shift = [&](float& x, float& y) {
        x += static_cast<float>(move.x());
        y += static_cast<float>(move.y());
    };
    switch (object) {
        case 0:
            shift(after.image1.box.left, after.image1.box.top);
            break;
        case 1:
            shift(after.sword.x1, after.sword.y1);
            shift(after.sword.x2, after.sword.y2);
            break;
        default:
            shift(after.platform(Platform::shape7).left, after.platform(Platform::shape7).top);
    }
    const QList<QRect> area =
        changedArea(scenePaint(before, lookup).look, scenePaint(after, lookup).look);
    QCOMPARE(!area.isEmpty(), repaints);

    // Each scene painted whole differs only inside the area, and every drawn pixel that changed
    // lies in it.
    const auto render = [&](const Scene& scene) {
        QImage image(1100, 760, QImage::Format_RGB32);
        QPainter painter(&image);
        paintScene(painter, image.size(), scenePaint(scene, lookup));
        return image;
    };
    const QImage a = render(before);
    const QImage b = render(after);
    QRegion region;
    for (const QRect& r : area) {
        region += r;
    }
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++changed;
                QVERIFY2(region.contains(QPoint(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
    if (object != 1) {
        QCOMPARE(changed > 0, repaints);
    }

    // Painting the area alone over the old picture gives the new one.
    QImage repainted = a;
    {
        QPainter painter(&repainted);
        paintSceneArea(painter, region, scenePaint(after, lookup));
    }
    QCOMPARE(repainted, b);
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::LevelWindowsTest)
#include "level_windows_test.moc"
