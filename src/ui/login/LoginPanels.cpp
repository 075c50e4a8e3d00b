/*
 * Draws the login screen's picture buttons, lays out a panel as header, footer and content, and
 * runs the login form itself. A concrete panel's constructor calls setUp(), which sizes the three
 * areas and fills them through virtual hooks; fields made there get their id and validators by way
 * of fieldAttributeMapping_ and the delegate. After that, viewWillAppear() resets the form, field
 * events lead to checkFields(), and checkFields() decides whether the Login button is enabled.
 * Enter and a press on the button meet in the button's pressed signal, whose handler packs the
 * values into a User and passes it to the delegate.
 */
#include "ui/login/LoginPanels.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "brain/core/TavrelBrain.h"
#include "core/Log.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
// The platform's standard button font size, in points.
constexpr double kButtonFontSize = 18;
// Phone points to the kit's font points (a point is a pixel at 96 dpi).
constexpr double kPointsToFont = 0.75;
}  // namespace

// ---- PanelButton

PanelButton::PanelButton(const QString& title, const QString& imageName, QWidget* parent)
    : QAbstractButton(parent), image_(imageName) {
    setText(title);
    setAccessibleName(title);
    setFont(kit::font(11, true));
    setCursor(Qt::PointingHandCursor);
    // Pressing the button leaves the keyboard focus where it is, so a field gives it up only when
    // a handler calls hideKeyboard().
    setFocusPolicy(Qt::NoFocus);
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clip is set before anything is painted, so the picture and both tints below are cut to
    // the same rounded corners.
    if (radius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
    }
    // The picture stretched to the frame (its rounded ends are its caps).
    const QPixmap pm = kit::Artwork::pixmap(image_, size());
    if (!pm.isNull()) p.drawPixmap(rect(), pm);
    // Both tints go over the picture but under the title, which keeps its full colour. Without a
    // picture they are still painted, straight onto the background.
    if (isDown()) p.fillRect(rect(), QColor(0, 0, 0, 70));
    if (!isEnabled()) p.fillRect(rect(), QColor(30, 30, 40, 90));
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(170, 170, 170));
    p.setFont(font());
    // The 4 pixels taken off each side match the width() - 8 given to elidedText(), so a title
    // that is too long ends in an ellipsis inside the margins.
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
}

// ---- TavrelLoginUIImageView

TavrelLoginUIImageView::TavrelLoginUIImageView(XmlElement element, const QRectF& frame, const QString& imageName,
                                               bool header, bool footer, TavrelLoginActionDelegate* delegate,
                                               QWidget* parent)
    : QWidget(parent), okBtnImage_(QStringLiteral("ok_button.png")), cancelBtnImage_(QStringLiteral("cancel_button.png")),
      delegate_(delegate), header_(header), footer_(footer) {
    kit::setFrame(this, frame);
    const QString viewID = element ? element.attribute("id") : QString();
    if (element) {
        // Keys join the panel's id and the field's id: a field "login_username" in a panel
        // "login_view" is stored as "login_view:login_username", the very string the login panel
        // looks up. A repeated field id keeps the last refID.
        for (const XmlElement& f : element.children("form_field"))
            fieldAttributeMapping_.insert(viewID + QLatin1Char(':') + f.attribute("id"), f.attribute("refID"));
    }
    if (!imageName.isEmpty()) backgroundImage_ = imageName;
}

TavrelLoginUIImageView::~TavrelLoginUIImageView() = default;

