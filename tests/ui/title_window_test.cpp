// SPDX-License-Identifier: GPL-3.0-or-later
// The title window: its texts and layout, the focus order, the keys that press its buttons, the
// widening, and the story's second state.

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "content/picture_names.h"
#include "game_fixture.h"
#include "ui/scene_painter.h"

namespace dovavu::test {

class TitleWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void textsAndFont();
    void layout_data();
    void layout();
    void focusOrder();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void controlsWidensAtEveryPress();
    void aHeldEnterPressesOnce();
    void captionsFitTheirButtons_data();
    void captionsFitTheirButtons();
    void controlsPictureShowsOnceInView_data();
    void controlsPictureShowsOnceInView();
};

namespace {

template <typename T>
T* child(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

void pressKey(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key);
}

// Enter on the focused button as the keyboard sends it, first or repeated while held.
void pressEnter(bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, autoRepeat);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
}

}  // namespace

void TitleWindowTest::textsAndFont() {
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Dovavu!"));
    QCOMPARE(child<QLabel>(form, "Label1")->text(),
             QStringLiteral("EVIL BLIB:  Bwa Ha ha ha. I am evil blib, lord of the evil blibs."));
    QCOMPARE(child<QPushButton>(form, "Command1")->text(), QStringLiteral("NEXT >> "));
    QCOMPARE(child<QPushButton>(form, "Command2")->text(), QStringLiteral("KILL BLIBS"));
    QCOMPARE(child<QPushButton>(form, "Command3")->text(),
             QStringLiteral("Controls------------>>>"));

    const QLabel* label = child<QLabel>(form, "Label1");
    QVERIFY(label->wordWrap());
    const QFont font = label->font();
    QCOMPARE(font.family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(font.pointSize(), 24);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    // Without the requested family the font system puts Comic Neue in its place.
    if (!QFontDatabase::families().contains(QStringLiteral("Comic Sans MS"), Qt::CaseInsensitive)) {
        QVERIFY(QFont::substitutes(QStringLiteral("Comic Sans MS"))
                    .contains(QStringLiteral("Comic Neue"), Qt::CaseInsensitive));
        if (QFontDatabase::families().contains(QStringLiteral("Comic Neue"))) {
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Comic Neue"));
        }
    }

    // The villain is built in and shows at its own size, pixel for pixel; the controls picture
    // out of sight is not made yet.
    auto* villain = child<DesignPicture>(form, "Image1");
    QVERIFY(!villain->picture().isNull());
    QCOMPARE(villain->size(), QSize(262, 269));
    QCOMPARE(villain->grab().toImage().convertToFormat(QImage::Format_RGB32),
             builtInImage(kVillainDesign).convertToFormat(QImage::Format_RGB32));
    QVERIFY(child<DesignPicture>(form, "Image2")->picture().isNull());
}

void TitleWindowTest::controlsPictureShowsOnceInView_data() {
    QTest::addColumn<bool>("byButton");  // or widened by hand
    QTest::newRow("Controls button") << true;
    QTest::newRow("resized by hand") << false;
}

void TitleWindowTest::controlsPictureShowsOnceInView() {
    QFETCH(bool, byButton);
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* controls = child<DesignPicture>(form, "Image2");
    // Wider, but not yet as far as the picture: still nothing to show.
    form.resize(controls->x(), form.height());
    QTRY_COMPARE(form.width(), controls->x());
    QVERIFY(controls->picture().isNull());

    if (byButton) {
        QTest::mouseClick(child<QPushButton>(form, "Command3"), Qt::LeftButton);
    } else {
        form.resize(controls->x() + 10, form.height());
    }
    QTRY_VERIFY(!controls->picture().isNull());
    QCOMPARE(controls->size(), QSize(496, 376));
    // Smoothly scaled from the full-size built-in picture, not a blank.
    const QImage shown = controls->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, builtInImage(kControlsDesign)
                        .scaled(QSize(496, 376), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32));
}

void TitleWindowTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // Designed in twips, 15 to a pixel.
    QTest::newRow("Label1") << "Label1" << QRect(40, 24, 273, 185);
    QTest::newRow("Image1") << "Image1" << QRect(8, 240, 262, 269);
    QTest::newRow("Command1") << "Command1" << QRect(272, 240, 89, 25);
    QTest::newRow("Command2") << "Command2" << QRect(272, 240, 89, 25);
    QTest::newRow("Command3") << "Command3" << QRect(232, 520, 121, 41);
    QTest::newRow("Image2") << "Image2" << QRect(384, 32, 496, 376);
}

void TitleWindowTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(367, 566));
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), place);
    // The controls picture lies wholly right of the client area until the window is widened.
    if (name == QLatin1String("Image2")) {
        QVERIFY(widget->x() >= form.width());
    }
}

void TitleWindowTest::focusOrder() {
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* next = child<QPushButton>(form, "Command1");
    auto* kill = child<QPushButton>(form, "Command2");
    auto* controls = child<QPushButton>(form, "Command3");
    QCOMPARE(QApplication::focusWidget(), next);
    QVERIFY(!kill->isVisible());

    // Only the three buttons take the focus, in their order.
    QList<QWidget*> chain;
    for (QWidget* w = next; chain.size() < 3; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            chain.push_back(w);
        }
    }
    QCOMPARE(chain, (QList<QWidget*>{next, kill, controls}));
    // "KILL BLIBS" lies in front of "NEXT >> ".
    QVERIFY(form.children().indexOf(kill) > form.children().indexOf(next));
}

void TitleWindowTest::keysPressTheFocusedButton_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
}

