/*
 * A form field pairs a label with one control chosen by a type number, and a container groups such
 * fields by id. The control reports edits and focus to its field, which checks the value where
 * needed, updates the label colour and the error note, and then tells its own delegate. The
 * container keeps the fields in the order they were added and becomes the delegate of their
 * validators, through which one field's value can be looked up by id. A field needs its id and its
 * control before it is added, because both are read only at that moment.
 */
#include "ui/forms/FormField.h"

#include <QAbstractScrollArea>
#include <QLabel>

#include "ui/forms/ChoiceControls.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
const QColor kInvalidColor(Qt::red);
}

// ---- FormField

FormField::FormField(const QRectF& frame, FormFieldDelegate* delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate), label_(new kit::Label(QString(), this)) {
    setObjectName(QStringLiteral("formField"));
    label_->setObjectName(QStringLiteral("fieldLabel"));
    label_->setFont(kit::font(12));
    // A long label takes a second line before it shrinks, and is never cut.
    label_->setWordWrap(true);
    label_->setAdjustsFontSizeToFitWidth(true, 7);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setTextColor(normalColor_);
    kit::setFrame(this, frame);
    // Qt holds back the resize event of a widget that is not shown yet, so the parts are placed
    // here and in setFrame() rather than left to resizeEvent().
    layoutParts();
}

// The border style is accepted but ignored. A type the factory does not know leaves the field with
// its label alone, and validate() then gives false.
FormField::FormField(const QRectF& frame, const QString& labelText, int componentType, int /*borderStyle*/,
                     FormFieldDelegate* delegate, QWidget* parent)
    : FormField(frame, delegate, parent) {
    setLabelText(labelText);
    configureControlWithType(componentType);
}

// The note may hang on an ancestor instead of this field, so Qt's parent-child clean-up would not
// remove it together with the field. If that ancestor went first the pointer is null, and deleting
// null does nothing.
FormField::~FormField() { delete errorNote_.data(); }

void FormField::setFrame(const QRectF& frame) {
    kit::setFrame(this, frame);
    layoutParts();
}

QString FormField::labelText() const { return label_->text(); }

void FormField::setLabelText(const QString& text) {
    label_->setText(text);
    label_->setAccessibleName(text);
}

// Asking for the type already in place keeps the control and its value. Any other type deletes the
// old control first, so an unknown number leaves the field with none.
void FormField::configureControlWithType(int componentType) {
    if (tavrelControl_ && TavrelComponentFactory::detectTavrelControlType(tavrelControl_) == componentType) return;
    delete tavrelControl_;
    tavrelControl_ = TavrelComponentFactory::generateTavrelControlByType(componentType);
    if (!tavrelControl_) return;
    tavrelControl_->setParent(this);
    tavrelControl_->setDelegate(this);
    layoutParts();
    // Qt does not show a child that is added to an already visible parent, so the new control has
    // to be shown explicitly, after it has its frame.
    tavrelControl_->show();
}

void FormField::setNormalColor(const QColor& color) {
    normalColor_ = color;
    label_->setTextColor(color);
}

QColor FormField::labelColor() const { return label_->palette().color(QPalette::WindowText); }

bool FormField::validate() {
    const bool ok = tavrelControl_ && tavrelControl_->validateControl();
    setValid(ok);
    return ok;
}

// Stores the verdict before refreshing the note, since updateErrorNote() reads valid_.
void FormField::setValid(bool valid, FormField* /*matchedFormField*/) {
    valid_ = valid;
    label_->setTextColor(valid ? normalColor_ : kInvalidColor);
    updateErrorNote();
}