// Works from the size the constructor gave the panel. With both bars, a panel 400 high gets its
// header at 0 to 80, content from 80 with a height of 260, and its footer from 340. A bar that is
// left out adds its height to the content.
void TavrelLoginUIImageView::setUp() {
    const double w = width(), h = height();
    double headerHeight = 0, footerHeight = 0;
    if (header_) {
        headerView_ = new QWidget(this);
        headerView_->setObjectName(QStringLiteral("headerView"));
        kit::setFrame(headerView_, QRectF(0, 0, w, kHeaderHeight));
        buildHeaderView(headerView_);
        headerHeight = kHeaderHeight;
    }
    if (footer_) {
        // buttonView_ has to be set before the hook runs, because addButton() reads it to choose
        // the parent.
        buttonView_ = new QWidget(this);
        buttonView_->setObjectName(QStringLiteral("buttonView"));
        kit::setFrame(buttonView_, QRectF(0, h - kFooterHeight, w, kFooterHeight));
        buildButtonView(buttonView_);
        footerHeight = kFooterHeight;
    }
    containerView_ = new QWidget(this);
    containerView_->setObjectName(QStringLiteral("contentView"));
    kit::setFrame(containerView_, QRectF(0, headerHeight, w, h - headerHeight - footerHeight));
    buildContentView(containerView_);
}

void TavrelLoginUIImageView::viewWillAppear() { TavrelBrain::contextChanged(); }

// The button comes back without a parent, so the caller must give it one, which then owns it.
PanelButton* TavrelLoginUIImageView::createButton(const QRectF& frame, const QString& title, const QString& imageName,
                                                  int tag) {
    auto* b = new PanelButton(title, imageName);
    kit::setFrame(b, frame);
    kit::setTag(b, tag);
    return b;
}

PanelButton* TavrelLoginUIImageView::addButton(const QString& title, const QString& imageName, int tag) {
    auto* b = createButton(QRectF(), title, imageName, tag);
    b->setParent(buttonView_ ? buttonView_ : this);
    buttons_.append(b);
    // Every footer button is placed again from its index: the first three start at x = 10, 131 and
    // 252, leaving 10 pixels between them. The empty frame passed above is therefore only
    // temporary.
    for (int i = 0; i < buttons_.size(); ++i) kit::setFrame(buttons_[i], QRectF(10 + 121 * i, 10, 111, 37));
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    b->show();
    return b;
}

