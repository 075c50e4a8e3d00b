/*
 * Fills two kinds of list from the controller's items and turns the same items into titles and
 * sentences for voice control and reading aloud. The table callbacks serve both the main table and
 * the search results table, so they first ask which one is calling; a row of the results is mapped
 * back to its place in the full list before the controller acts on it. In the load-more list,
 * numberOfItems_ separates item rows from the Load More row, oldRowsCount_ says where reading
 * starts, and sentenceRows_ links each sentence to the row to highlight.
 */
#include "ui/lists/LoadMoreLists.h"

#include <QLabel>

#include "brain/core/TavrelBrain.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
const QString kTitle = QStringLiteral("title");
const QString kIcon = QStringLiteral("icon");

// Both lists describe their voice commands in this form: the entries, the mark that they are
// indexed, and a selection as the result.
void fillSelectionCommands(QVariantMap& commands, const QStringList& list) {
    commands.insert(QStringLiteral("commands"), list);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("true"));
    commands.insert(QStringLiteral("resultType"), QStringLiteral("selection"));
}
}  // namespace

const QColor GroupedListWithAddCellView::kLockedItemBackground(235, 235, 235);

// ================================================================ grouped list

GroupedListWithAddCellView::GroupedListWithAddCellView(XmlElement layout, QWidget* parent)
    : TavrelTableView(layout, kit::TableView::Grouped, QRect(0, 0, 320, 420), parent) {
    // Rows can still be chosen in edit mode, where cellForRow gives item rows a disclosure arrow.
    table_->setAllowsSelectionDuringEditing(true);
}

int GroupedListWithAddCellView::numberOfSections(kit::TableView* t) {
    // Search results have no add row.
    return hasAddSection() && !isResultsTable(t) ? 2 : 1;
}

int GroupedListWithAddCellView::numberOfRows(kit::TableView* t, int section) {
    // Section 1 exists only in the main table and holds just the add row.
    if (section == 1) return 1;
    return isResultsTable(t) ? search_.resultCount() : controllerCount();
}

QWidget* GroupedListWithAddCellView::viewForHeader(kit::TableView* t, int section) {
    // The results table and the add section go without a header.
    if (section != 0 || isResultsTable(t)) return nullptr;
    auto* label = new QLabel(layout_.staticComponentsValues().value(QStringLiteral("sectionLabel")));
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::font(12, true));
    label->setContentsMargins(20, 12, 10, 4);
    label->setStyleSheet(QStringLiteral("background: transparent; color: rgb(76, 86, 108);"));
    return label;
}

kit::TableViewCell* GroupedListWithAddCellView::cellForRow(kit::TableView* t, kit::IndexPath path) {
    kit::TableViewCell* cell = t->dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell) cell = new kit::TableViewCell(kit::TableViewCell::Default, QStringLiteral("Cell"));
    // A reused cell may still carry the arrow from edit mode or from another row.
    cell->setAccessoryType(kit::TableViewCell::NoAccessory);
    if (path.section == 1) {
        cell->setBackgroundColor(Qt::white);
        cell->textLabel()->setText(layout_.staticComponentsValues().value(QStringLiteral("addLabel")));
        cell->setAccessibleName(cell->textLabel()->text());
        return cell;
    }
    TavrelItemPtr item = itemForRow(t, path.row);
    const QString title = item ? item->valueText(layout_.attributeFor(kTitle)) : QString();
    // The number is for the eye and for choosing by voice; the accessible name below is the title
    // alone.
    cell->textLabel()->setText(QStringLiteral("%1. %2").arg(path.row + 1).arg(title));
    cell->setAccessibleName(title);
    if (t->isEditing()) cell->setAccessoryType(kit::TableViewCell::DisclosureIndicator);
    // Either of the two lowest bits is enough: flags 5 gives 5 & 3 = 1 and a white row, flags 4
    // gives 0 and a grey one. A missing item is grey too.
    cell->setBackgroundColor(item && (item->flags() & 3) ? QColor(Qt::white) : kLockedItemBackground);
    return cell;
}

void GroupedListWithAddCellView::didSelectRow(kit::TableView* t, kit::IndexPath path) {
    if (controller_) {
        if (isResultsTable(t)) {
            // Row 0 of the results may be item 7 of the list, so the row number cannot go to the
            // controller directly. A negative position chooses nothing.
            const int position = getFilterdTavrelItemIndex(path.row);
            if (position >= 0) controller_->selectItemAtIndex(position);
        } else if (path.section == 1) {
            controller_->addItemAtLastIndex();
        } else {
            controller_->selectItemAtIndex(path.row);
        }
    }
    t->deselectRow(path);
}

