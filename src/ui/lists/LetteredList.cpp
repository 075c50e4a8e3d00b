/*
 * Turns a flat table into an index of letters with the open letter's items inserted under it.
 * filterGroups() builds the letters and counts from the controller's items, and
 * openSelectedGroup() fills selectedGroupItems_ when a letter is chosen. With s the open letter's
 * position and c its item count, rows 0 to s are letters, s+1 to s+c are items and the rest are
 * letters shifted down by c. Drawing, taps and voice commands each repeat this arithmetic, so they
 * must change together. The search results table shares the callbacks but has item rows only.
 */
#include "ui/lists/LetteredList.h"

#include <QMap>
#include <algorithm>

#include "brain/core/TavrelBrain.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
const QString kTitle = QStringLiteral("title");
// Every title that does not begin with a Latin letter.
const QString kOthersExpression = QStringLiteral("reg:^[^A-Za-z].*");
}  // namespace

// Serves as row text and as key in groupsInfo_. It cannot collide with a real first letter, as
// those keys are one character long.
const QString TwoViewListWithLoadMore::kOthers = QStringLiteral("Others");
const QColor TwoViewListWithLoadMore::kLetterBackground = QColor::fromRgbF(0.81f, 0.86f, 0.93f, 0.5f);

TwoViewListWithLoadMore::TwoViewListWithLoadMore(XmlElement layout, QWidget* parent)
    : FourViewListWithLoadMore(layout, parent) {
    // Until filterGroups() has run, the whole alphabet is listed without counts.
    for (char c = 'A'; c <= 'Z'; ++c) groups_ << QString(QChar(c));
    groups_ << kOthers;
}

// A letter with no entry in groupsInfo_ is shown bare, as "B" instead of "B (2 friends)".
QString TwoViewListWithLoadMore::letterRowText(const QString& letter) const {
    const auto it = groupsInfo_.constFind(letter);
    return it == groupsInfo_.constEnd() ? letter : QStringLiteral("%1 (%2 friends)").arg(letter, *it);
}

