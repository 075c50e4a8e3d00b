/*
 * Builds the registration and password-reset panels and the captcha step they share. A field's
 * changes and focus moves run through its panel, which enables the main button only when the field
 * container is valid. Registration first asks for agreement to the terms, then both panels open a
 * captcha dialog whose confirm button waits for a picture and its hash. Dialog results come back
 * through dialogViewDidDismissWithButton(), where the dialog's tag tells which one closed. The
 * data then goes to the login action delegate, which the panels test for null before use.
 */
#include "ui/login/RegisterPanels.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "brain/core/TavrelBrain.h"
#include "data/net/ResourceHandler.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
constexpr const char* kTermsPath = "/resources/terms.txt";
}

// ---- TavrelCaptchaView

TavrelCaptchaView::TavrelCaptchaView(const QRectF& frame, TavrelLoginActionDelegate* delegate,
                                     FormFieldDelegate* fieldDelegate, QWidget* parent)
    : TavrelLoginUIImageView(XmlElement(), frame, QString(), false, false, delegate, parent), fieldDelegate_(fieldDelegate) {
    setObjectName(QStringLiteral("captchaView"));
    setAccessibleName(QStringLiteral("Captcha"));
    // Called from this constructor and not left to the base one: virtual calls reach this class's
    // overrides only after the base part is built, and buildContentView() also needs
    // fieldDelegate_ to be set.
    setUp();
}

// Centres a 240-wide block. In a content view 250 wide and 80 high, x is 5, the picture spans 101
// to 245 beside the title, and the answer field starts at y 40.
void TavrelCaptchaView::buildContentView(QWidget* content) {
    const double w = content->width(), h = content->height();
    const double x = (w - 240) / 2;
    title_ = new kit::Label(QStringLiteral("Captcha"), content);
    title_->setFrame(QRectF(x, 8, 86, 31));
    title_->setFont(kit::font(12));
    title_->setTextColor(Qt::white);
    const QRectF imageFrame(x + 96, 8, 144, 31);
    busyView_ = new kit::Spinner(content);
    busyView_->setObjectName(QStringLiteral("busyView"));
    busyView_->setAccessibleName(QStringLiteral("Loading"));
    // A square as high as the picture, centred on it: for a picture at x 101 and 144 wide the
    // centre is 173, so the 31-wide spinner starts at 157.5.
    busyView_->setFrame(QRectF(imageFrame.center().x() - imageFrame.height() / 2, imageFrame.y(), imageFrame.height(),
                               imageFrame.height()));
    busyView_->startAnimating();
    captchaImage_ = new kit::ImageView(content);
    captchaImage_->setObjectName(QStringLiteral("captchaImage"));
    captchaImage_->setAccessibleName(QStringLiteral("Captcha picture"));
    captchaImage_->setFrame(imageFrame);
    // The field gets no attribute here; showCaptchaAlert() adds the validators and the field id
    // when the model has a "captcha" attribute.
    responseField_ = makeFieldForAttribute(content, QRectF(x, h / 2, 240, 31), QStringLiteral("Text"), 4, nullptr,
                                           QStringLiteral("resetpass_response"), fieldDelegate_);
    responseField_->tavrelControl()->setAccessibleName(QStringLiteral("Captcha answer"));
}

void TavrelCaptchaView::viewWillAppear() {
    TavrelLoginUIImageView::viewWillAppear();
    // The answer is emptied and then marked valid, so a fresh dialog does not open with its blank
    // field shown as an error.
    responseField_->setValue(std::nullopt);
    responseField_->setValid(true);
}

void TavrelCaptchaView::hideKeyboard() {
    if (responseField_->isFirstResponder()) responseField_->resignFirstResponder();
}

bool TavrelCaptchaView::resignFirstResponder() {
    clearFocus();
    responseField_->resignFirstResponder();
    hideKeyboard();
    return true;
}

