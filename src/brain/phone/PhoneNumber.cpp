/*
 * A label, its numbers and a selection that is checked when it is read, not when it is set.
 */
#include "brain/phone/PhoneNumber.h"

#include <QHash>

namespace tavrel {

PhoneNumber::PhoneNumber(const QString& label, const QStringList& numbers) : label_(label), numbers_(numbers) {}

PhoneNumber& PhoneNumber::addNumber(const QString& number) {
    numbers_.append(number);
    return *this;
}

// A selection of 1 survives this, and with a single new number selectedNumberValue() would then be
// null until the selection is set again.
void PhoneNumber::clear() {
    label_ = QString();
    numbers_ = QStringList();
}

QString PhoneNumber::selectedNumberValue() const {
    if (selectedNumber_ < 0 || selectedNumber_ >= numbers_.size()) return QString();
    return numbers_.at(selectedNumber_);
}

// Uses the label alone, as operator== does, so equal records hash alike.
std::size_t PhoneNumber::hash() const { return qHash(label_); }

QString PhoneNumber::description() const {
    const QString self = QStringLiteral("<PhoneNumber: 0x%1>").arg(quintptr(this), 0, 16);
    const QString label = label_.isNull() ? QStringLiteral("(null)") : label_;
    return QStringLiteral("%1 : [%2:(%3)]").arg(self, label, numbers_.join(QStringLiteral(", ")));
}

}  // namespace tavrel