bool GroupedListWithAddCellView::canEditRow(kit::TableView* t, kit::IndexPath path) {
    // Results rows and the add row are never editable here; the flags test is the one that colours
    // the row white.
    if (!controller_ || !controller_->isDeleteEnabled() || path.section != 0 || isResultsTable(t)) return false;
    TavrelItemPtr item = controllerItem(path.row);
    return item && (item->flags() & 3);
}

void GroupedListWithAddCellView::commitDelete(kit::TableView*, kit::IndexPath path) {
    if (path.section == 0 && controller_) controller_->deleteItemAtIndex(path.row);
}

void GroupedListWithAddCellView::didDeleteItemAtIndex(int) {
    // The model has dropped the item: the rows are counted again.
    layoutTavrelItems();
}

void GroupedListWithAddCellView::layoutTavrelItems() {
    TavrelTableView::layoutTavrelItems();
    reloadTables();
    speakContent();
    // While the model stands reset, the brain is not told that the layout has finished.
    if (!controller_ || !controller_->isModelHasBeenReset()) TavrelBrain::layoutDidFinished(this);
}

QString GroupedListWithAddCellView::getItemNameAtIndex(int index) {
    TavrelItemPtr item = controllerItem(index);
    return item ? titleOf(item.get()) : QString();
}

void GroupedListWithAddCellView::setAllowedToSpeak(bool allowed) {
    TavrelTableView::setAllowedToSpeak(allowed);
    if (allowed) speakContent();
}

void GroupedListWithAddCellView::speakContent() {
    // Without permission to speak nothing is prepared; setAllowedToSpeak comes back here once it
    // is granted.
    if (!getAllowedToSpeak()) return;
    buildContextCommands();
    buildCurrentSpeakableContext();
}

bool GroupedListWithAddCellView::buildContextCommands() {
    // The base clears the old commands first, so repeated calls do not pile up titles.
    TavrelTableView::buildContextCommands();
    const int n = controllerCount();
    for (int i = 0; i < n; ++i)
        if (TavrelItemPtr item = controllerItem(i)) contextCommands_ << titleOf(item.get());
    return true;
}

bool GroupedListWithAddCellView::getViewAcousticCommands(QVariantMap& commands) {
    QStringList titles;
    // During a search no titles are offered, but the map is still filled, with an empty list.
    if (!isSearchDisplayActive()) {
        const int n = controllerCount();
        for (int i = 0; i < n; ++i) {
            TavrelItemPtr item = controllerItem(i);
            const QString title = item ? titleOf(item.get()) : QString();
            if (!title.isNull()) titles << title;
        }
    }
    fillSelectionCommands(commands, titles);
    return true;
}

std::optional<QStringList> GroupedListWithAddCellView::getCurrentReadableContent() {
    QStringList content;
    const bool results = isSearchDisplayActive();
    const int n = results ? search_.resultCount() : controllerCount();
    for (int i = 0; i < n; ++i) {
        TavrelItemPtr item = results ? search_.result(i) : controllerItem(i);
        const QString title = item ? titleOf(item.get()) : QString();
        // The number is the item's place in the list, so an item without a title leaves a gap:
        // "A", none, "C" gives "1. A." and "3. C.".
        if (!title.isNull()) content << QStringLiteral("%1. %2.").arg(i + 1).arg(title);
    }
    return content;
}

// ================================================================ load-more list

FourViewListWithLoadMore::FourViewListWithLoadMore(XmlElement layout, QWidget* parent)
    : TavrelTableView(layout, kit::TableView::Plain, QRect(0, 0, 320, 420), parent) {
    table_->setRowHeight(55);
}

int FourViewListWithLoadMore::numberOfRows(kit::TableView* t, int) {
    if (isResultsTable(t)) return search_.resultCount();
    // Kept for cellForRow, didSelectRow and canEditRow, so that they draw the line between items
    // and Load More where this count drew it.
    numberOfItems_ = controllerCount();
    const int total = controller_ ? controller_->totalTavrelItems() : 0;
    // With 20 of 45 items loaded there are 21 rows and row 20 is Load More; with 45 of 45 there
    // are 45 rows and no extra one.
    return numberOfItems_ < total ? numberOfItems_ + 1 : numberOfItems_;
}