// The spinner shares the picture's frame, so the picture is raised above it. The hash is kept
// because it must be sent back together with the typed answer.
void TavrelCaptchaView::setCaptcha(const QPixmap& image, const QString& hash) {
    captchaImage_->setPixmap(image);
    captchaImage_->raise();
    captchaHash_ = hash;
    busyView_->stopAnimating();
}

// ---- CaptchaPanel

CaptchaPanel::~CaptchaPanel() {
    // The dialog lives on the window; it must not call back into a panel that is gone.
    delete captchaDialog_.data();
}

void CaptchaPanel::showCaptchaAlert() {
    // At most one captcha dialog exists per panel. The pointer is a QPointer, so a dialog that has
    // already been deleted reads as null here.
    delete captchaDialog_.data();
    auto* dialog = new UIDialogView(QStringLiteral("Please enter Captcha text"), this, QStringLiteral("Cancel"),
                                    captchaConfirmTitle());
    kit::setTag(dialog, kCaptchaDialogTag);
    captchaDialog_ = dialog;
    const AttributePtr attribute = delegate() ? delegate()->attributeStructureForID(QStringLiteral("captcha")) : nullptr;
    // The panel passes itself as the field delegate, so Return in the answer field reaches the
    // panel's fieldOnReturn(), which hands it on to captchaAnswerReturned().
    auto* view = new TavrelCaptchaView(QRectF(0, 0, 250, 80), delegate(), this);
    if (attribute) {
        view->responseField()->tavrelControl()->setValidators(attribute->validators());
        view->responseField()->setFieldID(attribute->attributeID());
    }
    captchaView_ = view;
    view->viewWillAppear();
    dialog->setContentView(view);
    // Nothing to send back until a picture (and its hash) arrives.
    holdCaptchaConfirm(true);
    // Requested after the confirm button has been disabled: an answer delivered during the call
    // can then enable it, and nothing afterwards turns it off again. The dialog pointer is tested
    // once more below because this call runs outside code.
    if (delegate()) delegate()->requestCaptchaImage();
    if (captchaDialog_) captchaDialog_->show(window());
}

// Returns false for a field that is not the captcha's own. With the confirm button still disabled,
// Return only gives up the keyboard; otherwise it closes the dialog as if the button had been
// pressed.
bool CaptchaPanel::captchaAnswerReturned(FormField* field) {
    if (!captchaView_ || field != captchaView_->responseField()) return false;
    field->resignFirstResponder();
    if (captchaDialog_ && captchaDialog_->confirmButton()->isEnabled())
        captchaDialog_->dismissWithClickedButton(captchaDialog_->confirmButton());
    return true;
}

void CaptchaPanel::holdCaptchaConfirm(bool hold) {
    if (captchaDialog_) captchaDialog_->confirmButton()->setEnabled(!hold);
}

// Ignored when no captcha view has been made. An empty hash keeps the confirm button disabled,
// since an answer could not be matched to a picture.
void CaptchaPanel::setCaptcha(const QPixmap& image, const QString& hashText) {
    if (!captchaView_) return;
    captchaView_->setCaptcha(image, hashText);
    holdCaptchaConfirm(hashText.isEmpty());
}

void CaptchaPanel::dialogViewWillDismissWithButton(UIDialogView* view, QPushButton*) {
    if (kit::tag(view) == kCaptchaDialogTag && captchaView_) captchaView_->resignFirstResponder();
}

void CaptchaPanel::dialogViewDidDismissWithButton(UIDialogView* view, QPushButton* button) {
    // A null button, meaning the dialog closed without one, counts as not confirmed, just like
    // Cancel.
    const bool confirmed = button && button != view->cancelButton();
    if (kit::tag(view) == kCaptchaDialogTag && confirmed) captchaConfirmed();
    // Deferred, because the dialog is still running its own dismissal when it calls this. It also
    // lets captchaConfirmed() read the answer field before the dialog goes.
    view->deleteLater();
}

// ---- TavrelRegisterView

