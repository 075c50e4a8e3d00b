#pragma once
// One labelled row of a form (FormField) and the form's fields in order and
// by id (FormFieldContainer).
//
//   auto* user = new FormField(QRectF(6, 0, 240, 31), "Username", 3, 3, formView, content);
//   user->setFieldID(attribute->attributeID());
//   user->tavrelControl()->setValidators(attribute->validators());
//   FormFieldContainer form;  form.addFormFieldToContainer(user);  ...
//   loginBtn->setEnabled(form.isValid());
//   FormField* next = form.getNextFormField(user);   // for the return key
//
// Layout for a field W x H: the label from x = 0 to 0.4 W - 10 (system font
// 16, shrinking to fit, white on clear), the control from 0.4 W, 0.6 W wide,
// both at full height. The field is every control's delegate and passes
// editing on to its own delegate (the form view).
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "data/records/SkillDefinitions.h"
#include "data/records/TavrelValidator.h"
#include "ui/forms/TavrelControl.h"


namespace tavrel {

namespace kit {
class Label;
}

class FormField;

// What a field asks of and tells its form view. Every operation is optional:
// the default body means "not implemented" (false or nullopt).
class FormFieldDelegate {
public:
    virtual ~FormFieldDelegate() = default;
    // The ordered choices of a choice list, by its id.
    virtual std::optional<QList<DataSourceItemPtr>> getDataSourceByID(const QString& dataSourceID) {
        return (void)dataSourceID, std::nullopt;
    }
    virtual bool fieldOnReturn(FormField* field) { return (void)field, false; }
    virtual bool fieldLoseFocussed(FormField* field) { return (void)field, false; }
    virtual bool fieldGotFoucssed(FormField* field) { return (void)field, false; }
    virtual bool fieldDataChanged(FormField* field) { return (void)field, false; }
};

class FormField : public QWidget, public TavrelControlDelegate {
    Q_OBJECT
public:
    // A field with a new control of `componentType` (a component factory
    // number; an unknown number gives no control). `borderStyle` has no
    // effect: the text controls keep their rounded border.
    FormField(const QRectF& frame, const QString& labelText, int componentType, int borderStyle,
              FormFieldDelegate* delegate, QWidget* parent = nullptr);
    // A label-only field (empty label) without a control.
    FormField(const QRectF& frame, FormFieldDelegate* delegate, QWidget* parent = nullptr);
    ~FormField() override;

    // Keeps the control (and its value) when it already is of that number;
    // otherwise replaces it with a new one (the value is lost).
    void configureControlWithType(int componentType);

    void setFrame(const QRectF& frame);
    const QString& fieldID() const { return fieldID_; }
    void setFieldID(const QString& id) { fieldID_ = id; }
    const QString& dataSourceID() const { return dataSourceID_; }
    void setDataSourceID(const QString& id) { dataSourceID_ = id; }
    FormFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(FormFieldDelegate* delegate) { delegate_ = delegate; }
    kit::Label* label() const { return label_; }
    QString labelText() const;
    void setLabelText(const QString& text);
    TavrelControl* tavrelControl() const { return tavrelControl_; }
    QColor normalColor() const { return normalColor_; }
    void setNormalColor(const QColor& color);
    // The label's colour now (normal, or red while invalid).
    QColor labelColor() const;

    // Validates the control and paints the label: normal when valid, red when not.
    bool validate();
    void setValid(bool valid, FormField* matchedFormField = nullptr);
    // Clears the value (nothing), then validates.
    void resetValidity();
    // The delegate's choice list for dataSourceID(), or nullopt.
    std::optional<QList<DataSourceItemPtr>> getDataSource() override;

    // The note under the field that says why its value is refused (the
    // failing check's own message); shown while a typed value is refused,
    // null until first needed.
    QLabel* errorNote() const { return errorNote_; }

    // The control's value (convenience; never log it).
    std::optional<QString> value() const;
    void setValue(const std::optional<QString>& value);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // "Field control %@, class %@ , id=%@" (the control's class, never its value).
    QString description() const;

    // TavrelControlDelegate: the field is every control's delegate.
    bool dataChanged(const QString& value) override;
    bool controlDidEndEditing(TavrelControl* control) override;
    bool textFieldDidBeginEditing(TavrelControl* control) override;
    bool textFieldDidEndEditing(TavrelControl* control) override;
    std::optional<bool> textFieldShouldReturn(TavrelControl* control) override;
    QString accessibilityLabelForControl() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    void updateErrorNote();

    QString fieldID_;
    QString dataSourceID_;
    FormFieldDelegate* delegate_ = nullptr;
    kit::Label* label_;
    TavrelControl* tavrelControl_ = nullptr;
    QColor normalColor_{Qt::white};
    bool valid_ = true;
    QPointer<QLabel> errorNote_;  // on an ancestor, so it may reach over the next row
};

// A form's fields in the order added and by id. It answers compare validators
// with other fields' values (it becomes every added validator's delegate and
// clears that when it goes). It does not own the fields.
class FormFieldContainer : public TavrelValidatorDelegate {
public:
    static constexpr int kNotFound = 2147483647;

    FormFieldContainer() = default;
    ~FormFieldContainer() override;
    FormFieldContainer(const FormFieldContainer&) = delete;
    FormFieldContainer& operator=(const FormFieldContainer&) = delete;

    // The field must have an id (a field without one is not added).
    void addFormFieldToContainer(FormField* field);
    FormField* getFormFieldForID(const QString& fieldID) const;
    FormField* getFormFieldForFieldID(const QString& fieldID) const { return getFormFieldForID(fieldID); }
    int indexOfFormFieldForId(const QString& fieldID) const;
    // The value of that field's control, or nothing.
    std::optional<QString> getValueByRefControl(const QString& fieldID) override;
    // Runs the controls' validation in order and stops at the first failure.
    // Labels are not recoloured.
    bool isValid() const;
    // The first later field that can take the keyboard; when none can, the
    // last field looked at; nothing after the last field (or for a stranger).
    FormField* getNextFormField(FormField* field) const;
    void resetFormFields();
    void releaseFormFields();

    const QStringList& formFieldArray() const { return formFieldArray_; }
    FormField* currentFocusedField() const { return currentFocusedField_; }
    void setCurrentFocusedField(FormField* field) { currentFocusedField_ = field; }

private:
    void detachValidators();

    QStringList formFieldArray_;
    QHash<QString, QPointer<FormField>> hashedIndex_;
    QPointer<FormField> currentFocusedField_;
    TavrelValidatorList adopted_;  // the validators whose delegate this is
};

// Creates form controls by type number and tells the number of a control.
class TavrelComponentFactory {
public:
    // A new control (owned by the caller) made with the plain initialiser, or
    // null for a number that has none. 0 and 2 are both password controls.
    static TavrelControl* generateTavrelControlByType(int type);
    // The number of the control's exact class (4 for any other class, the
    // plain picker included; -1 for no control).
    static int detectTavrelControlType(const TavrelControl* control);
    // The control for a field type ("Text", "Pass", "Bool", ...).
    static TavrelControl* generateTavrelControlByAttributeType(const QString& type);
};

}  // namespace tavrel