void TitleWindowTest::keysPressTheFocusedButton() {
    QFETCH(Qt::Key, key);
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* next = child<QPushButton>(form, "Command1");
    auto* kill = child<QPushButton>(form, "Command2");

    pressKey(key);  // "NEXT >> ": the story's second part
    QCOMPARE(child<QLabel>(form, "Label1")->text(),
             QStringLiteral("EVIL BLIB: BWA hA HA! i WILL KILL DOVAVU. BWA HA HA."));
    QVERIFY(!next->isEnabled());
    QVERIFY(next->isVisible());
    QVERIFY(kill->isVisible());
    QCOMPARE(QApplication::focusWidget(), kill);
    QVERIFY(f.game.flow().title().command2Visible);
    QVERIFY(!f.game.flow().levelOpen(1));

    pressKey(key);  // "KILL BLIBS": level 1
    QVERIFY(f.game.flow().levelOpen(1));
    QVERIFY(!form.isVisible());
    QVERIFY(!form.isEnabled());
    QVERIFY(f.game.levelWindow(1) != nullptr);
    QVERIFY(f.game.levelWindow(1)->isVisible());
}

void TitleWindowTest::controlsWidensAtEveryPress() {
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* controls = child<QPushButton>(form, "Command3");
    const QString before = child<QLabel>(form, "Label1")->text();
    const int height = form.height();

    QTest::mouseClick(controls, Qt::LeftButton);
    QTRY_COMPARE(form.frameGeometry().width(), 890);
    QCOMPARE(form.height(), height);
    QCOMPARE(child<QLabel>(form, "Label1")->text(), before);  // the story is untouched
    // The whole controls picture now lies inside the client area.
    QVERIFY(child<QWidget>(form, "Image2")->geometry().right() < form.width());

    // Narrowed by hand, then pressed again: the same outer width.
    form.resize(500, height + 20);
    QTRY_COMPARE(form.width(), 500);
    QTest::mouseClick(controls, Qt::LeftButton);
    QTRY_COMPARE(form.frameGeometry().width(), 890);
    QCOMPARE(form.height(), height + 20);

    // After "NEXT >> " the button still widens and the story stays in its second part.
    QTest::mouseClick(child<QPushButton>(form, "Command1"), Qt::LeftButton);
    form.resize(400, form.height());
    QTest::mouseClick(controls, Qt::LeftButton);
    QTRY_COMPARE(form.frameGeometry().width(), 890);
    QVERIFY(child<QPushButton>(form, "Command2")->isVisible());
}

// Enter held down repeats its press; the repeats press nothing. Otherwise "NEXT >> " would pass
// its focus to "KILL BLIBS" and the same held key would start play at once.
void TitleWindowTest::aHeldEnterPressesOnce() {
    GameFixture f;
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    pressEnter(true);  // a repeat without a first press, as when the key was already down
    QVERIFY(child<QPushButton>(form, "Command1")->isEnabled());
    QCOMPARE(f.game.flow().title().labelText, kStoryFirst);

    pressEnter(false);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(form, "Command2"));
    for (int i = 0; i < 3; ++i) {
        pressEnter(true);
    }
    QVERIFY(!f.game.flow().levelOpen(1));
    QVERIFY(form.isVisible());
}

void TitleWindowTest::captionsFitTheirButtons_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // The default fonts of Debian's desktops: Xfce, MATE and LXDE use the "Sans" alias, which is
    // DejaVu Sans; GNOME Cantarell 11; KDE Noto Sans 10.
    QTest::newRow("DejaVu Sans 9") << "DejaVu Sans" << 9;
    QTest::newRow("DejaVu Sans 10") << "DejaVu Sans" << 10;
    QTest::newRow("DejaVu Sans 11") << "DejaVu Sans" << 11;
    QTest::newRow("Cantarell 11") << "Cantarell" << 11;
    QTest::newRow("Noto Sans 10") << "Noto Sans" << 10;
    QTest::newRow("Nimbus Sans 10") << "Nimbus Sans" << 10;
}

// Each caption, as drawn, keeps clear of both sides of its button's face, and the button keeps
// its designed size.
void TitleWindowTest::captionsFitTheirButtons() {
    QFETCH(QString, family);
    QFETCH(int, points);
    if (!QFontDatabase::families().contains(family)) {
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    }
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont(family, points));
    GameFixture f;
    QApplication::setFont(desktop);
    QWidget& form = f.game.titleWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const struct {
        const char* name;
        QSize size;
    } buttons[] = {{"Command1", {89, 25}}, {"Command3", {121, 41}}};
    for (const auto& designed : buttons) {
        auto* button = child<QPushButton>(form, designed.name);
        QCOMPARE(button->size(), designed.size);
        QCOMPARE(QFontInfo(button->font()).family(), family);
        QVERIFY(button->font().pointSizeF() <= 8);
        // The caption's ink: pixels much darker than the face, in the rows of the text.
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int face = qGray(shown.pixel(shown.width() / 2, 4));
        const int middle = shown.height() / 2;
        int left = shown.width();
        int right = -1;
        for (int y = middle - 3; y <= middle + 3; ++y) {
            for (int x = 3; x < shown.width() - 3; ++x) {
                if (qGray(shown.pixel(x, y)) < face - 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(right > left, designed.name);
        QVERIFY2(left >= 6 && right <= shown.width() - 7,
                 qPrintable(QStringLiteral("%1: caption from x %2 to %3 of %4 at %5 pt")
                                .arg(QLatin1String(designed.name))
                                .arg(left)
                                .arg(right)
                                .arg(shown.width())
                                .arg(button->font().pointSizeF())));
    }
}

}  // namespace dovavu::test

QTEST_MAIN(dovavu::test::TitleWindowTest)
#include "title_window_test.moc"