kit::TableViewCell* FourViewListWithLoadMore::cellForRow(kit::TableView* t, kit::IndexPath path) {
    // Row numbers start at 0, so the first one past the items is the Load More row. The results
    // table has none.
    if (!isResultsTable(t) && path.row >= numberOfItems_) {
        auto* cell = dynamic_cast<LoadMoreViewCell*>(t->dequeueReusableCell(QString::fromLatin1(LoadMoreViewCell::kIdentifier)));
        if (!cell) cell = new LoadMoreViewCell;
        cell->totalItemsLabel()->setText(
            QStringLiteral("total items %1").arg(controller_ ? controller_->totalTavrelItems() : 0));
        cell->setAccessoryType(kit::TableViewCell::NoAccessory);
        return cell;
    }
    auto* cell = dynamic_cast<FourViewCell*>(t->dequeueReusableCell(QString::fromLatin1(FourViewCell::kIdentifier)));
    if (!cell) cell = new FourViewCell;
    TavrelItemPtr item = itemForRow(t, path.row);
    FourViewCellItemView* view = cell->itemView();
    view->setItemIndex(path.row);
    const QString title = item ? item->valueText(layout_.attributeFor(kTitle)) : QString();
    view->setTitle(QStringLiteral("%1. %2").arg(path.row + 1).arg(title));
    view->setInfo(item ? item->valueText(layout_.attributeFor(QStringLiteral("info"))) : QString());
    view->setDescription(item ? item->valueText(layout_.attributeFor(QStringLiteral("description"))) : QString());
    // An empty path clears the icon, so a reused row does not keep the picture of its former item.
    view->iconView()->showIconAtPath(item ? item->valueText(layout_.attributeFor(kIcon)) : QString());
    // A reused row loses the highlight of the row it showed before.
    view->setBackgroundColor(Qt::white);
    cell->setAccessibleName(title);
    return cell;
}

void FourViewListWithLoadMore::didSelectRow(kit::TableView* t, kit::IndexPath path) {
    if (!controller_) return;
    if (isResultsTable(t)) {
        const int position = getFilterdTavrelItemIndex(path.row);
        if (position >= 0) controller_->selectItemAtIndex(position);
        // Choosing an item ends the reading of new rows only; the next reading starts at the first
        // row.
        oldRowsCount_ = 0;
    } else if (path.row >= numberOfItems_) {
        TavrelBrain::contextChanged();
        // Copied before loading, because numberOfItems_ changes whenever the table counts its
        // rows. If 20 rows were shown, reading goes on at index 20, spoken as number 21.
        const int shown = numberOfItems_;
        controller_->loadMore();
        oldRowsCount_ = shown;
    } else {
        controller_->selectItemAtIndex(path.row);
        oldRowsCount_ = 0;
    }
}

bool FourViewListWithLoadMore::canEditRow(kit::TableView* t, kit::IndexPath path) {
    if (!controller_ || !controller_->isDeleteEnabled()) return false;
    // The Load More row is left out, since it stands for no item.
    return isResultsTable(t) ? path.row < search_.resultCount() : path.row < numberOfItems_;
}

void FourViewListWithLoadMore::commitDelete(kit::TableView* t, kit::IndexPath path) {
    if (!controller_) return;
    // As with choosing, a results row is translated to its place in the full list first, or the
    // wrong item would be deleted.
    const int position = isResultsTable(t) ? getFilterdTavrelItemIndex(path.row) : path.row;
    if (position >= 0) controller_->deleteItemAtIndex(position);
}

void FourViewListWithLoadMore::didDeleteItemAtIndex(int) {
    reloadTables();
    // The remaining rows are read again.
    TavrelBrain::lazyFetchDidFinished(this);
}

void FourViewListWithLoadMore::totalItemsChangedTo(int total) {
    // The reload counts the rows again, which brings up the Load More row or renews the total on
    // it. With no items shown yet, nothing is reloaded here.
    if (numberOfItems_ != 0 && numberOfItems_ < total) table_->reloadData();
}

void FourViewListWithLoadMore::layoutTavrelItems() {
    TavrelTableView::layoutTavrelItems();
    reloadTables();
    // Both reports are held back while the model stands reset.
    if (!controller_ || !controller_->isModelHasBeenReset()) {
        TavrelBrain::layoutDidFinished(this);
        TavrelBrain::lazyFetchDidFinished(this);
    }
}

void FourViewListWithLoadMore::refresh() {
    TavrelTableView::refresh();
    // Reading starts from the first row again, and the count stays 0 until the table next asks for
    // its rows; until then didStartReadingFromBeginning has nothing to scroll.
    oldRowsCount_ = 0;
    numberOfItems_ = 0;
}

bool FourViewListWithLoadMore::respondToVoiceCommand(const QString& command, int index) {
    // A spoken choice goes through selectItemByIndex and not didSelectRow, so the reading start
    // has to be reset here as well.
    oldRowsCount_ = 0;
    return TavrelTableView::respondToVoiceCommand(command, index);
}

QString FourViewListWithLoadMore::getItemNameAtIndex(int index) {
    TavrelItemPtr item = controllerItem(index);
    return item ? titleOf(item.get()) : QString();
}

