/*
 * Provides form controls whose value is chosen and not typed: a list picker, a date picker with
 * its wheel, a slider and a tick box. They exchange values with the form as optional text and
 * report a finished edit through controlDidEndEditing(). Both pickers follow one path: the button
 * calls showList(), which sets the chooser to the current selection, and openSheet() hosts it in a
 * sheet. Done copies the chooser's state into the selection before the delegate is told. The sheet
 * only borrows the chooser and must hand it back before it is destroyed.
 */
#include "ui/forms/ChoiceControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "core/Log.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {

// The window a chooser sheet goes on: the given one, else the owner's, else
// the active window, else the application's first visible window.
QWidget* sheetWindow(QWidget* given, QWidget* owner) {
    if (given) return given;
    if (owner && owner->window() && owner->window()->isVisible()) return owner->window();
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return w;
    // The last resort may be a window that is not visible. With no owner the result is null, and
    // the sheet's show() then does nothing.
    return owner ? owner->window() : nullptr;
}

kit::Button* sheetButton(const QString& title, QWidget* parent) {
    auto* b = new kit::Button(title, parent);
    b->setAccessibleName(title);
    b->setBackgroundColor(QColor(24, 24, 24));
    b->setTitleColor(Qt::white);
    b->setFont(kit::font(10, true));
    return b;
}

}  // namespace

// ---- DataSourceActionSheet

DataSourceActionSheet::DataSourceActionSheet(QWidget* addedView, DataSourceActionSheetDelegate* delegate, QWidget* owner)
    : kit::Overlay(nullptr), addedView_(addedView), owner_(owner), delegate_(delegate),
      close_(sheetButton(QStringLiteral("Close"), this)), done_(sheetButton(QStringLiteral("Done"), this)) {
    setObjectName(QStringLiteral("dataSourceActionSheet"));
    kit::setTag(this, kTag);
    setModal(true);
    setFrame(QRectF(0, 0, 320, 480));
    close_->setFrame(QRectF(10, 7, 50, 30));
    done_->setFrame(QRectF(260, 7, 50, 30));
    // Momentary buttons: they act when touched.
    connect(close_, &QAbstractButton::pressed, this, [this] { dismissWithClickedButtonIndex(0); });
    connect(done_, &QAbstractButton::pressed, this, [this] { dismissWithClickedButtonIndex(1); });
    // Reparenting makes the chooser a child of the sheet for as long as it is open, so giveBack()
    // has to undo it before the sheet's children are deleted.
    if (addedView_) {
        addedView_->setParent(this);
        addedView_->setGeometry(10, 45, 300, 212);
        addedView_->show();
    }
}

// Covers a sheet deleted without being dismissed, as when its control goes away or opens another
// one.
DataSourceActionSheet::~DataSourceActionSheet() { giveBack(); }

void DataSourceActionSheet::giveBack() {
    // The hosted view belongs to the control that opened the sheet.
    if (addedView_ && addedView_->parentWidget() == this) {
        addedView_->hide();
        addedView_->setParent(owner_);
    }
}

void DataSourceActionSheet::show(QWidget* window) {
    QWidget* host = sheetWindow(window, owner_);
    if (!host) return;
    present(host);
    setFrame(QRectF(0, 0, 320, 480));
    // Set after the 320 by 480 frame, so that the sheet ends up covering the whole host.
    setGeometry(host->rect());
    if (addedView_) addedView_->setFocus();
}

// Index 1 means Done and any other index means cancel. The delegate is told while the chooser is
// still hosted, then the chooser is handed back, and only then does the sheet go. deleteLater() is
// needed because this runs inside the pressed signal of one of the sheet's own buttons, which a
// direct delete would destroy in mid-signal. The finished_ flag ignores presses that arrive before
// the deletion happens.
void DataSourceActionSheet::dismissWithClickedButtonIndex(int index) {
    if (finished_) return;
    finished_ = true;
    if (delegate_) {
        if (index == 1)
            delegate_->actionSheetDismissWithDone();
        else
            delegate_->actionSheetDismissWithCanceled();
    }
    giveBack();
    dismiss();
    deleteLater();
}

void DataSourceActionSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 200));
    p.fillRect(QRect(0, 0, width(), 44), QColor(40, 40, 40, 230));
}

// ---- TavrelPickerControl

TavrelPickerControl::TavrelPickerControl(QWidget* parent) : TavrelTextFieldControl(parent), chooseBtn_(new kit::Button(this)) {
    // The field only displays the choice; new values come through the chooser or
    // setContentValue().
    controlTextField()->setEnabled(false);
    controlTextField()->setReadOnly(true);
    chooseBtn_->setObjectName(QStringLiteral("chooseBtn"));
    chooseBtn_->setAccessibleName(QStringLiteral("Choose"));
    chooseBtn_->setText(QStringLiteral(">"));
    chooseBtn_->setFont(kit::font(11, true));
    chooseBtn_->setBackgroundColor(QColor(47, 116, 216));
    chooseBtn_->resize(30, 30);
    connect(chooseBtn_, &QAbstractButton::pressed, this, [this] { showList(); });
    controlTextField()->setGeometry(0, 0, width() * 3 / 4, height());
    chooseBtn_->move(width() * 3 / 4, 0);
}

// The sheet is not created as a child of this control, so it is deleted here. Its destructor
// returns the chooser, which then goes with the control's other children.
TavrelPickerControl::~TavrelPickerControl() { delete sheet_.data(); }

void TavrelPickerControl::layoutSubviews() {
    TavrelTextFieldControl::layoutSubviews();
    // Runs after the base class has laid out the field. Multiplying before dividing keeps the
    // integer split exact to a point: a width of 202 puts the button at 606 / 4 = 151 and leaves a
    // text margin of 51.
    chooseBtn_->setGeometry(width() * 3 / 4, 0, 30, 30);
    chooseBtn_->raise();
    // The text stops short of the button that lies over the field.
    controlTextField()->setTextMargins(0, 0, std::max(0, width() - width() * 3 / 4), 0);
}

void TavrelPickerControl::openSheet(QWidget* chooser) {
    // Deleting an open sheet first hands its chooser back, so the new sheet can host the same
    // widget. The old sheet reports neither Done nor cancel.
    delete sheet_.data();
    sheet_ = new DataSourceActionSheet(chooser, this, this);
    sheet_->show();
}

// The pickers' own versions store the new selection first and call this last, so a delegate that
// asks for the value here gets the new one.
bool TavrelPickerControl::actionSheetDismissWithDone() {
    if (TavrelControlDelegate* d = delegate()) d->controlDidEndEditing(this);
    return true;
}

// ---- TavrelDataSourceControl

TavrelDataSourceControl::TavrelDataSourceControl(QWidget* parent) : TavrelPickerControl(parent), options_(new QListWidget(this)) {
    options_->setObjectName(QStringLiteral("options"));
    options_->setAccessibleName(QStringLiteral("Choices"));
    options_->setSelectionMode(QAbstractItemView::SingleSelection);
    options_->setUniformItemSizes(true);
    options_->setStyleSheet(QStringLiteral(
        "QListWidget { background: white; color: #1a1a1a; border-radius: 5px; border: none; }"
        "QListWidget::item { border-bottom: 1px solid #e1e4ea; }"
        "QListWidget::item:selected { background: #2f74d8; color: white; }"));
    options_->hide();
}

// Asks the delegate afresh on each call, so changed data is picked up. No delegate, or a delegate
// with no data source, gives an empty list.
QList<DataSourceItemPtr> TavrelDataSourceControl::choices() const {
    TavrelControlDelegate* d = delegate();
    if (!d) return {};
    return d->getDataSource().value_or(QList<DataSourceItemPtr>());
}

std::optional<QString> TavrelDataSourceControl::getContentValue() const {
    if (!selection_) return std::nullopt;
    return selection_->itemID();
}