void TwoViewListWithLoadMore::filterGroups() {
    QMap<QString, int> counts;
    int untitled = 0;
    for (int i = 0, n = controllerCount(); i < n; ++i) {
        const QString title = getItemNameAtIndex(i);
        if (title.isEmpty())
            ++untitled;
        else
            ++counts[title.left(1)];  // "a" and "A" are different letters
    }
    QStringList letters = counts.keys();
    for (const QString& l : letters) groupsInfo_.insert(l, QString::number(counts.value(l)));
    // The map's keys come sorted by character code, with "a" after "Z". Ignoring case brings "A"
    // and "a" together, though std::sort promises no order between those two.
    std::sort(letters.begin(), letters.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (untitled > 0 && !letters.contains(kOthers)) {
        // "Others" lists them along with the titles that begin with no Latin letter.
        int others = untitled;
        for (const QString& l : letters)
            if (!(l[0].isLetter() && l[0].unicode() < 128)) others += counts.value(l);
        // With 2 untitled items and 3 titles beginning with "5", the row counts 5. The "5" row
        // stays as well, so those three can be reached from both.
        groupsInfo_.insert(kOthers, QString::number(others));
        letters << kOthers;
    }
    groups_ = letters;
}

void TwoViewListWithLoadMore::layoutTavrelItems() {
    // The letters are recounted before the base class lays out, and TavrelBrain is told last, when
    // the rows are in place.
    filterGroups();
    FourViewListWithLoadMore::layoutTavrelItems();
    TavrelBrain::layoutDidFinished(this);
}

void TwoViewListWithLoadMore::didDeleteItemAtIndex(int) {
    reloadTables();
    TavrelBrain::lazyFetchDidFinished(this);
}

int TwoViewListWithLoadMore::numberOfRows(kit::TableView* t, int) {
    return isResultsTable(t) ? search_.resultCount() : int(groups_.size()) + openCount();
}

int TwoViewListWithLoadMore::heightForRow(kit::TableView* t, kit::IndexPath path) {
    if (isResultsTable(t)) return 55;
    const int s = selectedGroup_, c = openCount();
    // Item rows are 55 high, as in the search results, and letter rows 30. With nothing open c is
    // 0 and no row passes the test.
    return (path.row > s && path.row <= s + c) ? 55 : 30;
}

kit::TableViewCell* TwoViewListWithLoadMore::cellForRow(kit::TableView* t, kit::IndexPath path) {
    const int s = selectedGroup_, c = openCount();
    const int r = path.row;
    const bool itemRow = isResultsTable(t) || (r > s && r <= s + c);
    if (!itemRow) {
        // Undoes the shift: with s = 1 and c = 3, row 5 is letter 2.
        const int g = r <= s ? r : r - c;
        const QString letter = groups_.value(g);
        kit::TableViewCell* cell = t->dequeueReusableCell(QStringLiteral("CellIdentifier"));
        if (!cell) {
            cell = new kit::TableViewCell(kit::TableViewCell::Default, QStringLiteral("CellIdentifier"));
            cell->textLabel()->setFont(kit::font(10, true));
        }
        cell->setBackgroundColor(kLetterBackground);
        cell->setAccessoryType(kit::TableViewCell::NoAccessory);
        cell->textLabel()->setText(letterRowText(letter));
        cell->setAccessibleName(letter);
        return cell;
    }
    // Item rows use their own identifier, so a letter cell is not handed out for them.
    auto* cell = dynamic_cast<TextImageCell*>(t->dequeueReusableCell(QString::fromLatin1(TextImageCell::kIdentifier)));
    if (!cell) cell = new TextImageCell;
    // The optional is read only for an item row, which exists only when c is above 0. With s = 1,
    // row 2 is item 0.
    TavrelItemPtr item = isResultsTable(t) ? search_.result(r) : selectedGroupItems_->value(r - s - 1);
    TextImageCellItemView* view = cell->itemView();
    view->setItemIndex(r);
    const QString title = item ? item->valueText(layout_.attributeFor(kTitle)) : QString();
    view->setTitle(title);
    view->iconView()->showIconAtPath(item ? item->valueText(layout_.attributeFor(QStringLiteral("icon"))) : QString());
    cell->setAccessoryType(kit::TableViewCell::DisclosureIndicator);
    cell->setAccessibleName(title);
    return cell;
}

void TwoViewListWithLoadMore::openSelectedGroup() {
    const QString letter = groups_.value(selectedGroup_);
    // A position outside groups_ yields a null string, and nothing is opened.
    if (letter.isNull()) return;
    const QString titleAttribute = layout_.attributeFor(kTitle);
    QList<TavrelItemPtr> items;
    if (controller_) {
        if (auto found = controller_->itemsToShowIndexedBy(titleAttribute, letter == kOthers ? kOthersExpression : letter))
            items = found->innerArray();
        // The expression needs at least one character, so it cannot match an empty title. Untitled
        // items are added by hand, and contains() keeps any already found from appearing twice.
        if (letter == kOthers)
            for (int i = 0, n = controllerCount(); i < n; ++i)
                if (TavrelItemPtr item = controllerItem(i); item && titleOf(item.get()).isEmpty() && !items.contains(item))
                    items << item;
    }
    // Assigned even when empty, which differs from null: a letter has been opened but has no
    // items.
    selectedGroupItems_ = items;
    if (items.isEmpty()) groupsInfo_.insert(letter, QStringLiteral("No Item Available"));
    table_->reloadData();
    // Items are inserted below the open letter, so its row number equals its position in groups_.
    // The scroll follows the reload because the rows have moved.
    table_->scrollToRow({0, selectedGroup_});
}

void TwoViewListWithLoadMore::didSelectRow(kit::TableView* t, kit::IndexPath path) {
    const int r = path.row;
    if (isResultsTable(t)) {
        // A result row is translated into a position in the controller's list; a negative one
        // selects nothing.
        const int position = getFilterdTavrelItemIndex(r);
        if (controller_ && position >= 0) controller_->selectItemAtIndex(position);
        oldRowsCount_ = 0;
        return;
    }
    // Both values describe the table as it was tapped and must be read before openSelectedGroup()
    // changes them. With s = 1 and c = 3, row 6 is letter 3 and row 3 is item 1.
    const int s = selectedGroup_, c = openCount();
    std::optional<int> g, k;
    if (r <= s)
        g = r;
    else if (r > s + c)
        g = r - c;
    else
        k = r - s - 1;
    if (g) selectedGroup_ = *g;
    if (k) {
        if (controller_) controller_->selectItem(selectedGroupItems_->value(*k));
    } else {
        // Choosing the open letter again fetches its items anew and does not close it.
        openSelectedGroup();
    }
    TavrelBrain::layoutDidFinished(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

bool TwoViewListWithLoadMore::respondToVoiceCommand(const QString&, int index) {
    table_->setEditing(false, false);
    const int s = selectedGroup_, c = openCount(), letters = int(groups_.size());
    // An index outside the commands names no row.
    if (index < 0 || index >= c + letters) return true;
    int row;
    // The spoken choices list items first and letters after them, unlike the rows. With s = 1 and
    // c = 3, index 0 is row 2, index 3 is row 0 and index 5 is row 5.
    if (index < c) {
        row = s + 1 + index;
    } else {
        const int g = index - c;
        row = g <= s ? g : g + c;
    }
    didSelectRow(table_, {0, row});
    return true;
}

bool TwoViewListWithLoadMore::getViewAcousticCommands(QVariantMap& commands) {
    QStringList list;
    if (!isSearchDisplayActive()) {
        // The order here is the one respondToVoiceCommand() decodes. A null item still takes a
        // place, as an empty string, so that later indexes do not slip.
        if (selectedGroupItems_)
            for (const TavrelItemPtr& item : *selectedGroupItems_) list << (item ? titleOf(item.get()) : QString());
        for (const QString& letter : groups_) list << QStringLiteral(".%1").arg(letter);
    }
    commands.insert(QStringLiteral("commands"), list);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("true"));
    commands.insert(QStringLiteral("resultType"), QStringLiteral("selection"));
    return true;
}

std::optional<QStringList> TwoViewListWithLoadMore::getCurrentReadableContent() {
    QStringList content;
    // Positions do not matter here, so null items are left out. The list returned is never empty.
    if (!isSearchDisplayActive() && selectedGroupItems_)
        for (const TavrelItemPtr& item : *selectedGroupItems_)
            if (item) content << titleOf(item.get());
    if (content.isEmpty()) content << QStringLiteral(".");
    return content;
}

std::optional<QString> TwoViewListWithLoadMore::getCurrentContentDescription() {
    if (!selectedGroupItems_ || selectedGroupItems_->isEmpty()) return QStringLiteral("letter");
    return TavrelTableView::getCurrentContentDescription();
}

}  // namespace tavrel