TavrelRegisterView::TavrelRegisterView(XmlElement element, const QRectF& frame, const QString& imageName, bool header,
                                       bool footer, TavrelLoginActionDelegate* delegate, QWidget* parent)
    : CaptchaPanel(element, frame, imageName, header, footer, delegate, parent) {
    setObjectName(QStringLiteral("registerView"));
    setAccessibleName(QStringLiteral("Sign up"));
    setUp();
}

TavrelRegisterView::~TavrelRegisterView() { delete termsDialog_.data(); }

// The rows start at quarters of the content height: 0, 40, 80 and 120 when it is 160. The fields
// are also collected in formFieldContainer_, whose validity decides whether Register can be
// pressed.
void TavrelRegisterView::buildContentView(QWidget* content) {
    const double w = content->width(), h = content->height();
    const double x = (w - 240) / 2;
    usernameField_ = makeField(content, QRectF(x, 0, 240, 31), QStringLiteral("Username"), 3,
                               QStringLiteral("register_view:register_username"), this);
    emailField_ = makeField(content, QRectF(x, h / 4, 240, 31), QStringLiteral("E-Mail"), 1,
                            QStringLiteral("register_view:register_email"), this);
    passField_ = makeField(content, QRectF(x, h / 2, 240, 31), QStringLiteral("Password"), 0,
                           QStringLiteral("register_view:register_password"), this);
    confirmField_ = makeField(content, QRectF(x, 3 * h / 4, 240, 31), QStringLiteral("Confirm"), 2,
                              QStringLiteral("register_view:register_confirm"), this);
    for (FormField* f : {usernameField_, passField_, emailField_, confirmField_}) formFieldContainer_.addFormFieldToContainer(f);
}

// Only Register is connected here. Cancel is left to the login controller, which reaches it
// through cancelBtn() and switches panels.
void TavrelRegisterView::buildButtonView(QWidget*) {
    cancelBtn_ = addButton(QStringLiteral("Cancel"), cancelBtnImage(), -1);
    registerBtn_ = addButton(QStringLiteral("Register"), okBtnImage(), -1);
    connect(registerBtn_, &QAbstractButton::pressed, this, [this] { registerButtonPressed(); });
}

void TavrelRegisterView::viewWillAppear() {
    TavrelLoginUIImageView::viewWillAppear();
    for (FormField* f : {usernameField_, emailField_, passField_, confirmField_}) f->setValue(std::nullopt);
    for (FormField* f : {usernameField_, passField_, emailField_}) f->setValid(true);
    // Comes after the fields are cleared, so a checkFields() run set off by the clearing cannot
    // leave the button enabled.
    registerBtn_->setEnabled(false);
    TavrelBrain::layoutDidFinished(this);
}

bool TavrelRegisterView::fieldOnReturn(FormField* field) {
    if (field == usernameField_)
        emailField_->becomeFirstResponder();
    else if (field == emailField_)
        passField_->becomeFirstResponder();
    else if (field == passField_)
        confirmField_->becomeFirstResponder();
    else if (field == confirmField_) {
        // Focus in this field has disabled the Register button. Giving the focus up lets
        // checkFields() enable it again if the form is valid, so this has to come before the
        // press.
        confirmField_->resignFirstResponder();
        pressMainButton();
    } else {
        captchaAnswerReturned(field);
    }
    return true;
}

QAbstractButton* TavrelRegisterView::mainButton() const { return registerBtn_; }

bool TavrelRegisterView::fieldGotFoucssed(FormField* field) {
    // While a password is being entered the button is off; the next change or loss of focus has
    // checkFields() decide again from the whole form.
    if (field == confirmField_ || field == passField_) registerBtn_->setEnabled(false);
    return true;
}

bool TavrelRegisterView::fieldLoseFocussed(FormField*) { return checkFields(); }
bool TavrelRegisterView::fieldDataChanged(FormField*) { return checkFields(); }

