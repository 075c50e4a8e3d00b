#pragma once
// The registration panel, the password-reset panel and the captcha view they
// share (shown in a UIDialogView, tag 60100). Registration goes through the
// terms of service (a UIDialogView, tag 20100) and a captcha; a password reset
// through a captcha. The dialogs' confirm buttons send only with a captcha
// picture in hand.
#include <QPointer>

#include "ui/dialog/UIDialogView.h"
#include "ui/login/LoginPanels.h"

#include <QPlainTextEdit>

namespace tavrel {

namespace kit {
class ImageView;
class Label;
class Spinner;
}  // namespace kit

// The captcha picture, its hash and a field for the answer.
class TavrelCaptchaView : public TavrelLoginUIImageView {
    Q_OBJECT
public:
    // `fieldDelegate` is the panel that opened the captcha (it hears the
    // answer field's editing).
    TavrelCaptchaView(const QRectF& frame, TavrelLoginActionDelegate* delegate, FormFieldDelegate* fieldDelegate,
                      QWidget* parent = nullptr);

    void viewWillAppear() override;
    void hideKeyboard() override;
    bool resignFirstResponder();
    // Shows the picture and keeps the hash to send back.
    void setCaptcha(const QPixmap& image, const QString& hash);
    bool hasCaptcha() const { return !captchaHash_.isEmpty(); }

    kit::ImageView* captchaImage() const { return captchaImage_; }
    const QString& captchaHash() const { return captchaHash_; }
    FormField* responseField() const { return responseField_; }
    kit::Spinner* busyView() const { return busyView_; }

protected:
    void buildContentView(QWidget* content) override;

private:
    FormFieldDelegate* fieldDelegate_;
    kit::Label* title_ = nullptr;
    kit::ImageView* captchaImage_ = nullptr;
    QString captchaHash_;
    FormField* responseField_ = nullptr;
    kit::Spinner* busyView_ = nullptr;
};

// What both panels share: the captcha dialog.
class CaptchaPanel : public TavrelLoginUIImageView,
                     public FormFieldDelegate,
                     public CaptchaRecieverProtocol,
                     public UIDialogViewDelegate {
    Q_OBJECT
public:
    static constexpr int kTermsDialogTag = 20100;
    static constexpr int kCaptchaDialogTag = 60100;

    using TavrelLoginUIImageView::TavrelLoginUIImageView;
    ~CaptchaPanel() override;

    // Opens the captcha dialog and asks the controller for a picture.
    void showCaptchaAlert();
    void setCaptcha(const QPixmap& image, const QString& hashText) override;
    TavrelCaptchaView* captchaView() const { return captchaView_; }
    UIDialogView* captchaDialog() const { return captchaDialog_; }

protected:
    virtual QString captchaConfirmTitle() const = 0;
    // The dialog's confirm button, while no picture (no hash) is in hand.
    void holdCaptchaConfirm(bool hold);
    void dialogViewWillDismissWithButton(UIDialogView* view, QPushButton* button) override;
    void dialogViewDidDismissWithButton(UIDialogView* view, QPushButton* button) override;
    // The captcha dialog closed with its confirm button.
    virtual void captchaConfirmed() = 0;
    // Enter in the captcha answer: the keyboard goes and the dialog's confirm
    // button is pressed when it is enabled. False for any other field.
    bool captchaAnswerReturned(FormField* field);

    QPointer<TavrelCaptchaView> captchaView_;
    QPointer<UIDialogView> captchaDialog_;
};

class TavrelRegisterView : public CaptchaPanel {
    Q_OBJECT
public:
    TavrelRegisterView(XmlElement element, const QRectF& frame, const QString& imageName, bool header, bool footer,
                       TavrelLoginActionDelegate* delegate, QWidget* parent = nullptr);
    ~TavrelRegisterView() override;

    void viewWillAppear() override;
    void hideKeyboard() override;
    bool checkFields() override;
    QAbstractButton* mainButton() const override;
    // "Register": the terms of service first.
    void registerButtonPressed();
    void performRegistration();
    void captchaFailed() override;

    bool fieldOnReturn(FormField* field) override;
    bool fieldGotFoucssed(FormField* field) override;
    bool fieldLoseFocussed(FormField* field) override;
    bool fieldDataChanged(FormField* field) override;

    std::optional<QString> getCurrentContentDescription() override { return QStringLiteral("RegisterView"); }

    FormField* usernameField() const { return usernameField_; }
    FormField* emailField() const { return emailField_; }
    FormField* passField() const { return passField_; }
    FormField* confirmField() const { return confirmField_; }
    FormFieldContainer& formFieldContainer() { return formFieldContainer_; }
    PanelButton* registerBtn() const { return registerBtn_; }
    PanelButton* cancelBtn() const { return cancelBtn_; }
    TavrelCaptchaView* cView() const { return captchaView_; }
    UIDialogView* captchaEntry() const { return captchaDialog_; }
    UIDialogView* termsDialog() const { return termsDialog_; }
    QPlainTextEdit* termsText() const { return termsText_; }

protected:
    void buildContentView(QWidget* content) override;
    void buildButtonView(QWidget* footer) override;
    QString captchaConfirmTitle() const override { return QStringLiteral("Register"); }
    void captchaConfirmed() override { performRegistration(); }
    void dialogViewDidDismissWithButton(UIDialogView* view, QPushButton* button) override;

private:
    FormField* usernameField_ = nullptr;
    FormField* emailField_ = nullptr;
    FormField* passField_ = nullptr;
    FormField* confirmField_ = nullptr;
    FormFieldContainer formFieldContainer_;
    PanelButton* registerBtn_ = nullptr;
    PanelButton* cancelBtn_ = nullptr;
    QPointer<UIDialogView> termsDialog_;
    QPointer<QPlainTextEdit> termsText_;
};

class TavrelForgetPasswordView : public CaptchaPanel {
    Q_OBJECT
public:
    TavrelForgetPasswordView(XmlElement element, const QRectF& frame, const QString& imageName, bool header,
                             bool footer, TavrelLoginActionDelegate* delegate, QWidget* parent = nullptr);

    void viewWillAppear() override;
    void hideKeyboard() override;
    bool checkFields() override;
    QAbstractButton* mainButton() const override;
    void resetPasswordButtonPressed();
    // No picture: "Reset PWD" waits for a field change, and the dialog's
    // own "Reset PWD" for a new picture.
    void captchaFailed() override;

    bool fieldOnReturn(FormField* field) override;
    bool fieldGotFoucssed(FormField* field) override;
    bool fieldLoseFocussed(FormField* field) override;
    bool fieldDataChanged(FormField* field) override;

    FormField* forgetUserField() const { return forgetUserField_; }
    FormField* forgetEmailField() const { return forgetEmailField_; }
    FormFieldContainer& formFieldContainer() { return formFieldContainer_; }
    PanelButton* resetPasswordBtn() const { return resetPasswordBtn_; }
    PanelButton* cancelBtn() const { return cancelBtn_; }

protected:
    void buildContentView(QWidget* content) override;
    void buildButtonView(QWidget* footer) override;
    QString captchaConfirmTitle() const override { return QStringLiteral("Reset PWD"); }
    void captchaConfirmed() override;

private:
    FormField* forgetUserField_ = nullptr;
    FormField* forgetEmailField_ = nullptr;
    FormFieldContainer formFieldContainer_;
    PanelButton* resetPasswordBtn_ = nullptr;
    PanelButton* cancelBtn_ = nullptr;
};

}  // namespace tavrel