// No value clears the selection. An ID that matches none of the current choices leaves the
// selection and the text as they were, so the delegate and its data must be in place before a
// value is set.
void TavrelDataSourceControl::setContentValue(const std::optional<QString>& value) {
    if (!value) {
        selection_.reset();
        controlTextField()->setText(QString());
        return;
    }
    for (const DataSourceItemPtr& choice : choices()) {
        if (choice && choice->itemID() == *value) {
            selection_ = choice;
            controlTextField()->setText(choice->label());
            return;
        }
    }
}

void TavrelDataSourceControl::reloadOptions() {
    options_->clear();
    shown_.clear();
    for (const DataSourceItemPtr& choice : choices()) {
        // Null choices are left out of the list and of shown_ alike, so row i is shown_[i] even
        // when it is not choice i: A, null, B gives rows 0 and 1 for A and B.
        if (!choice) continue;
        auto* row = new QListWidgetItem(choice->label(), options_);
        row->setTextAlignment(Qt::AlignCenter);
        row->setFont(kit::font(13.5, true));
        row->setSizeHint(QSize(0, kRowHeight));
        shown_.append(choice);
    }
}

void TavrelDataSourceControl::showList() {
    reloadOptions();
    if (selection_) {
        for (int i = 0; i < shown_.size(); ++i) {
            // Compared by ID, since the delegate may supply new item objects each time it is
            // asked.
            if (shown_[i]->itemID() == selection_->itemID()) {
                options_->setCurrentRow(i);
                options_->scrollToItem(options_->item(i), QAbstractItemView::PositionAtCenter);
                break;
            }
        }
    }
    openSheet(options_);
}

bool TavrelDataSourceControl::actionSheetDismissWithDone() {
    const int row = options_->currentRow();
    const QList<QListWidgetItem*> selected = options_->selectedItems();
    // A current row is not yet a choice, because a Qt view can make a row current on taking the
    // focus without selecting it. Done with nothing selected keeps the earlier selection and still
    // reports the end of editing.
    if (row >= 0 && row < shown_.size() && !selected.isEmpty()) {
        selection_ = shown_[row];
        controlTextField()->setText(selection_->label());
    }
    return TavrelPickerControl::actionSheetDismissWithDone();
}

bool TavrelDataSourceControl::actionSheetDismissWithCanceled() {
    // Browsing the list never touches selection_, so cancelling only has to write its label again.
    controlTextField()->setText(selection_ ? selection_->label() : QString());
    return true;
}

// ---- DateWheel

namespace {
constexpr int kWheelRow = 40;
// Column edges as fractions of the width: day, month, year.
constexpr double kColumnEdges[] = {0.0, 0.26, 0.66, 1.0};
}  // namespace

// The wheel starts at the latest date. The range is taken unchecked here, so the caller must pass
// valid dates with the minimum not after the maximum, as std::clamp requires.
DateWheel::DateWheel(const QDate& minimum, const QDate& maximum, QWidget* parent)
    : QWidget(parent), date_(maximum), min_(minimum), max_(maximum) {
    setObjectName(QStringLiteral("datePicker"));
    setAccessibleName(QStringLiteral("Date"));
    setFocusPolicy(Qt::StrongFocus);
}

// An invalid or reversed range is ignored and the old one stays. The redraw is needed even if the
// date stays, since the rows drawn faint depend on the limits; dateChanged is emitted only if the
// new range moved the date.
void DateWheel::setRange(const QDate& minimum, const QDate& maximum) {
    if (!minimum.isValid() || !maximum.isValid() || maximum < minimum) return;
    min_ = minimum;
    max_ = maximum;
    const QDate clamped = std::clamp(date_, min_, max_);
    update();
    if (clamped != date_) {
        date_ = clamped;
        emit dateChanged(date_);
    }
}