void FormField::updateErrorNote() {
    // A red label alone does not say what to change: a typed value that is
    // refused gets its check's message under the field. An empty field
    // needs no note (the form's button stays off until it is filled).
    const std::optional<QString> typed = value();
    const QString why = tavrelControl_ ? tavrelControl_->errorMessage() : QString();
    // The field must be on screen because its note can sit on an ancestor and would otherwise
    // appear without it. A field that is refused while hidden gets its note at the next call made
    // once it is visible.
    const bool show = !valid_ && typed && !typed->isEmpty() && !why.isEmpty() && parentWidget() && isVisible();
    if (!show) {
        if (errorNote_) errorNote_->hide();
        return;
    }
    if (!errorNote_) {
        errorNote_ = new QLabel(parentWidget());
        errorNote_->setObjectName(QStringLiteral("fieldErrorNote"));
        errorNote_->setWordWrap(true);
        errorNote_->setTextFormat(Qt::PlainText);
        errorNote_->setFont(kit::font(10));
        errorNote_->setStyleSheet(QStringLiteral(
            "QLabel { color: #b00020; background: #fff4f4; border: 1px solid #d08080; border-radius: 4px;"
            " padding: 2px 4px; }"));
        // It only says why: a tap on it reaches what it lies over (the next
        // field, the panel's buttons), which it may cover on a packed panel.
        errorNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    errorNote_->setText(why);
    errorNote_->setAccessibleName(why);
    const int width = this->width();
    errorNote_->setFixedWidth(width);
    // The height of wrapped text depends on its width, so the width is settled first. Both must be
    // fixed before the search below, which tests the note's size against each holder.
    errorNote_->setFixedHeight(errorNote_->heightForWidth(width));
    // Under the field, on the nearest holder with room for it whole: a table
    // row, or the section of its last row, ends at the field's bottom edge.
    // The climb stops at what scrolls, so the note moves with its field.
    QWidget* host = parentWidget();
    // The field's bottom left corner in the host's coordinates. For example, a field filling a 40
    // high row gives y = 40; a 30 high note does not fit there, so with the row at y = 280 in its
    // parent the point becomes y = 320 and the parent is tried next.
    QPoint at = mapTo(host, QPoint(0, height()));
    while (!host->isWindow() && host->parentWidget() && !host->rect().contains(QRect(at, errorNote_->size()))) {
        QWidget* up = host->parentWidget();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        // Leaves before `at` and `host` change, so the two still belong together and the note
        // stays on the scrolled content, even if it lacks room there.
        if (area && area->viewport() == up) break;
        at = host->mapToParent(at);
        host = up;
    }
    // setParent() hides a widget and resets its position, so the move and the show must come after
    // it.
    if (errorNote_->parentWidget() != host) errorNote_->setParent(host);
    errorNote_->move(at);
    errorNote_->show();
    errorNote_->raise();
}

// The label ends up showing the verdict on the cleared value, which is not necessarily the normal
// colour. A slider, for instance, goes back to 50 and is valid.
void FormField::resetValidity() {
    if (tavrelControl_) tavrelControl_->setContentValue(std::nullopt);
    validate();
}

std::optional<QList<DataSourceItemPtr>> FormField::getDataSource() {
    if (!delegate_) return std::nullopt;
    return delegate_->getDataSourceByID(dataSourceID_);
}

std::optional<QString> FormField::value() const {
    return tavrelControl_ ? tavrelControl_->getContentValue() : std::nullopt;
}

// Does not call validate() itself: the note is refreshed against the last verdict in valid_.
void FormField::setValue(const std::optional<QString>& value) {
    if (tavrelControl_) tavrelControl_->setContentValue(value);
    // A note about a value no longer there goes with it (a panel cleared
    // for its next showing keeps no note over its empty field).
    updateErrorNote();
}

bool FormField::becomeFirstResponder() { return tavrelControl_ && tavrelControl_->becomeFirstResponder(); }
// Without a control there is no focus to give up, so this succeeds while the other two answer
// false.
bool FormField::resignFirstResponder() { return !tavrelControl_ || tavrelControl_->resignFirstResponder(); }
bool FormField::isFirstResponder() const { return tavrelControl_ && tavrelControl_->isFirstResponder(); }

QString FormField::description() const {
    const QString cls = tavrelControl_ ? tavrelControl_->className() : QStringLiteral("(none)");
    return QStringLiteral("Field control %1, class %2 , id=%3").arg(cls, QStringLiteral("FormField"), fieldID_);
}

// Validates before telling the delegate, so the delegate finds the verdict for the new value
// already in place.
bool FormField::dataChanged(const QString& /*value*/) {
    validate();
    if (delegate_) delegate_->fieldDataChanged(this);
    return true;
}

bool FormField::controlDidEndEditing(TavrelControl* /*control*/) {
    if (delegate_) delegate_->fieldLoseFocussed(this);
    return true;
}

bool FormField::textFieldDidBeginEditing(TavrelControl* /*control*/) {
    if (delegate_) delegate_->fieldGotFoucssed(this);
    return true;
}

bool FormField::textFieldDidEndEditing(TavrelControl* /*control*/) {
    validate();
    if (delegate_) delegate_->fieldLoseFocussed(this);
    return true;
}

std::optional<bool> FormField::textFieldShouldReturn(TavrelControl* /*control*/) {
    if (delegate_) delegate_->fieldOnReturn(this);
    return true;
}

QString FormField::accessibilityLabelForControl() const { return label_->text(); }

void FormField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

// The label takes 40% of the width less a gap of 10, the control the other 60%. At a width of 300
// the label is 110 wide and the control runs from 120 to 300. Below a width of 25 the label would
// go negative, so it is held at 0.
void FormField::layoutParts() {
    const double w = width(), h = height();
    kit::setFrame(label_, QRectF(0, 0, std::max(0.0, 0.4 * w - 10), h));
    if (tavrelControl_) tavrelControl_->setFrame(QRectF(0.4 * w, 0, 0.6 * w, h));
}

// ---- FormFieldContainer

FormFieldContainer::~FormFieldContainer() { detachValidators(); }

void FormFieldContainer::detachValidators() {
    // Only validators that still point here are detached; one that another container has adopted
    // since keeps its new delegate.
    for (const TavrelValidatorPtr& v : adopted_)
        if (v && v->delegate() == this) v->setDelegate(nullptr);
    adopted_.clear();
}

// A field without an id is ignored. A repeated id is listed twice in the order, while the lookup
// by id finds the later field.
void FormFieldContainer::addFormFieldToContainer(FormField* field) {
    if (!field || field->fieldID().isEmpty()) return;
    if (TavrelControl* control = field->tavrelControl()) {
        for (const TavrelValidatorPtr& v : control->validators()) {
            if (!v) continue;
            v->setDelegate(this);
            adopted_.append(v);
        }
    }
    formFieldArray_.append(field->fieldID());
    hashedIndex_.insert(field->fieldID(), field);
}

FormField* FormFieldContainer::getFormFieldForID(const QString& fieldID) const { return hashedIndex_.value(fieldID); }

int FormFieldContainer::indexOfFormFieldForId(const QString& fieldID) const {
    const qsizetype i = formFieldArray_.indexOf(fieldID);
    return i < 0 ? kNotFound : int(i);
}

// An unknown id and a field without a control give the same answer as a control that holds
// nothing.
std::optional<QString> FormFieldContainer::getValueByRefControl(const QString& fieldID) {
    FormField* field = getFormFieldForID(fieldID);
    if (!field || !field->tavrelControl()) return std::nullopt;
    return field->tavrelControl()->getContentValue();
}

// Asks the controls directly instead of calling FormField::validate(), so the check does not
// refresh labels or notes. It stops at the first refusal, and an empty container counts as valid.
bool FormFieldContainer::isValid() const {
    for (const QString& id : formFieldArray_) {
        FormField* field = getFormFieldForID(id);
        if (!field || !field->tavrelControl() || !field->tavrelControl()->validateControl()) return false;
    }
    return true;
}

// Finds the next field whose control takes the keyboard. If none follows, the last field looked at
// is returned instead: with only a date and then a slider after `field`, that is the slider. The
// result is null when `field` is last or not in the container.
FormField* FormFieldContainer::getNextFormField(FormField* field) const {
    if (!field) return nullptr;
    const qsizetype at = formFieldArray_.indexOf(field->fieldID());
    if (at < 0) return nullptr;
    FormField* looked = nullptr;
    for (qsizetype i = at + 1; i < formFieldArray_.size(); ++i) {
        looked = getFormFieldForID(formFieldArray_[i]);
        if (looked && looked->tavrelControl() && looked->tavrelControl()->canBecomeFirstResponder()) return looked;
    }
    return looked;
}

void FormFieldContainer::resetFormFields() {
    for (const QString& id : formFieldArray_)
        if (FormField* field = getFormFieldForID(id)) field->resetValidity();
}

// Forgets the fields without deleting them, after which the container can be filled again.
void FormFieldContainer::releaseFormFields() {
    detachValidators();
    formFieldArray_.clear();
    hashedIndex_.clear();
}

// ---- TavrelComponentFactory

TavrelControl* TavrelComponentFactory::generateTavrelControlByType(int type) {
    // The new control has no parent, so the caller must take it over, as
    // configureControlWithType() does.
    switch (type) {
    case 0:
    case 2: return new TavrelPasswordControl;
    case 1: return new TavrelEmailControl;
    case 3: return new TavrelUserNameControl;
    case 4: return new TavrelTextFieldControl;
    case 5: return new TavrelSwitchControl;
    case 6: return new TavrelDataSourceControl;
    case 7: return new TavrelSliderControl;
    case 8: return new TavrelNumberControl;
    case 9: return new TavrelDatePickerControl;
    case 10: return new TavrelCheckBoxControl;
    default: return nullptr;
    }
}

// The type is found through className(), so a new control class needs an entry in that table as
// well as a case above. No control gives -1, which matches none of the cases.
int TavrelComponentFactory::detectTavrelControlType(const TavrelControl* control) {
    if (!control) return -1;
    return TavrelControlTypeTable::detectControlTypeForClassName(control->className());
}

TavrelControl* TavrelComponentFactory::generateTavrelControlByAttributeType(const QString& type) {
    return generateTavrelControlByType(TavrelControlTypeTable::controlTypeForAttributeType(type));
}

}  // namespace tavrel
