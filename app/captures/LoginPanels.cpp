// The login screen's other panels and dialogs, and a form with every kind of
// control. Each picture is taken, then the screen is put back as it was.
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "../ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Controls.h"
#include "ui/login/LoginViewController.h"

using namespace tavrel;

namespace {

// The window's picture at one moment, kept for the tour to write.
class FrozenShot : public QWidget {
public:
    // Grabs at construction, so the caller can put the screen back at once and still hand over the
    // picture. The size is in logical units: a 640 by 960 pixmap at ratio 2 gives a 320 by 480
    // widget. The object deletes itself at a later event pass, so it has to be written before
    // events run again.
    explicit FrozenShot(QWidget* window) : picture_(window->grab()) {
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(picture_.size() / picture_.devicePixelRatio());
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, picture_); }

private:
    QPixmap picture_;
};

// Waits for the panel's flip to end.
bool settled(CaptureContext& c, LoginViewController* login) {
    // The container's width is the sign: the flip counts as over once it equals kContainerWidth.
    return c.driver.waitFor([&] { return login->containerView()->width() == LoginViewController::kContainerWidth; });
}

// Answers the login controller with its login panel in front and the flip over, or null with error
// set. The login captures below start from this state and go back to it with
// showLoginWindowFrom(nullptr), so one can follow another.
LoginViewController* loginOf(CaptureContext& c, QString* error) {
    auto* login = dynamic_cast<LoginViewController*>(c.app.loginController());
    if (!login || !login->loginView() || !c.driver.waitFor([&] { return login->currentPanel() == login->loginView(); }) ||
        !settled(c, login)) {
        *error = QStringLiteral("the login panel is not up");
        return nullptr;
    }
    return login;
}

// Both password fields get the same text, and checkFields() runs once all four values are in.
void fillRegistration(TavrelRegisterView* reg) {
    reg->usernameField()->setValue(QStringLiteral("newcomer"));
    reg->emailField()->setValue(QStringLiteral("newcomer@tavrel.example"));
    reg->passField()->setValue(QStringLiteral("fresh-pass"));
    reg->confirmField()->setValue(QStringLiteral("fresh-pass"));
    reg->checkFields();
}

}  // namespace

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("login_register"), 11, true, [](CaptureContext& c, QString* error) -> QWidget* {
    LoginViewController* login = loginOf(c, error);
    if (!login) return nullptr;
    login->showRegisterWindow();
    fillRegistration(login->registerView());
    settled(c, login);
    // Frozen before the login panel is called back, or the picture could show the wrong panel.
    QWidget* shot = new FrozenShot(c.app.window());
    login->showLoginWindowFrom(nullptr);
    return shot;
}});

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("login_terms"), 12, true, [](CaptureContext& c, QString* error) -> QWidget* {
    LoginViewController* login = loginOf(c, error);
    if (!login) return nullptr;
    login->showRegisterWindow();
    TavrelRegisterView* reg = login->registerView();
    fillRegistration(reg);
    settled(c, login);
    // Pressing register on the filled form opens the terms, whose text arrives later; the wait
    // below is for that text, not for the dialog alone.
    reg->registerButtonPressed();
    QWidget* shot = nullptr;
    if (reg->termsDialog() && c.driver.waitFor([&] { return !reg->termsText()->toPlainText().isEmpty(); })) {
        runPostedEvents();  // pictured before them, the text had no scroll bar
        shot = new FrozenShot(c.app.window());
    } else
        *error = QStringLiteral("the terms did not arrive");
    // Reached with or without a picture, so a dialog that opened but stayed empty is closed too.
    if (reg->termsDialog()) reg->termsDialog()->dismissWithClickedButton(reg->termsDialog()->cancelButton());
    login->showLoginWindowFrom(nullptr);
    return shot;
}});

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("login_captcha"), 13, true, [](CaptureContext& c, QString* error) -> QWidget* {
    LoginViewController* login = loginOf(c, error);
    if (!login) return nullptr;
    login->showRegisterWindow();
    TavrelRegisterView* reg = login->registerView();
    fillRegistration(reg);
    settled(c, login);
    reg->showCaptchaAlert();
    QWidget* shot = nullptr;
    // cView() may still be null while the wait runs, so it is tested on each turn.
    if (c.driver.waitFor([&] { return reg->cView() && reg->cView()->hasCaptcha(); })) {
        reg->cView()->responseField()->setValue(QStringLiteral("k7m"));
        shot = new FrozenShot(c.app.window());
    } else {
        *error = QStringLiteral("no captcha picture arrived");
    }
    if (reg->captchaEntry()) reg->captchaEntry()->dismissWithClickedButton(reg->captchaEntry()->cancelButton());
    login->showLoginWindowFrom(nullptr);
    return shot;
}});

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("login_forgot"), 14, true, [](CaptureContext& c, QString* error) -> QWidget* {
    LoginViewController* login = loginOf(c, error);
    if (!login) return nullptr;
    login->showForgetWindow();
    TavrelForgetPasswordView* forget = login->forgetView();
    forget->forgetUserField()->setValue(QStringLiteral("demo"));
    forget->forgetEmailField()->setValue(QStringLiteral("demo@tavrel.example"));
    forget->checkFields();
    settled(c, login);
    QWidget* shot = new FrozenShot(c.app.window());
    login->showLoginWindowFrom(nullptr);
    return shot;
}});

