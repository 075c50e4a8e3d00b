#include "ui/alerts/TavrelAlert.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "brain/core/TavrelBrain.h"
#include "brain/language/SentenceGenerator.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"
#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/DialogLook.h"
#include "ui/dialog/OptionsView.h"

namespace tavrel {

namespace {

bool gVersionAlertShown = false;
QPointer<QWidget>& host() {
    static QPointer<QWidget> window;
    return window;
}
std::function<void()>& dashboard() {
    static std::function<void()> show;
    return show;
}

constexpr int kAlertWidth = 284;

}  // namespace

TavrelAlert::TavrelAlert(const QString& title, const QString& message, const QString& cancelButtonTitle,
                         const QStringList& otherButtonTitles)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), box_(new PanelBox(PanelBox::Look::Framed, this)),
      title_(new QLabel(box_)), message_(new QLabel(box_)) {
    setObjectName(QStringLiteral("alert"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setAccessibleName(title);
    title_->setObjectName(QStringLiteral("alertTitle"));
    message_->setObjectName(QStringLiteral("alertMessage"));
    for (QLabel* l : {title_, message_}) {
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
    title_->setText(title);

    QString shown = message;
    originalMessage_ = SentenceGenerator::getFormattedSentence(message);
    if (!originalMessage_.isNull()) shown = SentenceGenerator::getPlainText(originalMessage_);
    message_->setText(shown);

    hasCancel_ = !cancelButtonTitle.isNull();
    QStringList titles;
    if (hasCancel_) titles << cancelButtonTitle;
    titles << otherButtonTitles;
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* b = i == 0 && hasCancel_ ? makeCancelButton(box_) : makeDialogButton(box_, i);
        b->setText(titles.at(i));
        b->setAccessibleName(titles.at(i));
        b->show();
        connect(b, &QPushButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i, true); });
        buttons_ << b;
    }
    relayout();
}

TavrelAlert::~TavrelAlert() {
    // An alert that goes while still up gives the microphone back.
    if (held_) TavrelBrain::aBlockingUIAlertWillBeHiddenBy();
}

TavrelAlert* TavrelAlert::versionAlert(int type) {
    TavrelAlert* alert = nullptr;
    const QString title = QStringLiteral("Version Upgrade");
    switch (type) {
    case ServerIncompatible:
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

QString TavrelAlert::title() const { return title_->text(); }
QString TavrelAlert::message() const { return message_->text(); }

void TavrelAlert::setTag(int tag) {
    tag_ = tag;
    setProperty("tavrelTag", tag);
}

void TavrelAlert::setAccessory(QWidget* accessory, int height) {
    accessory_ = accessory;
    accessoryHeight_ = height;
    accessory->setParent(box_);
    accessory->show();
    message_->hide();
    relayout();
}

void TavrelAlert::relayout() {
    const int inner = kAlertWidth - 32;
    int y = 14;
    const int titleH = title_->text().isEmpty() ? 0 : title_->heightForWidth(inner);
    title_->setGeometry(16, y, inner, titleH);
    y += titleH + 10;
    if (accessory_) {
        accessory_->setGeometry(16, y, inner, accessoryHeight_);
        y += accessoryHeight_ + 12;
    } else if (!message_->text().isEmpty()) {
        const int h = message_->heightForWidth(inner);
        message_->setGeometry(16, y, inner, h);
        y += h + 14;
    }
    // Two buttons side by side, otherwise one under the other.
    const int bh = 36;
    if (buttons_.size() == 2) {
        const int w = (inner - 10) / 2;
        buttons_[0]->setGeometry(16, y, w, bh);
        buttons_[1]->setGeometry(16 + w + 10, y, w, bh);
        y += bh + 14;
    } else {
        for (QPushButton* b : buttons_) {
            b->setGeometry(16, y, inner, bh);
            y += bh + 8;
        }
        y += 6;
    }
    box_->setGeometry(0, 0, kAlertWidth, y);
    resize(kAlertWidth, y);
}

void TavrelAlert::show() {
    if (type_ == NewVersion || type_ == NewPatch) {
        if (gVersionAlertShown) {
            deleteLater();
            return;
        }
        gVersionAlertShown = true;
    }
    if (!held_) {
        held_ = true;
        TavrelBrain::aBlockingUIAlertWillBeShownBy();
    }
    relayout();
    const QWidget* window = host().data();
    const QRect over = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 320, 480));
    move(over.center() - QPoint(width() / 2, height() / 2));
    QWidget::show();
    raise();
}

void TavrelAlert::dismissWithClickedButtonIndex(int index, bool) {
    if (gone_) return;
    gone_ = true;
    if (held_) {
        held_ = false;
        TavrelBrain::aBlockingUIAlertWillBeHiddenBy();
    }
    const bool cancelled = hasCancel_ && index == 0;
    switch (type_) {
    case ServerIncompatible:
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
            TavrelSession::setClientPatchVersion(TavrelSession::getPatchVersion());
            gVersionAlertShown = false;
            if (dashboard()) dashboard()();
        }
        break;
    default: break;
    }
    // Whoever is told may let the alert go.
    QPointer<TavrelAlert> self(this);
    const bool versionAlert = type_ != Plain;
    if (willDismiss) willDismiss(index);
    if (!self) return;
    hide();
    if (didDismiss) didDismiss(index);
    if (!self) return;
    emit dismissed(index);
    if (self && versionAlert) deleteLater();
}

}  // namespace tavrel