bool FourViewListWithLoadMore::getViewAcousticCommands(QVariantMap& commands) {
    // Rows are chosen by their number only.
    QStringList entries;
    // One null entry for each item keeps the list as long as the number of rows that can be
    // chosen; Load More is not among them.
    if (!isSearchDisplayActive())
        for (int i = 0, n = controllerCount(); i < n; ++i) entries << QString();
    fillSelectionCommands(commands, entries);
    return true;
}

// Joins the values of the given components, each with a leading space and a closing " .". Values
// "Rain" and "2 h" give " Rain . 2 h ."; a null value adds nothing, so an item without any yields
// an empty text. The item must not be null.
QString FourViewListWithLoadMore::sentenceFor(const TavrelItem* item, const QStringList& components) {
    QString text;
    for (const QString& id : components) {
        QString value;
        if (id == kIcon) {
            const QString attribute = layout_.attributeFor(kIcon);
            // The picture's path is not read out. With the icon mapped to the attribute "img", the
            // text comes from "img_description".
            if (!attribute.isNull()) value = item->valueText(attribute + QStringLiteral("_description"));
        } else {
            value = getLabelValueForComponentID(id, item);
        }
        if (!value.isNull()) text += QStringLiteral(" %1 .").arg(value);
    }
    return text;
}

std::optional<QStringList> FourViewListWithLoadMore::getCurrentReadableContent() {
    QStringList content;
    // Filled in step with content: each sentence added below adds one row, so that a sentence's
    // index finds its row.
    sentenceRows_.clear();
    if (isSearchDisplayActive()) {
        QStringList components;
        // Results speak just the components that are marked as spoken and mapped to an attribute,
        // in this order.
        for (const QString& id : {kIcon, kTitle, QStringLiteral("info"), QStringLiteral("description")})
            if (getMappingProbertyFor(QStringLiteral("spoken"), id) && !layout_.attributeFor(id).isNull())
                components << id;
        for (int i = 0; i < search_.resultCount(); ++i) {
            TavrelItemPtr item = search_.result(i);
            const QString text = item ? sentenceFor(item.get(), components) : QString();
            if (text.isEmpty()) continue;
            content << QStringLiteral("%1) %2.").arg(i + 1).arg(text);
            sentenceRows_ << -1;  // the results table is not highlighted
        }
        return content;
    }
    // A fixed order: icon description, title, info, description, then any
    // other spoken component as written.
    const QStringList spoken = getSpokenComponentes();
    QStringList components;
    for (const QString& id : {kIcon, kTitle, QStringLiteral("info"), QStringLiteral("description")})
        if (spoken.contains(id)) components << id;
    for (const QString& id : spoken)
        if (!components.contains(id)) components << id;
    // With 20 old rows and 40 items now, the sentences run from "21)" to "40)" and sentence 0
    // belongs to row 20. If row 21 has nothing to say, sentence 1 belongs to row 22.
    for (int i = oldRowsCount_, n = controllerCount(); i < n; ++i) {
        TavrelItemPtr item = controllerItem(i);
        const QString text = item ? sentenceFor(item.get(), components) : QString();
        if (text.isEmpty()) continue;
        content << QStringLiteral("%1) %2.").arg(i + 1).arg(text);
        sentenceRows_ << i;
    }
    return content;
}

void FourViewListWithLoadMore::setRowHighlight(int row, bool on) {
    // Also takes in the -1 of a sentence without a row.
    if (row < 0 || row >= table_->numberOfRows(0)) return;
    // The cast gives null for a Load More row or when there is no cell, and then nothing is
    // coloured.
    if (auto* cell = dynamic_cast<FourViewCell*>(table_->cellForRow({0, row})))
        cell->itemView()->setBackgroundColor(on ? kReadingHighlight : QColor(Qt::white));
}

bool FourViewListWithLoadMore::didStartReadingFromBeginning() {
    if (numberOfItems_ == 0) return true;
    if (table_->numberOfRows(0) > 0) table_->scrollToRow({0, 0});
    // cellForRow paints each row white, so the reload removes a highlight left by an earlier
    // reading.
    table_->reloadData();
    return true;
}

bool FourViewListWithLoadMore::didStartReadingItemAtIndex(int index) {
    const int row = rowOfSentence(index);
    // A sentence from the search results, or an index past the last content, has no row; reading
    // goes on without a highlight.
    if (row < 0) return true;
    setRowHighlight(row, true);
    // In navigation mode the list does not follow the reading.
    if (!TavrelBrain::isNavigationMode() && row < table_->numberOfRows(0)) table_->scrollToRow({0, row});
    return true;
}

bool FourViewListWithLoadMore::didFinishReadingItemAtIndex(int index) {
    setRowHighlight(rowOfSentence(index), false);
    return true;
}

}  // namespace tavrel