// Invalid dates are ignored and dates outside the range move to the nearest limit. Stepping on
// past a limit therefore changes nothing and emits nothing.
void DateWheel::setDate(const QDate& date) {
    if (!date.isValid()) return;
    const QDate clamped = std::clamp(date, min_, max_);
    if (clamped == date_) return;
    date_ = clamped;
    update();
    emit dateChanged(date_);
}

// At a width of 300 the inner edges fall at about 78 and 198, so x = 50 is the day, 100 the month
// and 250 the year. Positions past the right edge count as the year.
int DateWheel::columnAt(int x) const {
    for (int c = 0; c < 3; ++c)
        if (x < width() * kColumnEdges[c + 1]) return c;
    return 2;
}

void DateWheel::step(int column, int delta) {
    if (delta == 0) return;
    QDate d = date_;
    if (column == 0) {
        // Leaving the month wraps round: 31 January plus 1 would be 1 February, so it becomes 1
        // January, and 1 January minus 1 becomes 31 January. A longer step also lands on the first
        // or last day, not further in.
        d = d.addDays(delta);
        // The day wheel turns within its month.
        if (d.month() != date_.month())
            d = QDate(date_.year(), date_.month(), delta > 0 ? 1 : date_.daysInMonth());
    } else if (column == 1) {
        // Qt shortens the day where the target month lacks it, so 31 January plus one month is the
        // last day of February. Year steps treat 29 February the same way.
        d = d.addMonths(delta);
    } else {
        d = d.addYears(delta);
    }
    setDate(d);
}

void DateWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    p.setClipPath(clip);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(200, 202, 210));
    bg.setColorAt(0.5, QColor(252, 252, 252));
    bg.setColorAt(1, QColor(200, 202, 210));
    p.fillRect(rect(), bg);
    const int mid = height() / 2;
    // The band marks the chosen row. At the 212 height the sheet gives, mid is 106 and the band
    // spans 86 to 126, so the five rows drawn below fill 6 to 206.
    const QRect band(0, mid - kWheelRow / 2, width(), kWheelRow);
    p.fillRect(band, QColor(47, 116, 216, 60));
    p.setPen(QColor(47, 116, 216));
    p.drawLine(band.topLeft(), band.topRight());
    p.drawLine(band.bottomLeft(), band.bottomRight());
    // The month names of the field's own format.
    const QLocale locale = QLocale::c();
    for (int c = 0; c < 3; ++c) {
        const int x0 = int(width() * kColumnEdges[c]), x1 = int(width() * kColumnEdges[c + 1]);
        if (c > 0) {
            p.setPen(QColor(150, 150, 160));
            p.drawLine(x0, 0, x0, height());
        }
        for (int off = -2; off <= 2; ++off) {
            QDate d = date_;
            QString text;
            if (c == 0) {
                const int day = date_.day() + off;
                // The day column is left blank past the month's ends, although stepping wraps
                // round: on the 1st, the two rows above the band stay empty.
                if (day < 1 || day > date_.daysInMonth()) continue;
                d = QDate(date_.year(), date_.month(), day);
                text = QString::number(day);
            } else if (c == 1) {
                d = date_.addMonths(off);
                text = locale.monthName(d.month(), QLocale::LongFormat);
            } else {
                d = date_.addYears(off);
                text = QString::number(d.year());
            }
            // Dates outside the range are drawn faint.
            const bool inRange = d >= min_ && d <= max_;
            p.setFont(kit::font(off == 0 ? 14 : 12, off == 0));
            p.setPen(off == 0 ? QColor(20, 20, 20) : inRange ? QColor(90, 90, 100) : QColor(180, 180, 185));
            p.drawText(QRect(x0 + 4, mid - kWheelRow / 2 + off * kWheelRow, x1 - x0 - 8, kWheelRow), Qt::AlignCenter,
                       text);
        }
    }
}

