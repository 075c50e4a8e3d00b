/*
 * Builds a single fixed screen in code, a title, a text and three buttons, and offers it as the
 * navigation root. The buttons call the coordinator's static methods directly, so no state is kept
 * here beyond the widgets. Each showing of the screen runs refreshTopViewController(), which reads
 * the name from the session again; cleanDashboard() takes the greeting off until the next refresh.
 */
#include "ui/app/RootNavigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "data/session/TavrelSession.h"
#include "ui/app/AppLook.h"

namespace tavrel {

namespace {
// Bare declarations without a selector: the title label takes them as they are, while the toolbar
// wraps them in its own selector.
const char* kBarStyle =
    "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b7fb4, stop:1 #2c4f86);"
    " border-bottom: 1px solid #1d355c;";
const char* kToolButtonStyle =
    "QPushButton { color: white; border: 1px solid #1d355c; border-radius: 6px; padding: 4px 8px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6d8fc2, stop:1 #3a5f99); }"
    "QPushButton:pressed { background: #2c4f86; }";
}  // namespace

namespace {
// The root screen greets whoever is signed in each time it shows.
class RootScreen : public ScreenBackground {
public:
    // Called on every show event, so it must not outlive what it captures; here that is the
    // RootNavigation, whose destructor deletes the screen.
    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent*) override {
        if (onShow) onShow();
    }
};
}  // namespace

RootNavigation::RootNavigation() {
    auto* screen = new RootScreen;
    screen->onShow = [this] { refreshTopViewController(); };
    view_ = screen;
    view_->setObjectName(QStringLiteral("rootScreen"));
    view_->resize(320, 480);
    auto* column = new QVBoxLayout(view_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new QLabel(view_);
    title_->setObjectName(QStringLiteral("titleBar"));
    title_->setFixedHeight(44);
    title_->setAlignment(Qt::AlignCenter);
    // Plain text, because the title carries the user's name: a name such as "<b>Ann</b>" is shown
    // as typed and not read as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(19, true));
    title_->setStyleSheet(QStringLiteral("color: white; %1").arg(QLatin1String(kBarStyle)));
    title_->setText(QStringLiteral("Tavrel"));
    column->addWidget(title_);

    body_ = new QLabel(view_);
    body_->setObjectName(QStringLiteral("rootBody"));
    body_->setAlignment(Qt::AlignCenter);
    body_->setWordWrap(true);
    body_->setTextFormat(Qt::PlainText);
    body_->setFont(appFont(15, false));
    body_->setStyleSheet(QStringLiteral("color: #d6e2f5; padding: 24px;"));
    // The stretch of 1 gives the body all the spare height, which keeps the title at the top and
    // the toolbar at the bottom.
    column->addWidget(body_, 1);

    auto* bar = new QWidget(view_);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setFixedHeight(44);
    // The #toolbar selector keeps the gradient and the border on the bar itself; without it the
    // buttons inside would inherit them.
    bar->setStyleSheet(QStringLiteral("#toolbar { %1 }").arg(QLatin1String(kBarStyle)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto button = [bar](const QString& text) {
        auto* b = new QPushButton(text, bar);
        b->setAccessibleName(text);
        b->setFont(appFont(13, true));
        b->setStyleSheet(QString::fromLatin1(kToolButtonStyle));
        return b;
    };
    ask_ = button(QStringLiteral("Ask"));
    feedback_ = button(QStringLiteral("Feedback"));
    logout_ = button(QStringLiteral("Log out"));
    logout_->setObjectName(QStringLiteral("logout"));
    row->addWidget(ask_);
    row->addWidget(feedback_);
    row->addStretch(1);
    row->addWidget(logout_);
    column->addWidget(bar);

    // With view_ as the context object, the three connections end when the view is destroyed.
    QObject::connect(ask_, &QPushButton::clicked, view_, [] { TavrelBrain::askQuestion(); });
    QObject::connect(feedback_, &QPushButton::clicked, view_, [] { TavrelBrain::getUserFeedback(); });
    QObject::connect(logout_, &QPushButton::clicked, view_, [] { TavrelBrain::logout(nullptr); });
    // Starts with the neutral title and an empty body; the greeting comes with the first show
    // event.
    cleanDashboard();
    view_->hide();
}

RootNavigation::~RootNavigation() { delete view_.data(); }

// There is one screen and nothing above it, so a pop has nothing to do; a touch on the title ends
// here too.
void RootNavigation::popToRootViewControllerAnimated(bool) {}

void RootNavigation::cleanDashboard() {
    title_->setText(QStringLiteral("Tavrel"));
    body_->setText(QString());
}

// The first name wins over the user name. First name "Ann" and user name "ann7" give "Hello, Ann";
// with no first name it is "Hello, ann7"; with neither the title stays "Tavrel".
void RootNavigation::refreshTopViewController() {
    const QString first = TavrelSession::getFirstname();
    const QString name = first.isEmpty() ? TavrelSession::getUsername() : first;
    title_->setText(name.isEmpty() ? QStringLiteral("Tavrel") : QStringLiteral("Hello, %1").arg(name));
    body_->setText(QStringLiteral("Say \"help\" to hear what you can ask, or use the buttons below."));
}

void RootNavigation::showHelp() {
    const QString help = QStringLiteral(
        "Say a command: \"what time is it\", \"what is the date\", \"who are you\", \"go home\", \"battery\", "
        "\"log out\".");
    TavrelBrain::presentDialogWithMessage(help, QStringLiteral("Help"), nullptr, false, false, 0, false, help,
                                          {QStringLiteral("OK")});
}

void RootNavigation::popViewControllerAnimated(bool) {}

}  // namespace tavrel
