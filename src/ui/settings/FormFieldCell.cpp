/*
 * Lends a form field to a table row and gives it back afterwards. The field belongs to the form
 * and outlives the cell: putField() moves it into the row's layout, and takeField() returns it to
 * the hidden holder.
 */
#include "ui/settings/FormFieldCell.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "ui/kit/Kit.h"

namespace tavrel {

FormFieldCell::FormFieldCell(const QString& reuseIdentifier, QWidget* holder)
    : kit::TableViewCell(Default, reuseIdentifier), holder_(holder) {
    auto* layout = new QHBoxLayout(contentView());
    layout->setContentsMargins(5, 5, 5, 5);
    setAccessoryType(NoAccessory);
    setSelectionEnabled(false);
}

void FormFieldCell::styleForRow(FormField* field) {
    if (!field) return;
    field->setNormalColor(Qt::black);
    TavrelControl* control = field->tavrelControl();
    if (!control) return;
    control->setBorderStyle(0);
    // A borderless text field is drawn for dark panels; rows are white.
    if (auto* text = dynamic_cast<TavrelTextFieldControl*>(control))
        text->controlTextField()->setStyleSheet(
            QStringLiteral("QLineEdit { border: none; background: transparent; color: #1a1a1a; padding: 0 4px; }"
                           "QLineEdit:disabled { background: transparent; color: #1a1a1a; }"));
}

void FormFieldCell::showFromStart(FormField* field) {
    // Moving the cursor to 0 scrolls a long text back to its beginning. A null field or a control
    // without text is ignored.
    if (auto* text = field ? dynamic_cast<TavrelTextFieldControl*>(field->tavrelControl()) : nullptr)
        text->controlTextField()->setCursorPosition(0);
}

// Without this, Qt would delete the field together with the cell's other children.
FormFieldCell::~FormFieldCell() { takeField(); }

void FormFieldCell::putField(FormField* field) {
    // The old field goes back first, even when the same one is put again. Null just leaves the row
    // empty.
    takeField();
    field_ = field;
    if (!field) return;
    kit::setTag(field, kFieldTag);
    contentView()->layout()->addWidget(field);
    // Needed because takeField() hides a field when it returns it.
    field->show();
}

void FormFieldCell::takeField() {
    // Another row may have taken the field meanwhile: then it is not ours to give back.
    if (!field_ || field_->parentWidget() != contentView()) {
        field_ = nullptr;
        return;
    }
    contentView()->layout()->removeWidget(field_);
    // Without a holder the field leaves the layout but remains a child of this cell.
    if (holder_) {
        field_->hide();
        field_->setParent(holder_);
    }
    field_ = nullptr;
}

}  // namespace tavrel