void TavrelLoginUIImageView::removeHeaderSubViews() {
    if (!headerView_) return;
    // Only direct children are listed, since deleting one also deletes its descendants; a
    // recursive list would go on to pointers already freed.
    for (QWidget* child : headerView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

void TavrelLoginUIImageView::setHeaderImage(const QString& imageName) {
    if (!headerView_) return;
    removeHeaderSubViews();
    // The old picture is gone by now, so a name without a valid size leaves the header empty.
    // Otherwise the picture is centred unscaled: 200 x 40 in a header 320 x 80 sits at (60, 20),
    // and a picture larger than the header gets negative offsets and is cropped evenly.
    const QSize natural = kit::Artwork::naturalSize(imageName);
    if (!natural.isValid()) return;
    auto* image = new kit::ImageView(imageName, headerView_);
    image->setObjectName(QStringLiteral("headerImage"));
    image->setAccessibleName(imageName);
    kit::setFrame(image, QRectF((headerView_->width() - natural.width()) / 2.0,
                                (headerView_->height() - natural.height()) / 2.0, natural.width(), natural.height()));
    image->show();
}

AttributePtr TavrelLoginUIImageView::getAttributeForId(const QString& fieldKey) const {
    // Null can mean no delegate, an unmapped key, or an attribute the delegate does not define;
    // callers treat all three alike.
    if (!delegate_ || !fieldAttributeMapping_.contains(fieldKey)) return nullptr;
    return delegate_->attributeStructureForID(fieldAttributeMapping_.value(fieldKey));
}

FormField* TavrelLoginUIImageView::makeFieldForAttribute(QWidget* content, const QRectF& frame, const QString& label,
                                                         int controlType, const AttributePtr& attribute,
                                                         const QString& fallbackID, FormFieldDelegate* delegate) {
    auto* field = new FormField(frame, label, controlType, 3, delegate, content);
    if (attribute) {
        if (field->tavrelControl()) field->tavrelControl()->setValidators(attribute->validators());
        field->setFieldID(attribute->attributeID());
    } else {
        // Without a definition the field still has a key in its form.
        field->setFieldID(fallbackID);
    }
    return field;
}

FormField* TavrelLoginUIImageView::makeField(QWidget* content, const QRectF& frame, const QString& label,
                                             int controlType, const QString& fieldKey, FormFieldDelegate* delegate) {
    const AttributePtr attribute = getAttributeForId(fieldKey);
    // Only a field the server's structure should define is worth a word when
    // it does not (the captcha's answer has no definition, on purpose).
    if (!attribute)
        logWarning("TavrelLoginUIImageView", QStringLiteral("no attribute for the field %1").arg(fieldKey));
    return makeFieldForAttribute(content, frame, label, controlType, attribute, fieldKey, delegate);
}

void TavrelLoginUIImageView::paintEvent(QPaintEvent*) {
    if (backgroundImage_.isEmpty()) return;
    QPainter p(this);
    p.drawPixmap(rect(), kit::Artwork::pixmap(backgroundImage_, size()));
}

// Presses on bare parts of the header, content and footer arrive here too, because plain child
// widgets pass them up to their parent.
void TavrelLoginUIImageView::mousePressEvent(QMouseEvent* event) {
    hideKeyboard();
    // The panel keeps the keyboard's Enter once a touch took it from the fields.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TavrelLoginUIImageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pressMainButton();
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent widget may
    // handle them.
    QWidget::keyPressEvent(event);
}

bool TavrelLoginUIImageView::pressMainButton() {
    hideKeyboard();
    // The check a change or the keyboard going would make, made now: Enter
    // may come before the half-second report of the last keystroke.
    checkFields();
    QAbstractButton* button = mainButton();
    // isVisibleTo(this) refuses a button that was hidden explicitly, but does not require the
    // panel itself to be on screen.
    if (!button || !button->isEnabled() || !button->isVisibleTo(this)) return false;
    // As a touch would: the buttons of these panels act on touch down.
    // click() emits pressed every time; animateClick() skips it while an
    // earlier animated click's release is still pending, and Enter went nowhere.
    button->click();
    return true;
}

// ---- TavrelLoginView

TavrelLoginView::TavrelLoginView(XmlElement element, const QRectF& frame, const QString& imageName, bool header,
                                 bool footer, TavrelLoginActionDelegate* delegate, QWidget* parent)
    : TavrelLoginUIImageView(element, frame, imageName, header, footer, delegate, parent) {
    setObjectName(QStringLiteral("loginView"));
    setAccessibleName(QStringLiteral("Sign in"));
    // Called here and not in the base constructor, where the virtual hooks would still resolve to
    // the base's empty versions.
    setUp();
}

void TavrelLoginView::buildContentView(QWidget* content) {
    const double w = content->width(), h = content->height();
    // Centres the 240-wide fields: in a content area of 320 x 260 they start at x = 40, with y =
    // 0, 65 and 130, and the "Forgot password" button sits at (199, 242).
    const double x = (w - 240) / 2;
    showForgetWinBtn_ = createButton(QRectF(w - 111 - 10, h - kButtonFontSize, 111, kButtonFontSize),
                                     QStringLiteral("Forgot password"), okBtnImage(), -1);
    showForgetWinBtn_->setParent(content);
    // Gives (18 - 6.5) * 0.75 = 8.625 font points, small enough for a button only 18 pixels high.
    showForgetWinBtn_->setFont(kit::font((kButtonFontSize - 6.5) * kPointsToFont));
    showForgetWinBtn_->setCornerRadius(10);
    showForgetWinBtn_->setObjectName(QStringLiteral("showForgetWinBtn"));
    loginUserField_ = makeField(content, QRectF(x, 0, 240, 31), QStringLiteral("Username"), 3,
                                QStringLiteral("login_view:login_username"), this);
    loginPassField_ = makeField(content, QRectF(x, h / 4, 240, 31), QStringLiteral("Password"), 0,
                                QStringLiteral("login_view:login_password"), this);
    loginRMCBField_ = makeField(content, QRectF(x, h / 2, 240, 31), QStringLiteral("Remember me"), 10,
                                QStringLiteral("login_view:login_rememberme"), this);
    loginUserField_->tavrelControl()->setAccessibleName(QStringLiteral("UserName"));
    loginPassField_->tavrelControl()->setAccessibleName(QStringLiteral("Password"));
    loginRMCBField_->tavrelControl()->setAccessibleName(QStringLiteral("SilentLogin"));
    // The container is what checkFields() asks for validity, so a field left out of it would have
    // no say in enabling Login.
    for (FormField* f : {loginUserField_, loginPassField_, loginRMCBField_}) formFieldContainer_.addFormFieldToContainer(f);
}

void TavrelLoginView::buildButtonView(QWidget*) {
    loginBtn_ = addButton(QStringLiteral("Login"), cancelBtnImage(), -1);
    loginBtn_->setAccessibleName(QStringLiteral("Login"));
    newUserBtn_ = addButton(QStringLiteral("Sign Up"), okBtnImage(), -1);
    newUserBtn_->setAccessibleName(QStringLiteral("SignUp"));
    // Connected to pressed, not clicked, so login starts on touch down. Login is the only button
    // this class handles itself.
    connect(loginBtn_, &QAbstractButton::pressed, this, [this] { loginButtonPressed(); });
}

// Relies on the footer, since loginBtn_ is created in buildButtonView().
void TavrelLoginView::viewWillAppear() {
    TavrelLoginUIImageView::viewWillAppear();
    loginPassField_->setValue(std::nullopt);
    loginUserField_->setValue(std::nullopt);
    loginRMCBField_->setValue(std::nullopt);  // a cleared box reads as ticked
    // Set after the values are cleared, so the empty fields of a fresh form do not start out
    // marked invalid.
    loginUserField_->setValid(true);
    loginPassField_->setValid(true);
    loginUserField_->becomeFirstResponder();
    // Comes after the resets and the focus change, so a check they set off cannot leave Login
    // enabled on an empty form.
    loginBtn_->setEnabled(false);
    TavrelBrain::layoutDidFinished(this);
}

void TavrelLoginView::viewWillDisappear(bool animated) {
    // Without animation the typed values stay in the fields until viewWillAppear() clears them.
    if (!animated) return;
    loginPassField_->setValue(std::nullopt);
    loginUserField_->setValue(std::nullopt);
}

// Return moves from the user name to the password, and from there submits. Submitting goes through
// pressMainButton(), which checks the form again and does nothing if Login stays disabled.
bool TavrelLoginView::fieldOnReturn(FormField* field) {
    if (field == loginUserField_) {
        loginPassField_->becomeFirstResponder();
    } else if (field == loginPassField_) {
        loginPassField_->resignFirstResponder();
        pressMainButton();
    }
    return true;
}

QAbstractButton* TavrelLoginView::mainButton() const { return loginBtn_; }

bool TavrelLoginView::fieldGotFoucssed(FormField* field) {
    // Login stays off while a text field has just been entered; the next change or loss of focus
    // runs checkFields(), which turns it back on if the form is valid.
    if (field == loginUserField_ || field == loginPassField_) loginBtn_->setEnabled(false);
    return true;
}

bool TavrelLoginView::fieldLoseFocussed(FormField*) { return checkFields(); }
bool TavrelLoginView::fieldDataChanged(FormField*) { return checkFields(); }

// Judges the whole form, not just the field that reported. The result is true even for an invalid
// form; validity shows only in the button's enabled state.
bool TavrelLoginView::checkFields() {
    loginBtn_->setEnabled(formFieldContainer_.isValid());
    return true;
}

void TavrelLoginView::hideKeyboard() {
    if (loginUserField_->isFirstResponder())
        loginUserField_->resignFirstResponder();
    else if (loginPassField_->isFirstResponder())
        loginPassField_->resignFirstResponder();
}

// Fields without a value are sent as empty strings, and the check box as "false". The delegate's
// answer is not used, and without a delegate the press has no further effect.
void TavrelLoginView::loginButtonPressed() {
    hideKeyboard();
    auto user = std::make_shared<User>();
    user->setUserName(loginUserField_->value().value_or(QString()));
    user->setPassword(loginPassField_->value().value_or(QString()));
    user->setSilentLogin(loginRMCBField_->value().value_or(QStringLiteral("false")));
    if (TavrelLoginActionDelegate* d = delegate()) d->loginUser(user);
}

}  // namespace tavrel
