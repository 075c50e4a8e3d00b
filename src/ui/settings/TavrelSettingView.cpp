/*
 * Shows one item's settings as a table of form fields and hands the edited copy to a controller to
 * be saved. The skeleton read from XML gives the sections and rows; viewDidAppear() turns them
 * into fields registered in container_, and cells then borrow these by attribute id. Field
 * callbacks write values back to item_ and switch Done on or off. A new item may first pass
 * through the presets sheet, which holds listening while it is up. The choice between update and
 * new item is static, so the last form to set it decides for the next Done.
 */
#include "ui/settings/TavrelSettingView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "data/records/TavrelValidator.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/kit/Kit.h"
#include "ui/settings/FormFieldCell.h"

namespace tavrel {

namespace {

// How the next "Done" saves, and the frame the last form was shown with:
// shared by every settings form.
bool gEditingMode = true;
QRect gOriginalFrame;

// Tells which widgets bring the keyboard up. A read-only or disabled line edit does not, so
// focusing one leaves the table's height alone.
bool isTextEntry(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly() && line->isEnabled();
    return qobject_cast<const QTextEdit*>(w) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the presets sheet

TavrelDefaultsActionSheet::TavrelDefaultsActionSheet(const SettingsPresets& presets, QWidget* parent)
    : kit::ActionSheet(presets.title(), parent), presets_(presets) {
    // Buttons go in preset order, so a clicked index can be passed to SettingsPresets::choose() as
    // it is.
    for (const QString& title : presets_.buttonTitles()) addButton(title);
    setCancelButtonIndex(presets_.cancelButtonIndex());
}

// ---------------------------------------------------------------- building

TavrelSettingView::TavrelSettingView(XmlElement settings, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsView"));
    table_ = new kit::TableView(kit::TableView::Grouped, this);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAllowsSelection(false);
    table_->setAllowsSelectionDuringEditing(false);
    table_->viewport()->installEventFilter(this);
    holder_ = new QWidget(this);
    holder_->hide();
    done_ = new QAction(QStringLiteral("Done"), this);
    connect(done_, &QAction::triggered, this, [this] { saveUpdatedItem(); });
    cancel_ = new QAction(QStringLiteral("Cancel"), this);
    connect(cancel_, &QAction::triggered, this, [this] { cancelSettings(); });
    buildViewWithXML(settings);
}

TavrelSettingView::~TavrelSettingView() {
    // Deleting children can move the focus, so the listener goes first. The sheet is deleted here,
    // not left to the QWidget destructor, because its destroyed signal releases sheetHold_, which
    // must still exist then.
    observeKeyboard(false);
    // The sheet may stand in another widget while it is up.
    delete sheet_.data();
    container_.releaseFormFields();
}

void TavrelSettingView::buildViewWithXML(XmlElement settings) {
    // A null element leaves no skeleton and no presets, and the table then has no sections. Fields
    // are not rebuilt here but at the next viewDidAppear().
    skeleton_ = settings.isNull() ? nullptr : SettingsSkeleton::initWithXMLElement(settings);
    presets_ = skeleton_ ? SettingsPresets(skeleton_->optionsStructure().element()) : SettingsPresets();
}

// Edits go to this copy, so the caller's item stays as it was while the form is open. Null clears
// the item.
void TavrelSettingView::setTavrelItem(const TavrelItemPtr& item) { item_ = item ? item->copyWithZone() : nullptr; }

void TavrelSettingView::setSelectedItem(const TavrelItemPtr& item, int index) {
    setTavrelItem(item);
    itemIndex_ = index;
    gEditingMode = true;
}

bool TavrelSettingView::isEditingMode() { return gEditingMode; }
QRect TavrelSettingView::originalFrame() { return gOriginalFrame; }

void TavrelSettingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While the keyboard is up the table is kept shortened, so a resize must not stretch it back
    // over the full view.
    if (!keyboardUp_) table_->setGeometry(rect());
}

bool TavrelSettingView::eventFilter(QObject* watched, QEvent* event) {
    // A touch on the table outside a field puts the keyboard away.
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonPress) resignCurrentField();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- presets

void TavrelSettingView::displayActionSheetFromView(QWidget* host) {
    if (!item_) item_ = std::make_shared<TavrelItem>();
    if (skeleton_ && skeleton_->hasDefaultOptions() && host) {
        // Deleting at once fires the old sheet's destroyed signal now, before take() below.
        // Deleted later, it would release the hold of the new sheet.
        delete sheet_.data();
        sheet_ = new TavrelDefaultsActionSheet(presets_, this);
        sheet_->setObjectName(QStringLiteral("presetsSheet"));
        connect(sheet_, &kit::ActionSheet::clickedButtonAtIndex, this,
                [this](int index) { actionSheetWillDismissWithButtonIndex(index); });
        // A sheet that goes without an answer still gives listening back.
        connect(sheet_, &QObject::destroyed, this, [this] { sheetHold_.release(); });
        sheetHold_.take();
        sheet_->showInView(host);
        return;
    }
    // Without presets, or without a host to show them in, the form opens at once and Done will
    // save a new item.
    gEditingMode = false;
    if (controller_) controller_->didSelectDefaultOption();
}

void TavrelSettingView::actionSheetWillDismissWithButtonIndex(int index) {
    // Listening goes back before the controller is called. The release on the sheet's destroyed
    // signal then finds nothing held.
    sheetHold_.release();
    if (!item_) item_ = std::make_shared<TavrelItem>();
    // Cancel gives Nothing, and neither branch below runs. A service preset leaves the saving mode
    // alone; fillItemUsingServiceID() sets it once a result is there.
    const SettingsPresets::Outcome outcome = presets_.choose(index, *item_);
    if (outcome.kind == SettingsPresets::Outcome::OpenService) {
        if (controller_) controller_->didSelectService(outcome.serviceID);
    } else if (outcome.kind == SettingsPresets::Outcome::ShowForm) {
        gEditingMode = false;
        if (controller_) controller_->didSelectDefaultOption();
    }
}

void TavrelSettingView::fillItemUsingServiceID(const QString& serviceID, const QMap<QString, QString>& values) {
    if (!item_) item_ = std::make_shared<TavrelItem>();
    // The item loses its id even when no preset names the service, so the mode becomes "new"
    // whatever this call answers.
    presets_.fillItemUsingServiceID(serviceID, values, *item_);
    gEditingMode = false;
}

// ---------------------------------------------------------------- appearing

void TavrelSettingView::viewDidAppear() {
    // Done stays off until a change or a loss of focus finds the whole container valid.
    done_->setEnabled(false);
    // The fields must exist before the reload, since cellForRow() takes them from container_.
    buildFormFieldContainer();
    table_->reloadData();
    observeKeyboard(true);
    gOriginalFrame = table_->geometry();
    // The form paints its own light background: painting the screen's
    // stack instead left it grey under every later view of that screen,
    // pooled screens included (a grid drawing no background of its own
    // then showed white labels on grey).
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(214, 219, 228));
    setPalette(p);
}

void TavrelSettingView::viewWillDisappear() {
    table_->reloadData();
    observeKeyboard(false);
}

void TavrelSettingView::layoutTavrelItems() { table_->reloadData(); }

void TavrelSettingView::buildFormFieldContainer() {
    // The container lets go of the old fields before they are scheduled for deletion.
    // deleteLater() keeps them alive until control is back in the event loop, so cells can still
    // refer to them until viewDidAppear() reloads the table.
    container_.releaseFormFields();
    for (const QPointer<FormField>& f : fields_)
        if (f) f->deleteLater();
    fields_.clear();
    if (!skeleton_) return;
    for (int section = 0; section < skeleton_->getNumberOfSections(); ++section) {
        for (int row = 0; row < skeleton_->getNumberOfRowsInSection(section); ++row) {
            const QString id = skeleton_->getAttributeIDOfSection(section, row);
            if (id.isEmpty()) continue;
            const AttributePtr attribute = controller_ ? controller_->tavrelViewAttributeStructureForID(this, id) : nullptr;
            // A row the controller cannot describe has no field: the container
            // keys its fields by the attribute's id.
            if (!attribute) continue;
            auto* field = new FormField(QRectF(), this, holder_);
            // The type decides the control, so it is set before validators, limits and content are
            // given to tavrelControl().
            field->configureControlWithType(TavrelControlTypeTable::controlTypeForAttributeType(attribute->type()));
            kit::setTag(field, kFieldTag);
            FormFieldCell::styleForRow(field);
            field->tavrelControl()->setValidators(attribute->validators());
            if (auto* date = qobject_cast<TavrelDatePickerControl*>(field->tavrelControl()))
                date->setDateLimits(attribute->minDate(), attribute->maxDate());
            field->setFieldID(attribute->attributeID());
            field->setDataSourceID(attribute->dataSourceID());
            field->setLabelText(attribute->label());
            field->tavrelControl()->setContentValue(attribute->type() == QLatin1String("Url") ? QStringLiteral("http://")
                                                                                          : QString(""));
            if (item_ && item_->attributesValues().contains(id)) {
                field->tavrelControl()->setContentValue(item_->valueText(id));
                field->validate();
                FormFieldCell::showFromStart(field);
            }
            container_.addFormFieldToContainer(field);
            fields_.append(field);
        }
    }
}

// ---------------------------------------------------------------- table

int TavrelSettingView::numberOfSections(kit::TableView*) { return skeleton_ ? skeleton_->getNumberOfSections() : 0; }

int TavrelSettingView::numberOfRows(kit::TableView*, int section) {
    return skeleton_ ? skeleton_->getNumberOfRowsInSection(section) : 0;
}

kit::TableViewCell* TavrelSettingView::cellForRow(kit::TableView* table, kit::IndexPath path) {
    auto* cell = static_cast<FormFieldCell*>(table->dequeueReusableCell(QStringLiteral("Cell")));
    if (!cell) cell = new FormFieldCell(QStringLiteral("Cell"), holder_);
    const QString id = skeleton_ ? skeleton_->getAttributeIDOfSection(path.section, path.row) : QString();
    // This runs for each row, with null when the row has no id, because a reused cell may still
    // carry the field of another row.
    cell->putField(id.isEmpty() ? nullptr : container_.getFormFieldForID(id));
    return cell;
}

QWidget* TavrelSettingView::viewForHeader(kit::TableView*, int section) {
    auto* label = new QLabel(skeleton_ ? skeleton_->getTitleOfSection(section) : QString());
    label->setTextFormat(Qt::PlainText);
    // A long section title takes a second line rather than being cut.
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setContentsMargins(20, 12, 10, 4);
    label->setFont(kit::font(15, true));
    label->setStyleSheet(QStringLiteral("color: #4c566c; background: transparent;"));
    return label;
}

int TavrelSettingView::heightForHeader(kit::TableView* table, int section) {
    // Measures a throwaway header built like the real one, so font, margins and wrapping match.
    // While the viewport has no width, the table's own stands in. A measured height of 30 becomes
    // 44, one of 62 stays 62.
    const std::unique_ptr<QWidget> probe(viewForHeader(table, section));
    const int width = table->viewport()->width() > 0 ? table->viewport()->width() : table->width();
    return std::max(44, probe->heightForWidth(width));
}

// ---------------------------------------------------------------- fields

std::optional<QList<DataSourceItemPtr>> TavrelSettingView::getDataSourceByID(const QString& dataSourceID) {
    // Without a controller the answer is an empty list, not nullopt.
    return controller_ ? controller_->getDataSourceByID(dataSourceID) : QList<DataSourceItemPtr>();
}

bool TavrelSettingView::fieldGotFoucssed(FormField* field) {
    // Done waits until fieldDataChanged() or fieldLoseFocussed() has checked the container again.
    done_->setEnabled(false);
    container_.setCurrentFocusedField(field);
    setSelectedCellPath(generateIndexPathFromCurrentFocusedFormField());
    return true;
}

bool TavrelSettingView::fieldOnReturn(FormField* field) {
    FormField* next = container_.getNextFormField(field);
    if (next) {
        // The next field is focused before this one resigns. The other way round, focus could pass
        // through nothing, which focusChanged() takes as the keyboard going away.
        next->becomeFirstResponder();
        container_.setCurrentFocusedField(next);
    }
    field->resignFirstResponder();
    if (next) setSelectedCellPath(generateIndexPathFromCurrentFocusedFormField());
    return true;
}

bool TavrelSettingView::fieldDataChanged(FormField*) {
    done_->setEnabled(container_.isValid());
    return true;
}

bool TavrelSettingView::fieldLoseFocussed(FormField* field) {
    done_->setEnabled(container_.isValid());
    storeValueOf(field);
    return true;
}

void TavrelSettingView::storeValueOf(FormField* field) {
    if (!field || !item_) return;
    const std::optional<QString> value = field->tavrelControl()->getContentValue();
    // A control without a value stores an empty string, so a cleared field replaces the older
    // value rather than leaving it.
    item_->setValue(field->fieldID(), value.value_or(QString("")));
}

void TavrelSettingView::resignCurrentField() {
    FormField* current = container_.currentFocusedField();
    if (!current) return;
    current->resignFirstResponder();
    // Whether or not the control reported it, the value reaches the item.
    storeValueOf(current);
}

std::optional<kit::IndexPath> TavrelSettingView::generateIndexPathFromCurrentFocusedFormField() const {
    FormField* field = container_.currentFocusedField();
    if (!field || !skeleton_) return std::nullopt;
    // Turns a position counted over the whole form into section and row by taking off each
    // section's rows in turn. With sections of 3 and 2 rows, position 4 is not below 3, becomes 1,
    // and gives section 1, row 1.
    int position = container_.indexOfFormFieldForId(field->fieldID());
    for (int section = 0; section < skeleton_->getNumberOfSections(); ++section) {
        const int rows = skeleton_->getNumberOfRowsInSection(section);
        if (position < rows) return kit::IndexPath{section, position};
        position -= rows;
    }
    return std::nullopt;
}

void TavrelSettingView::setSelectedCellPath(std::optional<kit::IndexPath> path) {
    // A first selection does not scroll here; the keyboard's animation callback brings that row
    // into sight.
    const std::optional<kit::IndexPath> old = selectedCellPath_;
    selectedCellPath_ = path;
    // Moving from one row to another keeps the new one in sight.
    if (old && path && *old != *path) table_->scrollToRow(*path);
}

// ---------------------------------------------------------------- keyboard

void TavrelSettingView::observeKeyboard(bool on) {
    if (!on) {
        // Disconnecting also makes the handle test false, so a later call can connect again.
        QObject::disconnect(focusConnection_);
        return;
    }
    // A second connection would handle each focus change twice if the view appears again without
    // having disappeared.
    if (focusConnection_) return;
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
}

void TavrelSettingView::focusChanged(QWidget*, QWidget* now) {
    // Text entries outside this form do not count: focus on one of them, or on nothing, puts the
    // keyboard away if it was up.
    const bool typing = now && isTextEntry(now) && isAncestorOf(now);
    if (typing)
        keyboardDidShow();
    else if (keyboardUp_)
        keyboardWillHide();
}

void TavrelSettingView::keyboardDidShow(int keyboardHeight) {
    // Shrunk once: a second field taking the keyboard leaves the height.
    if (table_->geometry().height() != gOriginalFrame.height()) return;
    keyboardUp_ = true;
    const double h = table_->geometry().height();
    // Takes off the table's share of what the keyboard covers, less 5 points. With kScreenHeight
    // at 480, a table 400 high loses 400 / 480 * 216 = 180 and ends at 225.
    const int shrunk = int(h - (h / kit::kScreenHeight) * keyboardHeight + 5);
    QRect r = table_->geometry();
    r.setHeight(shrunk);
    kit::animate(table_, "geometry", r, 200, [this] {
        if (selectedCellPath_) table_->scrollToRow(*selectedCellPath_);
    });
}

void TavrelSettingView::keyboardWillHide() {
    keyboardUp_ = false;
    kit::animate(table_, "geometry", gOriginalFrame, 200);
}

void TavrelSettingView::restoreFrame() {
    keyboardUp_ = false;
    // A running animation would go on setting the geometry and undo the frame set next. Before any
    // form has appeared gOriginalFrame is invalid, and the full rect is used.
    kit::stopAnimation(table_, "geometry");
    table_->setGeometry(gOriginalFrame.isValid() ? gOriginalFrame : rect());
}

// ---------------------------------------------------------------- closing

void TavrelSettingView::saveUpdatedItem() {
    // The field being edited may not have lost focus yet, so its text must reach item_ before the
    // item is handed over.
    resignCurrentField();
    if (!controller_ || !item_) return;
    if (gEditingMode)
        controller_->saveUpdatedItem(item_, itemIndex_);
    else
        controller_->saveNewItem(item_);
}

void TavrelSettingView::cancelSettings() {
    // The last value goes into the form's own copy only; the controller is not given the item.
    resignCurrentField();
    restoreFrame();
    if (controller_) controller_->cancelSettings();
}

// Closes like Cancel, but without storing the focused field's value first.
void TavrelSettingView::didChangeItemAtIndex(int) {
    restoreFrame();
    if (controller_) controller_->cancelSettings();
}

}  // namespace tavrel