bool TavrelRegisterView::checkFields() {
    registerBtn_->setEnabled(formFieldContainer_.isValid());
    return true;
}

void TavrelRegisterView::hideKeyboard() {
    for (FormField* f : {usernameField_, emailField_, passField_, confirmField_}) {
        if (f->isFirstResponder()) {
            f->resignFirstResponder();
            return;
        }
    }
}

// Sends nothing yet: it only opens the terms. Agree leads to the captcha dialog through
// dialogViewDidDismissWithButton(), and Disagree ends the attempt with the typed fields kept.
void TavrelRegisterView::registerButtonPressed() {
    hideKeyboard();
    delete termsDialog_.data();
    auto* dialog = new UIDialogView(QStringLiteral("Terms of Service"), this, QStringLiteral("Disagree"),
                                    QStringLiteral("Agree"));
    kit::setTag(dialog, kTermsDialogTag);
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("termsText"));
    text->setAccessibleName(QStringLiteral("Terms of service"));
    text->setReadOnly(true);
    text->setFont(kit::font(10.5));
    text->resize(250, 230);
    text->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: white; color: #1a1a1a; border-radius: 5px; border: 1px solid #8a93a6; }"));
    dialog->setContentView(text);
    termsDialog_ = dialog;
    termsText_ = text;
    // The buttons work whether or not the terms ever arrive.
    QPointer<QPlainTextEdit> target(text);
    ResourceComponent component;
    component.keep = std::make_shared<int>(0);
    component.setText = [target](const QString& terms) {
        if (target) target->setPlainText(terms);
    };
    ResourceHandler::fetchResourceByPathWithoutCaching(QString::fromLatin1(kTermsPath), QStringLiteral("text"), component);
    dialog->show(window());
}

void TavrelRegisterView::dialogViewDidDismissWithButton(UIDialogView* view, QPushButton* button) {
    const bool confirmed = button && button != view->cancelButton();
    // The terms dialog is handled completely here and returns, so it never reaches the captcha
    // handling in the base class. Its deletion is deferred, so the captcha dialog is opened while
    // the old one still exists.
    if (kit::tag(view) == kTermsDialogTag) {
        view->deleteLater();
        if (confirmed) showCaptchaAlert();
        return;
    }
    CaptchaPanel::dialogViewDidDismissWithButton(view, button);
}

// A field without a value becomes an empty string. The confirmation entry is not sent, and the
// captcha is not added here because the login controller reads it from this panel in
// registerUser().
void TavrelRegisterView::performRegistration() {
    hideKeyboard();
    auto user = std::make_shared<User>();
    user->setUserName(usernameField_->value().value_or(QString()));
    user->setPassword(passField_->value().value_or(QString()));
    user->setEmailAddress(emailField_->value().value_or(QString()));
    if (TavrelLoginActionDelegate* d = delegate()) d->registerUser(user);
}

void TavrelRegisterView::captchaFailed() {
    if (captchaView_) captchaView_->busyView()->stopAnimating();
    // Closing through the cancel button makes the dismissal count as not confirmed, so no
    // registration is sent. The user starts again from the Register button.
    if (captchaDialog_) captchaDialog_->dismissWithClickedButton(captchaDialog_->cancelButton());
}

// ---- TavrelForgetPasswordView

TavrelForgetPasswordView::TavrelForgetPasswordView(XmlElement element, const QRectF& frame, const QString& imageName,
                                                   bool header, bool footer, TavrelLoginActionDelegate* delegate,
                                                   QWidget* parent)
    : CaptchaPanel(element, frame, imageName, header, footer, delegate, parent) {
    setObjectName(QStringLiteral("forgetView"));
    setAccessibleName(QStringLiteral("Password reset"));
    setUp();
}