namespace {

// A form with one field of every kind of control.
struct SampleForm : FormFieldDelegate {
    // The ID is ignored: a field that asks gets the same three cities. The City row's value "2" is
    // the one given with Porto.
    std::optional<QList<DataSourceItemPtr>> getDataSourceByID(const QString&) override {
        return QList<DataSourceItemPtr>{std::make_shared<DataSourceItem>("1", "Lisbon"),
                                        std::make_shared<DataSourceItem>("2", "Porto"),
                                        std::make_shared<DataSourceItem>("3", "Faro")};
    }
};

// Builds the page without a parent, so the caller has to delete it. The form is handed to the
// fields as their delegate and has to outlive them; the captures keep it static for that.
QWidget* buildForm(SampleForm* form) {
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(320, 480);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(24, 44, 80));
    page->setPalette(pal);
    struct Row {
        const char* label;
        int type;
        const char* value;
    };
    const Row rows[] = {{"Name", 4, "Dana Moreno"},       {"Password", 0, "secret"},  {"E-mail", 1, "dana@tavrel.example"},
                        {"Zip code", 8, "1100"},          {"Speech", 5, "true"},      {"City", 6, "2"},
                        {"Born", 9, "14 Mar 1990"},       {"Speed", 7, "65"},         {"Ads", 10, "true"}};
    // Fields are 31 high and 46 apart, leaving gaps of 15; the ninth starts at 20 + 8 * 46 = 388
    // and ends at 419, inside the page's 480.
    double y = 20;
    for (const Row& r : rows) {
        auto* field = new FormField(QRectF(20, y, 280, 31), QString::fromLatin1(r.label), r.type, 3, form, page);
        field->setFieldID(QString::fromLatin1(r.label));
        field->setValue(QString::fromLatin1(r.value));
        y += 46;
    }
    page->show();
    return page;
}

}  // namespace

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("form_controls"), 620, false, [](CaptureContext&, QString*) -> QWidget* {
    static SampleForm form;
    QWidget* page = buildForm(&form);
    // The live page is returned, so it may go only after the grab; with page as the timer's
    // context, nothing fires if it is already gone.
    QTimer::singleShot(0, page, [page] { page->deleteLater(); });
    return page;
}});

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("form_chooser"), 621, false, [](CaptureContext&, QString* error) -> QWidget* {
    static SampleForm form;
    QWidget* page = buildForm(&form);
    TavrelDataSourceControl* list = page->findChild<TavrelDataSourceControl*>();
    if (!list) {
        *error = QStringLiteral("no choice list on the form");
        // No removal has been queued yet on this path, so the page is deleted outright.
        delete page;
        return nullptr;
    }
    list->showList();
    // The picture is a copy, so the sheet can be dismissed and the page queued for deletion before
    // the tour writes it.
    QWidget* shot = new FrozenShot(page);
    if (list->sheet()) list->sheet()->dismissWithClickedButtonIndex(0);
    QTimer::singleShot(0, page, [page] { page->deleteLater(); });
    return shot;
}});
