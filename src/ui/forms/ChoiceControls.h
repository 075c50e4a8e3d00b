#pragma once
// The form controls that choose rather than type: a choice from a list
// (TavrelDataSourceControl, type 6), a date (TavrelDatePickerControl, 9), a
// value from 0 to 100 (TavrelSliderControl, 7) and a yes/no box
// (TavrelCheckBoxControl, 10). The list and date controls show the current
// choice in a read-only field with a button that opens the chooser in a
// DataSourceActionSheet between "Close" and "Done".
//
//   auto* c = new TavrelDataSourceControl;      // its delegate (a FormField) supplies the choices
//   c->setContentValue(QStringLiteral("2"));     // by item id
//   c->showList();  ...  sheet "Done"            // the touched row becomes the choice
//   c->getContentValue();                        // the chosen itemID, or nullopt for none
//
// None of them takes the keyboard (canBecomeFirstResponder() is false) and
// every value they hold is valid.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include "data/records/SkillDefinitions.h"
#include "ui/forms/TavrelControl.h"
#include "ui/kit/Overlay.h"

class QListWidget;

namespace tavrel {

namespace kit {
class Button;
class Slider;
}  // namespace kit

// What a chooser sheet tells the control that opened it (both optional).
class DataSourceActionSheetDelegate {
public:
    virtual ~DataSourceActionSheetDelegate() = default;
    virtual bool actionSheetDismissWithCanceled() { return false; }
    virtual bool actionSheetDismissWithDone() { return false; }
};

// The chooser sheet (tag 666): a translucent black panel over the whole
// window hosting a chooser view at (10, 45, 300, 212), with "Close" at
// (10, 7) and "Done" at (260, 7). It borrows the hosted view and gives it
// back to its owner (hidden) when it goes; it deletes itself once dismissed.
class DataSourceActionSheet : public kit::Overlay {
    Q_OBJECT
public:
    static constexpr int kTag = 666;

    // `owner` is the widget the hosted view belongs to (the picker control).
    DataSourceActionSheet(QWidget* addedView, DataSourceActionSheetDelegate* delegate, QWidget* owner);
    ~DataSourceActionSheet() override;

    // Shows the sheet on `window` (the owner's window when null).
    void show(QWidget* window = nullptr);
    // "Close" (index 0) or "Done" (index 1), as if touched.
    void dismissWithClickedButtonIndex(int index);

    QWidget* addedView() const { return addedView_; }
    kit::Button* closeButton() const { return close_; }
    kit::Button* doneButton() const { return done_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void giveBack();

    QPointer<QWidget> addedView_;
    QPointer<QWidget> owner_;
    DataSourceActionSheetDelegate* delegate_;
    kit::Button* close_;
    kit::Button* done_;
    bool finished_ = false;
};

// The read-only field with the chooser button (30 x 30 at three quarters of
// the width) shared by the list and date controls.
class TavrelPickerControl : public TavrelTextFieldControl, public DataSourceActionSheetDelegate {
    Q_OBJECT
public:
    explicit TavrelPickerControl(QWidget* parent = nullptr);
    ~TavrelPickerControl() override;

    QString className() const override { return QStringLiteral("TavrelPickerControl"); }
    bool validateControl() override { return true; }
    bool canBecomeFirstResponder() const override { return false; }
    bool becomeFirstResponder() override { return false; }

    // Opens the chooser (the base has none).
    virtual void showList() {}
    // The open chooser sheet, or null.
    DataSourceActionSheet* sheet() const { return sheet_; }
    kit::Button* chooseBtn() const { return chooseBtn_; }

    bool actionSheetDismissWithDone() override;
    bool actionSheetDismissWithCanceled() override { return true; }

protected:
    void layoutSubviews() override;
    void openSheet(QWidget* chooser);

private:
    kit::Button* chooseBtn_;
    QPointer<DataSourceActionSheet> sheet_;
};

// A choice from the field's choice list (FormField::getDataSource()). Its
// value is the chosen item's itemID, or nothing.
class TavrelDataSourceControl : public TavrelPickerControl {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    explicit TavrelDataSourceControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelDataSourceControl"); }

