/*
 * Shows a modal box with a title, a message or an accessory, and buttons, then acts on the button
 * clicked. The constructor creates the widgets, and relayout() works out every size from the texts
 * and the room available. show() lays the box out again, centres it and tells TavrelBrain that a
 * blocking alert is up; dismissWithClickedButtonIndex() takes that back, does the work of a
 * version alert and then informs the callbacks. The shown flag, the host window and the dashboard
 * callback are shared by all alerts of the process.
 */
#include "ui/alerts/TavrelAlert.h"

#include <QGuiApplication>
#include <QStyleOptionButton>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "brain/core/TavrelBrain.h"
#include "brain/language/SentenceGenerator.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"
#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/DialogLook.h"
#include "ui/dialog/OptionsView.h"
#include "ui/kit/Controls.h"

namespace tavrel {

namespace {

// Keeps further NewVersion and NewPatch alerts from showing. ServerIncompatible sets it when
// dismissed but is shown regardless of it.
bool gVersionAlertShown = false;
// The QPointer turns null when the window is destroyed, and the layout then falls back to the
// screen.
QPointer<QWidget>& host() {
    static QPointer<QWidget> window;
    return window;
}
std::function<void()>& dashboard() {
    static std::function<void()> show;
    return show;
}

constexpr int kAlertWidth = 284;
// 284 less 16 on each side leaves 252, which matches the left edge of 16 used throughout
// relayout().
constexpr int kInnerWidth = kAlertWidth - 32;
// The least room kept between the box and the window's edges.
constexpr int kWindowMargin = 8;
// A title longer than this many lines ends with "…" (it is the message that scrolls).
constexpr int kTitleLines = 3;

// The room a button's style leaves its title at `width`.
int titleRoom(const QPushButton* button, int width) {
    // Asks the style about a rectangle of the wanted width, so the answer doesn't depend on the
    // button's present width. 36 is the row height relayout() gives the buttons.
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, width, button->height() > 0 ? button->height() : 36);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

}  // namespace

TavrelAlert::TavrelAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                         const QStringList& otherButtonTitles)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), box_(new PanelBox(PanelBox::Look::Framed, this)),
      title_(new QLabel(box_)), messageArea_(new QScrollArea(box_)), message_(new QLabel) {
    setObjectName(QStringLiteral("alert"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setAccessibleName(title);
    title_->setObjectName(QStringLiteral("alertTitle"));
    message_->setObjectName(QStringLiteral("alertMessage"));
    for (QLabel* l : {title_, message_}) {
        // Markup in a title or message is shown as typed, not interpreted.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    QFont titleFont = dialoggeometry::titleFont();
    titleFont.setPixelSize(17);
    title_->setFont(titleFont);
    QFont messageFont = dialoggeometry::inputFont();
    messageFont.setPixelSize(15);
    message_->setFont(messageFont);
    messageArea_->setObjectName(QStringLiteral("alertMessageArea"));
    messageArea_->setFrameShape(QFrame::NoFrame);
    messageArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    messageArea_->viewport()->setAutoFillBackground(false);
    // message_ was made without a parent; the scroll area takes ownership of it here.
    messageArea_->setWidget(message_);
    // relayout() sets the label's size itself, and a resizable area would override it.
    messageArea_->setWidgetResizable(false);
    // A long word or address wraps inside the box instead of running past both its edges.
    titleText_ = title;
    // Only the label is shortened; titleText_ keeps the whole title for title().
    title_->setText(kit::elideLines(kit::breakableText(title, titleFont, kInnerWidth), titleFont, kInnerWidth, kTitleLines));
    title_->setToolTip(title);

    messageText_ = message;
    originalMessage_ = SentenceGenerator::getFormattedSentence(message);
    // A null result means there was nothing to format and the message is shown as given. Otherwise
    // the box shows the plain text, while originalMessage_ keeps the formatted one.
    if (!originalMessage_.isNull()) messageText_ = SentenceGenerator::getPlainText(originalMessage_);
    message_->setText(messageText_);
    message_->setAccessibleName(messageText_);

    // Tests for null, not for empty: a cancel title that is empty but not null still gets a
    // button.
    hasCancel_ = !cancelButtonTitle.isNull();
    QStringList& titles = buttonTitles_;
    if (hasCancel_) titles << cancelButtonTitle;
    titles << otherButtonTitles;
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* b = i == 0 && hasCancel_ ? makeCancelButton(box_) : makeDialogButton(box_, i);
        b->setText(titles.at(i));
        b->setAccessibleName(titles.at(i));
        b->setToolTip(titles.at(i));
        b->show();
        // The index is the place in buttonTitles_. With a cancel button, cancel is 0 and the
        // others start at 1; without one, the others start at 0.
        connect(b, &QPushButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i, true); });
        buttons_ << b;
    }
    relayout();
}