void DateWheel::mousePressEvent(QMouseEvent* event) {
    const int column = columnAt(int(event->position().x()));
    // Counts rows from the band's top edge. At a height of 212 that edge is 86, so y = 130 gives 1
    // and y = 80 gives floor(-6 / 40) = -1, where plain truncation would give 0. Inside the band
    // the count is 0 and step() does nothing.
    const int rows = int(std::floor((event->position().y() - (height() / 2.0 - kWheelRow / 2.0)) / kWheelRow));
    // A touch on a row above or below the band turns that wheel to it.
    step(column, rows);
    // The same press starts a drag. The column is fixed here, so a finger that strays sideways
    // keeps turning the wheel it began on.
    dragColumn_ = column;
    dragY_ = int(event->position().y());
}

void DateWheel::mouseMoveEvent(QMouseEvent* event) {
    if (dragColumn_ < 0) return;
    const int dy = dragY_ - int(event->position().y());
    const int rows = dy / kWheelRow;
    if (rows != 0) {
        step(dragColumn_, rows);
        // Only whole rows are used up and the rest stays pending: dragging up by 90 steps two rows
        // towards later dates and moves the start by 80, leaving 10 towards the next row.
        dragY_ -= rows * kWheelRow;
    }
}

void DateWheel::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120 units, negative when turned towards the user, so such a notch
    // gives +1 and a later date.
    const int notches = -event->angleDelta().y() / 120;
    step(columnAt(int(event->position().x())), notches);
    event->accept();
}

// ---- TavrelDatePickerControl

TavrelDatePickerControl::TavrelDatePickerControl(QWidget* parent)
    : TavrelPickerControl(parent),
      datePicker_(new DateWheel(QDateTime::currentDateTime().addSecs(-kRangeDays * 86400).date(),
                                QDateTime::currentDateTime().date(), this)) {
    datePicker_->hide();
}

// The C locale keeps the month names English whatever the user's settings, so a text made by
// writeDate() reads back here. Unreadable text gives an invalid date.
QDate TavrelDatePickerControl::readDate(const QString& text) {
    return QLocale::c().toDate(text.trimmed(), QString::fromLatin1(kDateFormat));
}

QString TavrelDatePickerControl::writeDate(const QDate& date) {
    return QLocale::c().toString(date, QString::fromLatin1(kDateFormat));
}

QDate TavrelDatePickerControl::readDateLimit(const QString& text, const QDate& today) {
    const QString t = text.trimmed();
    bool isNumber = false;
    // A whole number is an offset in days from today: "+7" loses its sign character and means a
    // week ahead, "-30" means thirty days back. Other text, empty text included, is read as a date
    // and may come out invalid.
    const int days = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toInt(&isNumber);
    if (isNumber) return today.addDays(days);
    return readDate(t);
}

void TavrelDatePickerControl::setDateLimits(const QString& minDate, const QString& maxDate) {
    const QDate today = QDate::currentDate();
    QDate earliest = readDateLimit(minDate, today);
    QDate latest = readDateLimit(maxDate, today);
    // Each unreadable limit falls back on its own, the earliest to kRangeDays before now and the
    // latest to today. If the two then end up reversed, setRange() ignores them and the former
    // range stays.
    if (!earliest.isValid()) earliest = QDateTime::currentDateTime().addSecs(-kRangeDays * 86400).date();
    if (!latest.isValid()) latest = today;
    datePicker_->setRange(earliest, latest);
}

std::optional<QString> TavrelDatePickerControl::getContentValue() const { return dateSelection_; }

void TavrelDatePickerControl::setContentValue(const std::optional<QString>& value) {
    // The text is stored as given and not checked here; it is first parsed when the sheet opens.
    dateSelection_ = value;
    controlTextField()->setText(value.value_or(QString()));
}

void TavrelDatePickerControl::showList() {
    // With no stored date, or one that cannot be read, the wheel keeps the date it last showed and
    // the sheet still opens.
    if (dateSelection_ && !dateSelection_->isEmpty()) {
        const QDate d = readDate(*dateSelection_);
        if (d.isValid())
            datePicker_->setDate(d);
        else
            logWarning("TavrelDatePickerControl", QStringLiteral("date string is not in the expected format !!!"));
    }
    openSheet(datePicker_);
}