    std::optional<QString> getContentValue() const override;
    // An id that matches no choice keeps the current one; nothing clears it.
    void setContentValue(const std::optional<QString>& value) override;
    void showList() override;
    bool actionSheetDismissWithDone() override;
    bool actionSheetDismissWithCanceled() override;

    DataSourceItemPtr selection() const { return selection_; }
    QListWidget* options() const { return options_; }
    // The choices as the delegate gives them (empty without a delegate or list).
    QList<DataSourceItemPtr> choices() const;

private:
    void reloadOptions();

    QListWidget* options_;
    QList<DataSourceItemPtr> shown_;  // the choices the table shows, row by row
    DataSourceItemPtr selection_;
};

// Day, month and year wheels (the date chooser).
class DateWheel : public QWidget {
    Q_OBJECT
public:
    DateWheel(const QDate& minimum, const QDate& maximum, QWidget* parent = nullptr);
    QDate date() const { return date_; }
    void setDate(const QDate& date);  // clamped to the range
    // A new range (an empty or reversed one is ignored); the date is clamped to it.
    void setRange(const QDate& minimum, const QDate& maximum);
    QDate minimumDate() const { return min_; }
    QDate maximumDate() const { return max_; }

signals:
    void dateChanged(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int columnAt(int x) const;
    void step(int column, int delta);
    QDate date_, min_, max_;
    int dragColumn_ = -1;
    int dragY_ = 0;
};

// A date in the format "dd MMM yyyy", always read and written with English
// month names (the server and the advertising side read them so), whatever
// the desktop's language. Unless the field's definition sets limits, the
// wheel's range ends at the moment the control was made and starts 43,800
// days before.
class TavrelDatePickerControl : public TavrelPickerControl {
    Q_OBJECT
public:
    static constexpr const char* kDateFormat = "dd MMM yyyy";
    static constexpr qint64 kRangeDays = 43800;

    explicit TavrelDatePickerControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelDatePickerControl"); }

    // The field's format, in English.
    static QDate readDate(const QString& text);
    static QString writeDate(const QDate& date);
    // A limit of a field's definition: a whole number of days from `today`
    // ("-3650", "0", "+730") or a date in the field's format; an invalid
    // date for anything else.
    static QDate readDateLimit(const QString& text, const QDate& today);
    // The definition's limits; an empty or unreadable one keeps its default.
    void setDateLimits(const QString& minDate, const QString& maxDate);

    std::optional<QString> getContentValue() const override;
    // The text is kept as given (it is not checked against the format).
    void setContentValue(const std::optional<QString>& value) override;
    // An unreadable value leaves the wheel where it was and is logged (the
    // value itself is not).
    void showList() override;
    bool actionSheetDismissWithDone() override;

    DateWheel* datePicker() const { return datePicker_; }
    const std::optional<QString>& dateSelection() const { return dateSelection_; }

private:
    DateWheel* datePicker_;
    std::optional<QString> dateSelection_;
};

// A slider from 0 to 100; its value is written "%f". Lifting the finger
// inside it ends the edit (no dataChanged()).
class TavrelSliderControl : public TavrelControl {
    Q_OBJECT
public:
    explicit TavrelSliderControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelSliderControl"); }
    std::optional<QString> getContentValue() const override;
    // A number text sets the value; nothing sets 50.
    void setContentValue(const std::optional<QString>& value) override;
    bool validateControl() override { return true; }
    kit::Slider* controlSlider() const { return controlSlider_; }

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kit::Slider* controlSlider_;
};

// A 27 x 27 box at the left edge that flips on touch down. Nothing (a
// cleared value) reads as ticked.
class TavrelCheckBoxControl : public TavrelControl {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 27;

    explicit TavrelCheckBoxControl(QWidget* parent = nullptr);
    QString className() const override { return QStringLiteral("TavrelCheckBoxControl"); }
    std::optional<QString> getContentValue() const override;
    void setContentValue(const std::optional<QString>& value) override;
    bool validateControl() override { return true; }
    kit::Button* controlButton() const { return controlButton_; }
    bool isChecked() const;

protected:
    void layoutSubviews() override;

private:
    kit::Button* controlButton_;
};

}  // namespace tavrel