TavrelAlert::~TavrelAlert() {
    // An alert that goes while still up gives the microphone back.
    if (held_) TavrelBrain::aBlockingUIAlertWillBeHiddenBy();
}

// The alert comes back not yet shown, or null for an unknown type, so callers must check before
// calling show().
TavrelAlert* TavrelAlert::versionAlert(int type) {
    TavrelAlert* alert = nullptr;
    const QString title = QStringLiteral("Version Upgrade");
    switch (type) {
    case ServerIncompatible:
        // The null cancel title leaves Upgrade as the only button, with index 0.
        alert = new TavrelAlert(title,
                                QStringLiteral("Important: Tavrel servers have been upgraded to a newer version that is "
                                               "not compatible with your client, please visit the AppStore to update "
                                               "your Tavrel to the latest version."),
                                QString(), {QStringLiteral("Upgrade")});
        break;
    case NewVersion:
        alert = new TavrelAlert(title,
                                QStringLiteral("Notice: There is a new version of Tavrel available on AppStore, its "
                                               "highly recomended to get this update."),
                                QStringLiteral("Dismiss"), {QStringLiteral("Upgrade")});
        break;
    case NewPatch:
        alert = new TavrelAlert(
            title, QStringLiteral("Notice: I have new updates, please click refresh so that changes can take effect :-)"),
            QStringLiteral("Dismiss"), {QStringLiteral("Refresh")});
        break;
    default: return nullptr;
    }
    alert->setTavrelAlertType(type);
    return alert;
}

bool TavrelAlert::versionAlertShown() { return gVersionAlertShown; }
void TavrelAlert::setVersionAlertShown(bool shown) { gVersionAlertShown = shown; }
void TavrelAlert::setHostWindow(QWidget* window) { host() = window; }
QWidget* TavrelAlert::hostWindow() { return host().data(); }
void TavrelAlert::setShowDashboard(std::function<void()> showDashboard) { dashboard() = std::move(showDashboard); }

QString TavrelAlert::title() const { return titleText_; }
QString TavrelAlert::message() const { return messageText_; }

void TavrelAlert::setTag(int tag) {
    tag_ = tag;
    setProperty("tavrelTag", tag);
}

// The accessory takes the message's place and becomes a child of the box, which then owns it. It
// must not be null, and its height is used as given.
void TavrelAlert::setAccessory(QWidget* accessory, int height) {
    accessory_ = accessory;
    accessoryHeight_ = height;
    accessory->setParent(box_);
    accessory->show();
    messageArea_->hide();
    relayout();
}

void TavrelAlert::relayout() {
    const int inner = kInnerWidth;
    // Two buttons sit side by side when both titles fit half the width,
    // otherwise each has a row; a title too long even then ends with "…".
    const int bh = 36;
    // (252 - 10) / 2 gives 121 for each of two buttons with a gap of 10 between them.
    const int half = (inner - 10) / 2;
    bool sideBySide = buttons_.size() == 2;
    for (int i = 0; i < buttons_.size() && sideBySide; ++i)
        sideBySide = buttons_[i]->fontMetrics().horizontalAdvance(buttonTitles_.value(i)) <= titleRoom(buttons_[i], half);
    for (int i = 0; i < buttons_.size(); ++i) {
        QPushButton* b = buttons_[i];
        const int room = titleRoom(b, sideBySide ? half : inner);
        // Shortened from the full title each time, so that a later pass with more room can restore
        // what an earlier one cut.
        b->setText(b->fontMetrics().elidedText(buttonTitles_.value(i), Qt::ElideRight, std::max(0, room)));
    }
    // Includes the space below the buttons: a side-by-side pair takes 36 + 14 = 50, three rows
    // take 3 * 44 + 6 = 138.
    const int buttonsHeight = buttons_.isEmpty() ? 0 : sideBySide ? bh + 14 : int(buttons_.size()) * (bh + 8) + 6;

    int y = 14;
    const int titleH = title_->text().isEmpty() ? 0 : title_->heightForWidth(inner);
    title_->setGeometry(16, y, inner, titleH);
    y += titleH + 10;
    if (accessory_) {
        accessory_->setGeometry(16, y, inner, accessoryHeight_);
        y += accessoryHeight_ + 12;
    } else if (!message_->text().isEmpty()) {
        // The whole message, or as much as the window leaves room for, scrolled.
        const QWidget* window = host().data();
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The host window sets the limit, or else the screen. With neither, 0 means no limit.
        const int tallest = window   ? window->height() - 2 * kWindowMargin
                            : screen ? screen->availableGeometry().height() - 2 * kWindowMargin
                                     : 0;
        // Starts again from messageText_, since an earlier pass may have broken the label's text
        // for a narrower width.
        message_->setText(kit::breakableText(messageText_, message_->font(), inner));
        const int full = message_->heightForWidth(inner);
        int h = full;
        // With a window 480 high, tallest is 464. If the message starts at 44 and the buttons take
        // 50, 464 - 44 - 14 - 50 leaves 356, and a longer message scrolls. Two lines are kept at
        // the least, even if the box then outgrows the window.
        if (tallest > 0 && y + full + 14 + buttonsHeight > tallest)
            h = std::max(message_->fontMetrics().lineSpacing() * 2, tallest - y - 14 - buttonsHeight);
        const bool scrolls = h < full;
        // The scroll bar takes some of the width, so the text must be broken and measured again
        // for what remains.
        const int width = scrolls ? inner - messageArea_->verticalScrollBar()->sizeHint().width() : inner;
        if (scrolls) message_->setText(kit::breakableText(messageText_, message_->font(), width));
        message_->resize(width, scrolls ? message_->heightForWidth(width) : full);
        messageArea_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        messageArea_->setGeometry(16, y, inner, h);
        messageArea_->show();
        y += h + 14;
    } else {
        messageArea_->hide();
    }
    if (sideBySide) {
        buttons_[0]->setGeometry(16, y, half, bh);
        // Starts at 16 + 121 + 10 = 147 and ends at 268, which leaves the same 16 on the right.
        buttons_[1]->setGeometry(16 + half + 10, y, half, bh);
    } else {
        int by = y;
        for (QPushButton* b : buttons_) {
            b->setGeometry(16, by, inner, bh);
            by += bh + 8;
        }
    }
    // y still marks the top of the buttons here in both layouts, since the rows were counted in
    // by.
    y += buttonsHeight;
    box_->setGeometry(0, 0, kAlertWidth, y);
    resize(kAlertWidth, y);
}

