#pragma once
// The login screen's panels: the panel base (TavrelLoginUIImageView: a
// background picture, an 80-point header, a content area and a 60-point
// footer of styled buttons, field keys mapped to the user model's
// attributes) and the login panel (TavrelLoginView). The registration,
// password-reset and captcha views are in RegisterPanels.h.
//
// Passwords and field values are never logged, and a User never whole.
#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "brain/core/BrainViewProtocol.h"
#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/records/User.h"
#include "ui/forms/FormField.h"

namespace tavrel {

namespace kit {
class ImageView;
}

// What a panel asks of its controller. Only cancelButtonPressed() is
// required; the rest answer false when the controller does not have them.
class TavrelLoginActionDelegate {
public:
    virtual ~TavrelLoginActionDelegate() = default;
    virtual void cancelButtonPressed(QObject* sender) = 0;
    virtual bool requestCaptchaImage() { return false; }
    virtual bool resetUserPassword(const QString& userName, const QString& email, const QString& hashedText,
                                   const QString& confirmedText) {
        (void)userName, (void)email, (void)hashedText, (void)confirmedText;
        return false;
    }
    virtual bool registerUser(const UserPtr& user) { return (void)user, false; }
    virtual bool loginUser(const UserPtr& user) { return (void)user, false; }
    // The user model's definition of an attribute (null when it has none).
    virtual AttributePtr attributeStructureForID(const QString& attributeID) { return (void)attributeID, nullptr; }
};

// Told the captcha picture the server sent, or that none came.
class CaptchaRecieverProtocol {
public:
    virtual ~CaptchaRecieverProtocol() = default;
    virtual void setCaptcha(const QPixmap& image, const QString& hashText) = 0;
    virtual void captchaFailed() = 0;
};

// A button drawn from a picture stretched to its frame, with a white title
// (grey while disabled). The login screen's buttons act on touch down.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelButton(const QString& title, const QString& imageName, QWidget* parent = nullptr);
    QString imageName() const { return image_; }
    void setCornerRadius(qreal r) { radius_ = r; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString image_;
    qreal radius_ = 0;
};

class TavrelLoginUIImageView : public QWidget, public BrainViewProtocol {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 80;
    static constexpr double kFooterHeight = 60;

    // `element` is the panel's "tavrelView" (its "form_field" children give
    // the field keys); a null element gives no keys. Kinds of panel call
    // setUp() at the end of their constructor, which builds header, footer
    // and content through the hooks.
    TavrelLoginUIImageView(XmlElement element, const QRectF& frame, const QString& imageName, bool header, bool footer,
                           TavrelLoginActionDelegate* delegate, QWidget* parent = nullptr);
    ~TavrelLoginUIImageView() override;

    // Sent before the panel is shown: tells the coordinator the context changed.
    virtual void viewWillAppear();
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void hideKeyboard() {}
    virtual void speakContent() {}
    virtual bool checkFields() { return false; }
    // The button Enter stands for ("Login", "Register", "Reset PWD"); none in the base.
    virtual QAbstractButton* mainButton() const { return nullptr; }
    // Enter: the keyboard goes and the fields are checked (which may enable
    // the main button), then the main button is pressed when it is enabled.
    // True when it was pressed.
    bool pressMainButton();

    // A footer button: button i sits at (10 + 121 i, 10, 111, 37).
    PanelButton* addButton(const QString& title, const QString& imageName, int tag);
    static PanelButton* createButton(const QRectF& frame, const QString& title, const QString& imageName, int tag);
    void setHeaderImage(const QString& imageName);
    void removeHeaderSubViews();
    // The user model's attribute for a field key ("login_view:login_username").
    AttributePtr getAttributeForId(const QString& fieldKey) const;

    QWidget* containerView() const { return containerView_; }
    QWidget* buttonView() const { return buttonView_; }
    QWidget* headerView() const { return headerView_; }
    QString okBtnImage() const { return okBtnImage_; }
    QString cancelBtnImage() const { return cancelBtnImage_; }
    QString backgroundImage() const { return backgroundImage_; }
    TavrelLoginActionDelegate* delegate() const { return delegate_; }
    const QHash<QString, QString>& fieldAttributeMapping() const { return fieldAttributeMapping_; }
    QList<PanelButton*> footerButtons() const { return buttons_; }

    // BrainViewProtocol
    bool hasSuperview() const override { return parentWidget() != nullptr && isVisible(); }
    BrainViewKind brainViewKind() const override { return BrainViewKind::LoginPanel; }

protected:
    void setUp();
    virtual void buildHeaderView(QWidget* header) { (void)header; }
    virtual void buildButtonView(QWidget* footer) { (void)footer; }
    virtual void buildContentView(QWidget* content) { (void)content; }
    // A field of a panel: label, control type and the attribute of `fieldKey`
    // (its validators and id). A key the structure does not map still gives a
    // field, with the key as its id and no validators.
    FormField* makeField(QWidget* content, const QRectF& frame, const QString& label, int controlType,
                         const QString& fieldKey, FormFieldDelegate* delegate);
    FormField* makeFieldForAttribute(QWidget* content, const QRectF& frame, const QString& label, int controlType,
                                     const AttributePtr& attribute, const QString& fallbackID,
                                     FormFieldDelegate* delegate);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Enter or Return anywhere on the panel that no text field took.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* containerView_ = nullptr;
    QWidget* buttonView_ = nullptr;
    QWidget* headerView_ = nullptr;
    QString okBtnImage_;
    QString cancelBtnImage_;
    QString backgroundImage_;
    TavrelLoginActionDelegate* delegate_;
    QHash<QString, QString> fieldAttributeMapping_;
    QList<PanelButton*> buttons_;
    bool header_;
    bool footer_;
};

// The login panel: user name, password (masked), "Remember me", "Login",
// "Sign Up" and "Forgot password".
class TavrelLoginView : public TavrelLoginUIImageView, public FormFieldDelegate {
    Q_OBJECT
public:
    TavrelLoginView(XmlElement element, const QRectF& frame, const QString& imageName, bool header, bool footer,
                    TavrelLoginActionDelegate* delegate, QWidget* parent = nullptr);

    void viewWillAppear() override;
    void viewWillDisappear(bool animated) override;
    void hideKeyboard() override;
    bool checkFields() override;
    QAbstractButton* mainButton() const override;
    void loginButtonPressed();

    bool fieldOnReturn(FormField* field) override;
    bool fieldGotFoucssed(FormField* field) override;
    bool fieldLoseFocussed(FormField* field) override;
    bool fieldDataChanged(FormField* field) override;

    std::optional<QString> getCurrentContentDescription() override { return QStringLiteral("LoginView"); }

    FormField* loginUserField() const { return loginUserField_; }
    FormField* loginPassField() const { return loginPassField_; }
    FormField* loginRMCBField() const { return loginRMCBField_; }
    FormFieldContainer& formFieldContainer() { return formFieldContainer_; }
    PanelButton* loginBtn() const { return loginBtn_; }
    PanelButton* newUserBtn() const { return newUserBtn_; }
    PanelButton* showForgetWinBtn() const { return showForgetWinBtn_; }

protected:
    void buildContentView(QWidget* content) override;
    void buildButtonView(QWidget* footer) override;

private:
    FormField* loginUserField_ = nullptr;
    FormField* loginPassField_ = nullptr;
    FormField* loginRMCBField_ = nullptr;
    FormFieldContainer formFieldContainer_;
    PanelButton* loginBtn_ = nullptr;
    PanelButton* newUserBtn_ = nullptr;
    PanelButton* showForgetWinBtn_ = nullptr;
};

}  // namespace tavrel
