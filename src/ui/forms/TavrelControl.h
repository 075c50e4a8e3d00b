#pragma once
// The form toolkit's input controls. A control is a widget that holds one
// value as text, checks it with the validators of its field's definition and
// reports editing to its delegate (in a form, always the enclosing FormField).
//
//   TavrelControl* c = TavrelComponentFactory::generateTavrelControlByType(0);  // a password control
//   c->setParent(row);  c->setFrame(QRectF(96, 0, 144, 31));
//   c->setValidators(attribute->validators());
//   c->setContentValue(QStringLiteral("secret"));
//   if (!c->validateControl()) show(c->errorMessage());
//
// Values: getContentValue() answers std::nullopt for "nothing" (no choice made,
// the base control) and a text otherwise; setContentValue(std::nullopt) clears
// a control (what "nothing" means is each control's own: a check box reads it
// as ticked, a slider as 50).
//
// Never log a control's value: it may be a password.
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/records/SkillDefinitions.h"
#include "data/records/TavrelValidator.h"

class QLineEdit;

namespace tavrel {

namespace kit {
class Switch;
}

class TavrelControl;

// What a control tells its delegate. Every operation is optional: the default
// body means "the delegate does not have it" and answers false (or nullopt);
// an implementation answers true.
class TavrelControlDelegate {
public:
    virtual ~TavrelControlDelegate() = default;
    // The value after a change (typed text half a second after the keystroke,
    // a switch or check box at once). Never the place to log the value.
    virtual bool dataChanged(const QString& value) { return (void)value, false; }
    // A choice control, switch or check box finished an edit.
    virtual bool controlDidEndEditing(TavrelControl* control) { return (void)control, false; }
    // A text control's field took or lost the keyboard.
    virtual bool textFieldDidBeginEditing(TavrelControl* control) { return (void)control, false; }
    virtual bool textFieldDidEndEditing(TavrelControl* control) { return (void)control, false; }
    // The return key; nullopt when the delegate does not have the operation.
    virtual std::optional<bool> textFieldShouldReturn(TavrelControl* control) { return (void)control, std::nullopt; }
    // The accessible name a control takes from its delegate (a field's label text).
    virtual QString accessibilityLabelForControl() const { return {}; }
    // The choices a list control shows (a field's choice list); nullopt when
    // the delegate has none to give.
    virtual std::optional<QList<DataSourceItemPtr>> getDataSource() { return std::nullopt; }
};

// The base control: holds nothing and accepts nothing. The factory's controls
// override the value, validation and responder operations.
class TavrelControl : public QWidget {
    Q_OBJECT
public:
    // Zero frame, no delegate (what the component factory uses).
    explicit TavrelControl(QWidget* parent = nullptr);
    TavrelControl(const QRectF& frame, TavrelControlDelegate* delegate, QWidget* parent = nullptr);
    ~TavrelControl() override;

    // The exact class, by which the component factory detects the type number.
    virtual QString className() const { return QStringLiteral("TavrelControl"); }

    virtual std::optional<QString> getContentValue() const { return std::nullopt; }
    virtual void setContentValue(const std::optional<QString>& value) { (void)value; }
    // True when the value is acceptable; otherwise errorMessage() says why.
    virtual bool validateControl() { return false; }
    // 0 none, 1 line, 2 bezel, 3 rounded rectangle; other values are ignored.
    virtual void setBorderStyle(int style) { (void)style; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    // Places the control (points, rounded here) and lays out its parts.
    void setFrame(const QRectF& frame);

    TavrelControlDelegate* delegate() const { return delegate_; }
    virtual void setDelegate(TavrelControlDelegate* delegate) { delegate_ = delegate; }
    const TavrelValidatorList& validators() const { return validators_; }
    void setValidators(const TavrelValidatorList& validators) { validators_ = validators; }
    const QString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& message) { errorMessage_ = message; }

protected:
    // Places the control's parts for its current size (after setFrame() and
    // on every resize).
    virtual void layoutSubviews() {}
    void resizeEvent(QResizeEvent* event) override;
    // Runs the validators over `text` with the optional-and-empty rule first:
    // without a required validator an empty or missing text is valid.
    bool validateText(const std::optional<QString>& text);

private:
    TavrelControlDelegate* delegate_ = nullptr;
    TavrelValidatorList validators_;
    QString errorMessage_;
};

// A one-line text field filling the control. Each typed change reaches the
// delegate as dataChanged() half a second after its keystroke (one call per
// keystroke, each with the text after it).
class TavrelTextFieldControl : public TavrelControl {
    Q_OBJECT
public:
    static constexpr int kDataChangedDelayMs = 500;

    explicit TavrelTextFieldControl(QWidget* parent = nullptr);
    TavrelTextFieldControl(const QRectF& frame, TavrelControlDelegate* delegate, QWidget* parent = nullptr);

    QString className() const override { return QStringLiteral("TavrelTextFieldControl"); }
    std::optional<QString> getContentValue() const override;
    void setContentValue(const std::optional<QString>& value) override;
    bool validateControl() override;
    void setBorderStyle(int style) override;
    int borderStyle() const { return borderStyle_; }

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    void setDelegate(TavrelControlDelegate* delegate) override;
    QLineEdit* controlTextField() const { return controlTextField_; }

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return and Enter end at the field (its delegate has been told through
    // textFieldShouldReturn()); they do not go on to the form around it.
    void keyPressEvent(QKeyEvent* event) override;
    // Where the text field sits inside the control (the full size by default).
    virtual QRect textFieldRect() const { return rect(); }
    void applyBorderStyle();

private:
    void typed(const QString& text);

    QLineEdit* controlTextField_;
    int borderStyle_ = 3;
    bool editing_ = false;
};

class TavrelEmailControl : public TavrelTextFieldControl {
    Q_OBJECT
public:
    explicit TavrelEmailControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelEmailControl"); }
};

// Masked entry: the typed characters are never shown.
class TavrelPasswordControl : public TavrelTextFieldControl {
    Q_OBJECT
public:
    explicit TavrelPasswordControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelPasswordControl"); }
};

class TavrelUserNameControl : public TavrelTextFieldControl {
    Q_OBJECT
public:
    explicit TavrelUserNameControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelUserNameControl"); }
};

class TavrelNumberControl : public TavrelTextFieldControl {
    Q_OBJECT
public:
    explicit TavrelNumberControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelNumberControl"); }
};

// An on/off switch (94 x 27) at the control's right edge. Its value is "true"
// or "false"; it is on for a text that reads as yes (first non-blank
// character Y, y, T, t or a digit 1 to 9), off otherwise and for nothing.
class TavrelSwitchControl : public TavrelControl {
    Q_OBJECT
public:
    static constexpr int kSwitchWidth = 94;
    static constexpr int kSwitchHeight = 27;

    explicit TavrelSwitchControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelSwitchControl"); }
    std::optional<QString> getContentValue() const override;
    void setContentValue(const std::optional<QString>& value) override;
    bool validateControl() override { return true; }
    kit::Switch* controlSwitch() const { return controlSwitch_; }

protected:
    void layoutSubviews() override;

private:
    kit::Switch* controlSwitch_;
};

// Reads a text as a boolean the way form values are read: YES when its first
// non-blank character is Y, y, T, t or a digit 1 to 9.
bool formBoolValue(const std::optional<QString>& text);

}  // namespace tavrel
