#include "ui/settings/FormFieldCell.h"

#include <QHBoxLayout>

#include "ui/kit/Kit.h"

namespace tavrel {

FormFieldCell::FormFieldCell(const QString& reuseIdentifier, QWidget* holder)
    : kit::TableViewCell(Default, reuseIdentifier), holder_(holder) {
    auto* layout = new QHBoxLayout(contentView());
    layout->setContentsMargins(5, 5, 5, 5);
    setAccessoryType(NoAccessory);
    setSelectionEnabled(false);
}

FormFieldCell::~FormFieldCell() { takeField(); }

void FormFieldCell::putField(FormField* field) {
    takeField();
    field_ = field;
    if (!field) return;
    kit::setTag(field, kFieldTag);
    contentView()->layout()->addWidget(field);
    field->show();
}

void FormFieldCell::takeField() {
    if (!field_) return;
    contentView()->layout()->removeWidget(field_);
    if (holder_) {
        field_->hide();
        field_->setParent(holder_);
    }
    field_ = nullptr;
}

}  // namespace tavrel