void TavrelAlert::show() {
    if (type_ == NewVersion || type_ == NewPatch) {
        if (gVersionAlertShown) {
            // The alert disposes of itself without being shown, so a caller must not hold on to
            // the pointer after show().
            deleteLater();
            return;
        }
        gVersionAlertShown = true;
    }
    // TavrelBrain is told once per alert, however often show() is called, so that one hidden call
    // balances it.
    if (!held_) {
        held_ = true;
        TavrelBrain::aBlockingUIAlertWillBeShownBy();
    }
    // The host window may have been set or resized since the constructor's layout.
    relayout();
    const QWidget* window = host().data();
    const QRect over = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 320, 480));
    move(over.center() - QPoint(width() / 2, height() / 2));
    // Modal to the assistant's window only: the typed console beside it (a
    // window of its own) still takes what the user says while the box is up.
    // The box belongs to that window and goes with it.
    if (window && parentWidget() != window && !isVisible()) {
        // The flags are passed along because setParent() without them would turn the box into an
        // ordinary child widget. Since setParent() also hides a widget, this is done only while
        // the box isn't visible.
        setParent(const_cast<QWidget*>(window), windowFlags());
        setWindowModality(Qt::WindowModal);
    }
    QWidget::show();
    raise();
}

void TavrelAlert::dismissWithClickedButtonIndex(int index, bool) {
    // The first dismissal wins; a second click or call runs neither the actions nor the callbacks
    // again.
    if (gone_) return;
    gone_ = true;
    if (held_) {
        // Cleared so that the destructor doesn't report the alert hidden a second time.
        held_ = false;
        TavrelBrain::aBlockingUIAlertWillBeHiddenBy();
    }
    const bool cancelled = hasCancel_ && index == 0;
    switch (type_) {
    case ServerIncompatible:
        // There is no cancelled case here, because this alert has no cancel button.
        gVersionAlertShown = true;
        TavrelCache::clearCachedSkills();
        Util::goToAppStore();
        break;
    case NewVersion:
        gVersionAlertShown = true;
        if (!cancelled) {
            TavrelCache::clearCachedSkills();
            Util::goToAppStore();
        }
        break;
    case NewPatch:
        gVersionAlertShown = true;
        if (!cancelled) {
            TavrelCache::clearCachedSkills();
            // The patch counts as taken once the client's version equals the one the session
            // holds.
            TavrelSession::setClientPatchVersion(TavrelSession::getPatchVersion());
            // After a refresh, a later version alert may show again; after Dismiss the flag stays
            // set and keeps them away.
            gVersionAlertShown = false;
            if (dashboard()) dashboard()();
        }
        break;
    default: break;
    }
    // Whoever is told may let the alert go.
    QPointer<TavrelAlert> self(this);
    const bool versionAlert = type_ != Plain;
    // willDismiss runs while the box is still up, didDismiss and the signal after it is hidden.
    // Each callback may delete the alert, so self is checked before any member is used again.
    if (willDismiss) willDismiss(index);
    if (!self) return;
    hide();
    if (didDismiss) didDismiss(index);
    if (!self) return;
    emit dismissed(index);
    // Version alerts dispose of themselves; a plain one is left to whoever created it.
    if (self && versionAlert) deleteLater();
}

}  // namespace tavrel