// Two rows, each 10 below a quarter line: at a content height of 160 they start at 50 and 90.
void TavrelForgetPasswordView::buildContentView(QWidget* content) {
    const double w = content->width(), h = content->height();
    const double x = (w - 240) / 2;
    forgetUserField_ = makeField(content, QRectF(x, h / 4 + 10, 240, 31), QStringLiteral("Username"), 3,
                                 QStringLiteral("forget_view:forget_username"), this);
    forgetEmailField_ = makeField(content, QRectF(x, h / 2 + 10, 240, 31), QStringLiteral("Email"), 1,
                                  QStringLiteral("forget_view:forget_email"), this);
    for (FormField* f : {forgetUserField_, forgetEmailField_}) formFieldContainer_.addFormFieldToContainer(f);
}

void TavrelForgetPasswordView::buildButtonView(QWidget*) {
    cancelBtn_ = addButton(QStringLiteral("Cancel"), cancelBtnImage(), -1);
    resetPasswordBtn_ = addButton(QStringLiteral("Reset PWD"), okBtnImage(), -1);
    connect(resetPasswordBtn_, &QAbstractButton::pressed, this, [this] { resetPasswordButtonPressed(); });
}

void TavrelForgetPasswordView::viewWillAppear() {
    TavrelLoginUIImageView::viewWillAppear();
    for (FormField* f : {forgetUserField_, forgetEmailField_}) {
        f->setValue(std::nullopt);
        f->setValid(true);
    }
    resetPasswordBtn_->setEnabled(false);
}

bool TavrelForgetPasswordView::fieldOnReturn(FormField* field) {
    if (field == forgetUserField_)
        forgetEmailField_->becomeFirstResponder();
    else if (field == forgetEmailField_)
        forgetEmailField_->resignFirstResponder();
    else
        captchaAnswerReturned(field);
    // Moving the focus may just have disabled the button, so validity is worked out again before
    // pressMainButton() is called for the e-mail field.
    checkFields();
    if (field == forgetEmailField_) pressMainButton();
    return true;
}

QAbstractButton* TavrelForgetPasswordView::mainButton() const { return resetPasswordBtn_; }

bool TavrelForgetPasswordView::fieldGotFoucssed(FormField* field) {
    // The captcha answer field also reports here, but it leaves the reset button alone.
    if (field == forgetUserField_ || field == forgetEmailField_) resetPasswordBtn_->setEnabled(false);
    return true;
}

bool TavrelForgetPasswordView::fieldLoseFocussed(FormField*) { return checkFields(); }
bool TavrelForgetPasswordView::fieldDataChanged(FormField*) { return checkFields(); }

bool TavrelForgetPasswordView::checkFields() {
    resetPasswordBtn_->setEnabled(formFieldContainer_.isValid());
    return true;
}

void TavrelForgetPasswordView::hideKeyboard() {
    if (forgetUserField_->isFirstResponder())
        forgetUserField_->resignFirstResponder();
    else if (forgetEmailField_->isFirstResponder())
        forgetEmailField_->resignFirstResponder();
}

// Unlike registration there are no terms to accept, so the captcha dialog opens at once.
void TavrelForgetPasswordView::resetPasswordButtonPressed() {
    hideKeyboard();
    showCaptchaAlert();
}

// Runs while the dismissed dialog still exists, so the answer can be read from its field. The hash
// goes along to tie that answer to the picture shown.
void TavrelForgetPasswordView::captchaConfirmed() {
    if (!captchaView_ || !delegate()) return;
    delegate()->resetUserPassword(forgetUserField_->value().value_or(QString()),
                                  forgetEmailField_->value().value_or(QString()), captchaView_->captchaHash(),
                                  captchaView_->responseField()->value().value_or(QString()));
}

// Unlike the registration panel this one keeps the dialog open. Its confirm button is disabled, so
// the user can only cancel, and the reset button stays off until a field is checked again.
void TavrelForgetPasswordView::captchaFailed() {
    if (captchaView_) captchaView_->busyView()->stopAnimating();
    resetPasswordBtn_->setEnabled(false);
    holdCaptchaConfirm(true);
}

}  // namespace tavrel
