#pragma once
#include <QString>
#include <QStringList>
#include <cstddef>

namespace tavrel {

// One phone label of a contact with the numbers stored under it, and the
// number chosen among them. Two records are the same record when their
// labels are equal: that is what merges numbers under one label.
class PhoneNumber {
public:
    PhoneNumber() = default;
    PhoneNumber(const QString& label, const QStringList& numbers);
    static PhoneNumber initWithLabelAndNumbers(const QString& label, const QStringList& numbers) {
        return PhoneNumber(label, numbers);
    }

    QString getLabel() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }
    const QStringList& getNumbers() const { return numbers_; }
    void setNumbers(const QStringList& numbers) { numbers_ = numbers; }
    int getSelectedNumber() const { return selectedNumber_; }
    void setSelectedNumber(int index) { selectedNumber_ = index; }

    // Appends a number; returns the record.
    PhoneNumber& addNumber(const QString& number);
    // No label and no numbers; the selection is kept.
    void clear();
    // The number at the selection; null when the selection is outside the list.
    QString selectedNumberValue() const;

    bool operator==(const PhoneNumber& other) const { return label_ == other.label_; }
    bool operator!=(const PhoneNumber& other) const { return !(*this == other); }
    std::size_t hash() const;
    // "%@ : [%@:%@]": the object, the label and the numbers.
    QString description() const;

private:
    QString label_;
    QStringList numbers_;
    int selectedNumber_ = 0;
};

}  // namespace tavrel