// Done takes the wheel's date even if the wheel was never turned, so opening an empty field and
// pressing Done fills it.
bool TavrelDatePickerControl::actionSheetDismissWithDone() {
    const QString text = writeDate(datePicker_->date());
    dateSelection_ = text;
    if (!text.isEmpty()) controlTextField()->setText(text);
    return TavrelPickerControl::actionSheetDismissWithDone();
}

// ---- TavrelSliderControl

TavrelSliderControl::TavrelSliderControl(QWidget* parent) : TavrelControl(parent), controlSlider_(new kit::Slider(this)) {
    controlSlider_->setObjectName(QStringLiteral("controlSlider"));
    controlSlider_->setAccessibleName(QStringLiteral("Value"));
    controlSlider_->installEventFilter(this);
}

std::optional<QString> TavrelSliderControl::getContentValue() const {
    // The slider's 0 to 1 is written as a percentage with six decimals, so 0.5 becomes
    // "50.000000".
    return QString::asprintf("%f", controlSlider_->value() * 100.0);
}

void TavrelSliderControl::setContentValue(const std::optional<QString>& value) {
    // A text that is no number reads as 0, as a number field's text would.
    const double v = value ? value->trimmed().toDouble() : 50.0;
    // No value puts the slider in the middle. Numbers are clamped to 0 to 100 before scaling: "25"
    // gives 0.25 and "150" gives 1.
    controlSlider_->setValue(std::clamp(v, 0.0, 100.0) / 100.0);
}

void TavrelSliderControl::layoutSubviews() {
    controlSlider_->setGeometry(rect());
}

bool TavrelSliderControl::eventFilter(QObject* watched, QEvent* event) {
    // Editing ends when the mouse is released over the slider; a release outside its bounds is not
    // reported. The event is then passed on, so the slider still handles the release itself.
    if (watched == controlSlider_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (controlSlider_->rect().contains(mouse->position().toPoint()))
            if (TavrelControlDelegate* d = delegate()) d->controlDidEndEditing(this);
    }
    return TavrelControl::eventFilter(watched, event);
}

// ---- TavrelCheckBoxControl

TavrelCheckBoxControl::TavrelCheckBoxControl(QWidget* parent) : TavrelControl(parent), controlButton_(new kit::Button(this)) {
    controlButton_->setObjectName(QStringLiteral("controlButton"));
    controlButton_->setAccessibleName(QStringLiteral("Tick box"));
    controlButton_->setImageName(QStringLiteral("checkbox.png"));
    controlButton_->setSelectedImageName(QStringLiteral("checkbox-checked.png"));
    controlButton_->resize(kBoxSize, kBoxSize);
    connect(controlButton_, &QAbstractButton::pressed, this, [this] {
        // Toggled before the delegate is told, so both calls see the new state. The value can be
        // dereferenced directly because a tick box always has one, "true" or "false".
        controlButton_->setSelected(!controlButton_->isSelected());
        if (TavrelControlDelegate* d = delegate()) d->dataChanged(*getContentValue());
        if (TavrelControlDelegate* d = delegate()) d->controlDidEndEditing(this);
    });
}

bool TavrelCheckBoxControl::isChecked() const { return controlButton_->isSelected(); }

std::optional<QString> TavrelCheckBoxControl::getContentValue() const {
    return controlButton_->isSelected() ? QStringLiteral("true") : QStringLiteral("false");
}

void TavrelCheckBoxControl::setContentValue(const std::optional<QString>& value) {
    // No value ticks the box. The delegate is told from the pressed handler only, so this method
    // does not call it.
    controlButton_->setSelected(value ? formBoolValue(value) : true);
}

void TavrelCheckBoxControl::layoutSubviews() {
    controlButton_->setGeometry(0, (height() - kBoxSize) / 2, kBoxSize, kBoxSize);
}

}  // namespace tavrel
