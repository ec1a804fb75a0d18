// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/title_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "content/picture_names.h"
#include "content/title_layout.h"
#include "ui/captions.h"
#include "ui/x11.h"

namespace dovavu {
namespace {

// At a fractional scale Qt asks the X window manager to size a window in steps of the scale
// rounded to whole device pixels (2 at 1.5: no step of logical pixels is 1 device pixel there),
// so the window manager rounds a size between two steps to one of them, maybe the larger one,
// past the screen. Whether a logical size lies on such a step.
bool onSizeStep(int logical, qreal ratio) {
    const int step = qRound(ratio);
    return step <= 1 || qRound(logical * ratio) % step == 0;
}

// The least logical size from this one up that lies on a step: a step or two at most.
int upToSizeStep(int logical, qreal ratio) {
    int n = logical;
    while (!onSizeStep(n, ratio) && n < logical + 8) {
        ++n;
    }
    return n;
}

// Qt gives the screen's room and the frame in logical pixels, each rounded from the device's: the
// fewest device pixels a room can be, and the most a frame's side can be.
int fewestDevicePixels(int logical, qreal ratio) {
    return static_cast<int>(std::ceil((logical - 0.5) * ratio));
}

int mostDevicePixels(int logical, qreal ratio) {
    return logical <= 0 ? 0 : static_cast<int>(std::ceil((logical + 0.5) * ratio)) - 1;
}

// The largest logical size of a client area, on a size step, whose device pixels and those of the
// frame's two sides around it surely fit the room.
int mostClientPixels(int room, int before, int after, qreal ratio) {
    const int device = fewestDevicePixels(room, ratio) - mostDevicePixels(before, ratio) -
                       mostDevicePixels(after, ratio);
    int n = static_cast<int>(device / ratio);
    while (n > 1 && (qRound(n * ratio) > device || !onSizeStep(n, ratio))) {
        --n;
    }
    return n;
}

// A control's designed place in logical pixels, on a window drawn at the given scale.
QRect pixelBox(const TwipsBox& b, double scale) {
    const auto at = [scale](int twips) {
        return static_cast<int>(std::lround(pixelsFromTwips(twips) * scale));
    };
    return {at(b.left), at(b.top), at(b.width), at(b.height)};
}

// The story's font. Linux rarely has it; Comic Neue is drawn to match it, so the label still asks
// for Comic Sans MS and the font system puts Comic Neue in its place when it is missing. A
// substitute is only tried after the family itself: no need to list every installed font first,
// which would hold up the title window.
QFont storyFont(double scale) {
    const QString family = QStringLiteral("Comic Sans MS");
    QFont::insertSubstitution(family, QStringLiteral("Comic Neue"));
    QFont font(family, 24, QFont::Normal, false);
    font.setPointSizeF(24 * scale);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The space a caption keeps from each side of its button's face.
constexpr int kCaptionMargin = 4;

// The buttons were laid out for the small dialog font of the game's era, 8 points. A desktop font
// drawn wider at that size (and "Controls------------>>>" nearly fills its button) is made smaller
// until the caption fits with a margin: the buttons keep their designed size.
void fitCaption(QPushButton& button, double scale) {
    QFont font = button.font();
    font.setPointSizeF(8 * scale);
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    option.text = button.text();
    const int room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width() -
        2 * kCaptionMargin;
    while (font.pointSizeF() > 5 * scale &&
           QFontMetrics(font).horizontalAdvance(button.text()) > room) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    button.setFont(font);
}

QPushButton* makeButton(QWidget* parent, const char* name, std::string_view caption) {
    auto* button = new QPushButton(text(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TitleWindow::TitleWindow(Handlers handlers) : handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(text(kTitleCaption));
    resize(designedClient().toSize());

    label1_ = new QLabel(text(kStoryFirst), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The villain at its own size.
    image1_ = new DesignPicture(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPicture(kVillainDesign);

    command1_ = makeButton(this, "Command1", kNextCaption);
    command2_ = makeButton(this, "Command2", kKillCaption);
    command2_->hide();
    command2_->raise();  // in front of Command1, which it hides once shown
    command3_ = makeButton(this, "Command3", kControlsCaption);

    // Right of the client area: only a widened window shows it.
    image2_ = new DesignPicture(this);
    image2_->setObjectName(QStringLiteral("Image2"));
    placeControls();

    setTabOrder(command1_, command2_);
    setTabOrder(command2_, command3_);
    command1_->setFocus(Qt::OtherFocusReason);

    connect(command1_, &QPushButton::clicked, this, [this] { handlers_.next(); });
    connect(command2_, &QPushButton::clicked, this, [this] { handlers_.kill(); });
    connect(command3_, &QPushButton::clicked, this, [this] { handlers_.controls(); });
    // A push button outside a dialog takes Space on its own but not Enter.
    for (QPushButton* b : {command1_, command2_, command3_}) {
        b->installEventFilter(this);
    }
    // For timing the start by hand: the program ends as soon as this window has been painted.
    if (qEnvironmentVariableIsSet("DOVAVU_EXIT_AFTER_FIRST_PAINT")) {
        installEventFilter(this);
    }
}

QPushButton* TitleWindow::button(TitleButton which) const {
    switch (which) {
        case TitleButton::Command1:
            return command1_;
        case TitleButton::Command2:
            return command2_;
        case TitleButton::Command3:
            return command3_;
    }
    return nullptr;
}

void TitleWindow::apply(const TitleState& state) {
    label1_->setText(QString::fromStdString(state.labelText));
    command1_->setEnabled(state.command1Enabled);
    command2_->setVisible(state.command2Visible);
    setEnabled(state.enabled);
    if (!state.visible && isVisible()) {
        // Weston's X window manager puts a window mapped again off by its frame's shadow and
        // takes a position only for a window made anew: there it is made anew at its visible
        // corner.
        if (const std::optional<QPoint> corner = x11::westonFrameCorner(*this)) {
            leftAt_ = {.at = QPointF(*corner) / devicePixelRatioF(), .anew = true};
        } else {
            // A window manager that does not say how wide its frame is (twm) takes the position
            // asked for as the inside of its frame's X border: without it, the window would come
            // back a border width up and left at every return.
            const double border = x11::unannouncedFrameBorder(*this) / devicePixelRatioF();
            leftAt_ = {.at = QPointF(frameGeometry().topLeft()) + QPointF(border, border),
                       .anew = false};
            // Asked for where it already is, so that it is shown again with that position in its
            // hints: a window manager that maps it before the position asked for below reaches
            // it (fluxbox, when it is quick) then keeps it there, instead of placing it as a new
            // window and moving it off by the frame on that request.
            if (windowHandle() != nullptr) {
                windowHandle()->setFramePosition(leftAt_->at.toPoint());
            }
        }
        hide();
    } else if (state.visible && !isVisible()) {
        // Back where the player left it, not wherever the window manager would place it anew.
        if (leftAt_ && leftAt_->anew && windowHandle() != nullptr) {
            // Made anew at its place, the widget's and its window's geometry the same: a window
            // reconfigured before it is shown would lose the place given at its making.
            windowHandle()->destroy();
            setGeometry(QRect(leftAt_->at.toPoint(), size()));
        }
        show();
        // Elsewhere only once shown, and as the frame's position: given before, the position is
        // taken for the client area's, and the window manager puts its title bar above it, a
        // little higher at every return.
        if (leftAt_ && !leftAt_->anew && windowHandle() != nullptr) {
            windowHandle()->setFramePosition(leftAt_->at.toPoint());
        }
    }
    if (state.visible && state.enabled) {
        activateWindow();
        button(state.focus)->setFocus(Qt::OtherFocusReason);
    }
}

void TitleWindow::widen() {
    showControls();
    widened_ = true;
    fitScreen();
    const QSize designed = designedSize();
    resize(designed.width(), scale_ < 1 ? designed.height() : height());
}

// Every control at its designed place, drawn at the window's scale.
void TitleWindow::placeControls() {
    const TitleLayout& layout = kTitleLayout;
    label1_->setGeometry(pixelBox(layout.label1, scale_));
    label1_->setFont(storyFont(scale_));
    // The villain at its own size, scaled with the window.
    const QSize villain = image1_->picture().size() * scale_;
    image1_->setGeometry(QRect(pixelBox(layout.image1, scale_).topLeft(), villain));
    for (const auto& [button, place] :
         {std::pair{command1_, layout.command1}, std::pair{command2_, layout.command2},
          std::pair{command3_, layout.command3}}) {
        button->setGeometry(pixelBox(place, scale_));
        fitCaption(*button, scale_);
    }
    image2_->setGeometry(pixelBox(layout.image2, scale_));
}

// The designed client area at scale 1, the widened one once widened: the widened window's outer
// width is designed, the frame's width is the window manager's.
QSizeF TitleWindow::designedClient() const {
    const int frame = frameGeometry().width() - width();
    const int width = widened_ ? pixelsFromTwips(kTitleLayout.widenedOuterWidth) - frame
                               : pixelsFromTwips(kTitleLayout.clientWidth);
    return QSize(width, pixelsFromTwips(kTitleLayout.clientHeight));
}

// The designed client area at the window's scale, on the window manager's size steps: never
// smaller than the controls drawn at that scale.
QSize TitleWindow::designedSize() const {
    const QSizeF designed = designedClient();
    const qreal ratio = devicePixelRatioF();
    return {upToSizeStep(static_cast<int>(std::lround(designed.width() * scale_)), ratio),
            upToSizeStep(static_cast<int>(std::lround(designed.height() * scale_)), ratio)};
}

// On a screen too small for the window (a small or a high-density one, panels taken off), its
// content is drawn smaller as a whole, as a level scene is, until the frame fits; never larger.
void TitleWindow::fitScreen() {
    const QScreen* on = screen();
    if (on == nullptr) {
        return;
    }
    const QSize room = on->availableGeometry().size();
    const QSize frame = frameGeometry().size() - size();
    const QSizeF designed = designedClient();
    // The largest client area that the window manager keeps as it is and the room holds with
    // its frame, device pixel for device pixel.
    const QMargins sides = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const qreal ratio = devicePixelRatioF();
    const QSize most(mostClientPixels(room.width(), sides.left(), sides.right(), ratio),
                     mostClientPixels(room.height(), sides.top(), sides.bottom(), ratio));
    const double scale = std::clamp(
        std::min(most.width() / designed.width(), most.height() / designed.height()), 0.1, 1.0);
    if (scale != scale_) {
        scale_ = scale;
        placeControls();
        resize(designedSize());
    }
    // A window first shown too big for the screen was placed partly off it: the smaller one is
    // moved inside, title bar and all. Also where the window manager places it so after the fit
    // (icewm may answer the smaller size with its own place for the bigger one): drawn smaller,
    // the window is kept wholly on the screen.
    if (scale_ < 1 && isVisible()) {
        const QRect area = on->availableGeometry();
        const QSize outer = designedSize() + frame;
        const QPoint at = frameGeometry().topLeft();
        const QPoint inside(std::clamp(at.x(), area.left(), area.right() + 1 - outer.width()),
                            std::clamp(at.y(), area.top(), area.bottom() + 1 - outer.height()));
        if (inside != at) {
            move(inside);
        }
    }
}

// Most players never widen the window: the controls picture is decoded only when it first comes
// into view, not while the title window opens. It is scaled from its full-size source straight
// to the screen's pixels.
void TitleWindow::showControls() {
    if (!image2_->picture().isNull()) {
        return;
    }
    image2_->setPicture(kControlsDesign);
}

void TitleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!screenHeard_ && windowHandle() != nullptr) {
        screenHeard_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitScreen(); });
    }
    fitScreen();
}

// The frame arrives from the window manager after the window is shown, with a move.
void TitleWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitScreen();
}

void TitleWindow::resizeEvent(QResizeEvent* event) {
    if (width() > image2_->x()) {
        showControls();
    }
    QWidget::resizeEvent(event);
}

bool TitleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::Paint) {
            // After this paint and its children's have reached the screen.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return QWidget::eventFilter(watched, event);
    }
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A held Enter does not go on pressing: the next button would be pressed at once.
            if (press && !key->isAutoRepeat() && button->isEnabled()) {
                button->click();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TitleWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        emit firstPainted();
    }
}

// The game only hides this window: a close is the frame's close button.
void TitleWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    handlers_.closedByUser();
}

}  // namespace dovavu
