#pragma once
#include <QPointer>

#include "ui/forms/FormField.h"
#include "ui/kit/TableView.h"

namespace tavrel {

// A table row that shows one form field, inset by 5 points. The field is
// the form's, not the cell's: a cell reused for another row, or destroyed,
// hands its field back to the form's holder widget.
class FormFieldCell : public kit::TableViewCell {
public:
    static constexpr int kFieldTag = 7937;

    FormFieldCell(const QString& reuseIdentifier, QWidget* holder);
    // Gives a field the look of a row of a grouped form: black label, the
    // control without a border of its own and with dark text on the white row.
    static void styleForRow(FormField* field);
    // A long value shows from its start, not its end.
    static void showFromStart(FormField* field);
    ~FormFieldCell() override;
    void putField(FormField* field);
    void takeField();
    FormField* field() const { return field_; }

private:
    QPointer<QWidget> holder_;
    QPointer<FormField> field_;
};

}  // namespace tavrel
