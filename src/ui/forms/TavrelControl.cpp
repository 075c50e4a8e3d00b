/*
 * Implements the value, checking, focus and reporting behaviour of the base control, the one-line
 * text controls and the switch. User edits travel from the inner Qt widget to the delegate, at
 * once for the switch and through a timer for typed text, while setContentValue() changes the
 * widget without a report. validateControl() in the text controls hands the current text to
 * validateText(), which leaves the reason for a refusal in errorMessage(). Placement runs through
 * setFrame() and resize events into layoutSubviews(), so that method may run several times for one
 * size and must give the same result each time.
 */
#include "ui/forms/TavrelControl.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

// Only the first non-blank character decides: " yes" and "10" are true, while "01", "-1" and "on"
// are false.
bool formBoolValue(const std::optional<QString>& text) {
    if (!text) return false;
    const QString t = text->trimmed();
    if (t.isEmpty()) return false;
    const QChar c = t.at(0);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// ---- TavrelControl

TavrelControl::TavrelControl(QWidget* parent) : QWidget(parent) { resize(0, 0); }

TavrelControl::TavrelControl(const QRectF& frame, TavrelControlDelegate* delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate) {
    // Inside this constructor the virtual layoutSubviews() resolves to the base's empty version,
    // so the parts of a derived class are not touched before they exist.
    setFrame(frame);
}

TavrelControl::~TavrelControl() = default;

void TavrelControl::setFrame(const QRectF& frame) {
    kit::setFrame(this, frame);
    // Qt holds back resize events for a widget that is not shown yet, so the parts are laid out
    // here rather than left to resizeEvent().
    layoutSubviews();
}

void TavrelControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

// Stops at the first validator that refuses, so the order of the list decides which message is
// shown. A success leaves errorMessage_ as it was, so the message has meaning only right after a
// false result. With a required validator present, missing text is checked as an empty string.
bool TavrelControl::validateText(const std::optional<QString>& text) {
    if (!TavrelValidatorFactory::hasRequiredValidator(validators_) && (!text || text->isEmpty())) return true;
    const QString value = text.value_or(QString());
    for (const TavrelValidatorPtr& validator : validators_) {
        if (validator && !validator->validate(value)) {
            errorMessage_ = validator->errorMessage();
            return false;
        }
    }
    return true;
}

// ---- TavrelTextFieldControl

TavrelTextFieldControl::TavrelTextFieldControl(QWidget* parent)
    : TavrelControl(parent), controlTextField_(new kit::ElidingLineEdit(this)) {
    controlTextField_->setObjectName(QStringLiteral("controlTextField"));
    controlTextField_->setFont(kit::font(12));
    controlTextField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No automatic capitalisation or correction: names and passwords are typed as meant.
    controlTextField_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Focus events go to the line edit and not to this widget, so eventFilter() has to watch it to
    // see an edit begin and end.
    controlTextField_->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText(), which keeps setContentValue()
    // from reporting a change.
    connect(controlTextField_, &QLineEdit::textEdited, this, &TavrelTextFieldControl::typed);
    connect(controlTextField_, &QLineEdit::returnPressed, this, [this] {
        if (TavrelControlDelegate* d = delegate()) d->textFieldShouldReturn(this);
    });
    // Giving focus to the control itself passes it on to the line edit.
    setFocusProxy(controlTextField_);
    applyBorderStyle();
    controlTextField_->setGeometry(textFieldRect());
}

// Delegates to the plain constructor first, so the line edit exists before setDelegate() names it
// and setFrame() sizes it.
TavrelTextFieldControl::TavrelTextFieldControl(const QRectF& frame, TavrelControlDelegate* delegate, QWidget* parent)
    : TavrelTextFieldControl(parent) {
    setDelegate(delegate);
    setFrame(frame);
}

std::optional<QString> TavrelTextFieldControl::getContentValue() const { return controlTextField_->text(); }

void TavrelTextFieldControl::setContentValue(const std::optional<QString>& value) {
    controlTextField_->setText(value.value_or(QString()));
}

bool TavrelTextFieldControl::validateControl() { return validateText(getContentValue()); }

void TavrelTextFieldControl::setBorderStyle(int style) {
    // The style indexes the four-entry table in applyBorderStyle(), so a number outside 0 to 3
    // must never be stored.
    if (style < 0 || style > 3) return;
    borderStyle_ = style;
    applyBorderStyle();
}

void TavrelTextFieldControl::applyBorderStyle() {
    // The position in the table is the style number. The last three literals have no commas
    // between them and join into the single entry for style 3; a comma there would split off its
    // focus and disabled rules.
    static const char* const styles[] = {
        "QLineEdit { border: none; background: transparent; color: white; padding: 0 4px; }",
        "QLineEdit { border: 1px solid #202020; border-radius: 0; background: white; color: #1a1a1a; padding: 0 4px; }",
        "QLineEdit { border: 2px inset #8a8a8a; border-radius: 0; background: white; color: #1a1a1a; padding: 0 4px; }",
        "QLineEdit { border: 1px solid #9aa3b5; border-radius: 6px; background: white; color: #1a1a1a; padding: 0 6px; }"
        "QLineEdit:focus { border: 2px solid #2f74d8; }"
        "QLineEdit:disabled { background: #f2f4f8; color: #1a1a1a; }",
    };
    controlTextField_->setStyleSheet(QString::fromLatin1(styles[borderStyle_]));
}

void TavrelTextFieldControl::setDelegate(TavrelControlDelegate* delegate) {
    TavrelControl::setDelegate(delegate);
    if (delegate) {
        // The name is read once, when the delegate is set. An empty name or a null delegate leaves
        // the earlier accessible name in place.
        const QString name = delegate->accessibilityLabelForControl();
        if (!name.isEmpty()) controlTextField_->setAccessibleName(name);
    }
}

bool TavrelTextFieldControl::becomeFirstResponder() {
    if (!controlTextField_->isEnabled()) return false;
    controlTextField_->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TavrelTextFieldControl::resignFirstResponder() {
    if (isFirstResponder()) controlTextField_->clearFocus();
    return true;
}

bool TavrelTextFieldControl::isFirstResponder() const {
    // The window's focus widget, whether or not the window is active (an
    // offscreen or background window still knows which field has the keyboard).
    return controlTextField_->window()->focusWidget() == controlTextField_ &&
           (controlTextField_->hasFocus() || !controlTextField_->window()->isActiveWindow());
}

void TavrelTextFieldControl::layoutSubviews() { controlTextField_->setGeometry(textFieldRect()); }

// Turns raw focus events into one begin and one end per edit, with editing_ remembering whether an
// edit is open. Switching to another window and back gives FocusOut and FocusIn with the window
// reason: the first leaves editing_ true, so the second reports nothing.
bool TavrelTextFieldControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controlTextField_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        TavrelControlDelegate* d = delegate();
        if (event->type() == QEvent::FocusIn) {
            // Coming back to the window with the keyboard here is the same edit.
            if (!editing_) {
                // The flag changes before the delegate is called, so a callback that moves the
                // focus already meets the new state.
                editing_ = true;
                if (d) d->textFieldDidBeginEditing(this);
            }
        } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && editing_) {
            // Only the keyboard moving away ends the edit, not the window losing activation.
            editing_ = false;
            if (d) d->textFieldDidEndEditing(this);
        }
    }
    return TavrelControl::eventFilter(watched, event);
}

void TavrelTextFieldControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QLineEdit lets the return key travel on to its parent after returnPressed. Accepting it
        // here stops it before it can, for example, press a dialog's default button.
        event->accept();
        return;
    }
    TavrelControl::keyPressEvent(event);
}

void TavrelTextFieldControl::typed(const QString& text) {
    // One delayed report per keystroke, each with the text after it.
    QTimer::singleShot(kDataChangedDelayMs, this, [this, text] {
        if (TavrelControlDelegate* d = delegate()) d->dataChanged(text);
    });
}

TavrelEmailControl::TavrelEmailControl(QWidget* parent) : TavrelTextFieldControl(parent) {
    // Combined with the existing hints, because setInputMethodHints() replaces the whole set and
    // would lose the base's no-capitals and no-prediction flags.
    controlTextField()->setInputMethodHints(controlTextField()->inputMethodHints() | Qt::ImhEmailCharactersOnly);
}

TavrelPasswordControl::TavrelPasswordControl(QWidget* parent) : TavrelTextFieldControl(parent) {
    // Masks the display only; getContentValue() still returns the typed text.
    controlTextField()->setEchoMode(QLineEdit::Password);
    controlTextField()->setInputMethodHints(controlTextField()->inputMethodHints() | Qt::ImhSensitiveData |
                                            Qt::ImhHiddenText);
}

TavrelUserNameControl::TavrelUserNameControl(QWidget* parent) : TavrelTextFieldControl(parent) {}

TavrelNumberControl::TavrelNumberControl(QWidget* parent) : TavrelTextFieldControl(parent) {
    // A hint steers on-screen keyboards but does not filter input, so letters can still arrive and
    // the validators have to refuse them.
    controlTextField()->setInputMethodHints(controlTextField()->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
}

// ---- TavrelSwitchControl

TavrelSwitchControl::TavrelSwitchControl(QWidget* parent) : TavrelControl(parent), controlSwitch_(new kit::Switch(this)) {
    controlSwitch_->setObjectName(QStringLiteral("controlSwitch"));
    controlSwitch_->setAccessibleName(QStringLiteral("On or off"));
    controlSwitch_->resize(kSwitchWidth, kSwitchHeight);
    // Only the user's flip is an edit; setContentValue() reports nothing.
    connect(controlSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        // The new value is reported before the end of the edit. The delegate is fetched again for
        // the second call, since the first may have changed it.
        if (TavrelControlDelegate* d = delegate()) d->dataChanged(on ? QStringLiteral("true") : QStringLiteral("false"));
        if (TavrelControlDelegate* d = delegate()) d->controlDidEndEditing(this);
    });
}

std::optional<QString> TavrelSwitchControl::getContentValue() const {
    // The original wording is not kept: after setContentValue("Yes") this returns "true".
    return controlSwitch_->isOn() ? QStringLiteral("true") : QStringLiteral("false");
}

void TavrelSwitchControl::setContentValue(const std::optional<QString>& value) { controlSwitch_->setOn(formBoolValue(value)); }

void TavrelSwitchControl::layoutSubviews() {
    // In a 144 x 31 control the switch sits at x = 50, y = 2. In a control narrower than 94 x goes
    // negative and the left part is cut off.
    controlSwitch_->setGeometry(width() - kSwitchWidth, (height() - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight);
}

}  // namespace tavrel
