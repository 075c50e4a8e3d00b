/*
 * Holds a model's item list and keeps it in step with the server. The request methods of the item,
 * source and skill models build a path, parameters and sometimes an XML body, then pass them to
 * the engine together with the model. The reply callbacks change the list and post a notification,
 * which tells screens to read again through the getters. A missing list is a valid state, found
 * after a reset, so the readers check for it first. Positions shift as the list changes, so
 * replies are matched by item id and turned into a position only when posting.
 */
#include "data/models/TavrelModel.h"

#include <QRegularExpression>

#include "core/NotificationCenter.h"
#include "data/models/ModelHooks.h"
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"
#include "data/util/Util.h"

namespace tavrel {

const QString TavrelBaseModel::kModelDataChanged = QStringLiteral("ModelDataChangedNotification");
const QString TavrelBaseModel::kModelTotalItemsChanged = QStringLiteral("ModelTotalItemsChangedNotification");
const QString TavrelBaseModel::kModelSelectedItemChanged = QStringLiteral("ModelSelectedItemChangedNotification");
const QString TavrelBaseModel::kModelItemChanged = QStringLiteral("ModelItemChangedNotification");
const QString TavrelBaseModel::kModelItemDeleted = QStringLiteral("ModelItemDeletedNotification");
const QString TavrelBaseModel::kModelItemError = QStringLiteral("ModelItemErrorNotification");
const QString TavrelBaseModel::kModelItemCancelRequest = QStringLiteral("ModelItemCancelRequestNotification");
const QString TavrelBaseModel::kModelListFailed = QStringLiteral("ModelListFailedNotification");
const QString TavrelBaseModel::kItemIndexKey = QStringLiteral("itemIndex");
const QString TavrelBaseModel::kErrorMessageKey = QStringLiteral("ErrorMessage");
const QString SkillModel::kSkillModelID = QStringLiteral("Tavrel_Skill_Model");

namespace {

const QString kSuperPrefix = QStringLiteral("super.");

// Text without its diacritics, for comparisons that ignore them.
QString foldDiacritics(const QString& text) {
    // Decomposition splits an accented letter into its base and a combining mark, so "é" becomes
    // "e" plus U+0301 and the loop below drops the mark: "café" comes out as "cafe". The
    // compatibility form also unfolds characters such as the "fi" ligature into plain letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            out.append(c);
    return out;
}

// A null item gives a null string, so paths can be built without checking for a skill first.
QString idOf(const TavrelItemPtr& item) { return item ? item->itemID() : QString(); }

}  // namespace

void TavrelBaseModel::post(const QString& name) const {
    NotificationCenter::defaultCenter().post(name, notificationObject());
}

void TavrelBaseModel::postWithIndex(const QString& name, int index) const {
    NotificationCenter::defaultCenter().post(name, notificationObject(),
                                             {{kItemIndexKey, QString::number(index)}});
}

TavrelModel::TavrelModel(HttpClient* client) : engine_(std::make_unique<TavrelEngine>(client)) {}

TavrelModel::~TavrelModel() {
    // Nothing may come back to a model that is gone.
    engine_->terminatePendingRequests();
    // The engine is a member and is destroyed only after this body has run, so its link to the
    // model is cut here.
    engine_->setTavrelModel(nullptr);
}

void TavrelModel::initWithXMLElement(XmlElement element) {
    // If the element yields no definition, the model keeps the values it had.
    if (auto definition = TavrelModelDefinition::initWithXMLElement(element)) initWithDefinition(*definition);
}

void TavrelModel::initWithDefinition(const TavrelModelDefinition& definition) {
    modelID_ = definition.modelID();
    isDeletable_ = definition.isDeletable();
    fetchingListDelay_ = definition.fetchingListDelay();
    attributes_ = definition.attributes();
    itemIdentifierId_ = definition.itemIdentifierId();
}

bool TavrelModel::getConnectionType() const {
    // Without an active skill the answer is false, whatever the model's own definition holds.
    return activeSkill_ && Util::boolValue(activeSkill_->valueText(QStringLiteral("secure")));
}

// ---- reading ---------------------------------------------------------------

int TavrelModel::getTavrelItemsCount() const { return tavrelItems_ ? int(tavrelItems_->count()) : 0; }

int TavrelModel::getEnabledTavrelItemsCount() const {
    // Empty entries and hidden items are skipped, so the result can be lower than
    // getTavrelItemsCount().
    if (!tavrelItems_) return 0;
    int n = 0;
    for (const TavrelItemPtr& item : *tavrelItems_)
        if (item && !item->hidden()) ++n;
    return n;
}

TavrelItemPtr TavrelModel::getItemAtIndex(int index) const {
    // Negative positions stop here, which lets callers probe around an index. The upper end is
    // left to objectAtIndex().
    if (!tavrelItems_ || index < 0) return nullptr;
    return tavrelItems_->objectAtIndex(index);
}

TavrelItemPtr TavrelModel::getItemForID(const QString& itemID) const {
    return tavrelItems_ ? tavrelItems_->objectForID(itemID) : nullptr;
}

// Callers compare the result with kNotListed before using it as a position, so the dictionary has
// to answer an unknown id with that same value.
int TavrelModel::getIndexForID(const QString& itemID) const {
    return tavrelItems_ ? tavrelItems_->indexForID(itemID) : kNotListed;
}

int TavrelModel::getIndexForItem(const TavrelItemPtr& item) const {
    return item ? getIndexForID(item->itemID()) : kNotListed;
}

TavrelItemPtr TavrelModel::getLastItem() const { return tavrelItems_ ? tavrelItems_->lastObject() : nullptr; }

bool TavrelModel::hasListPosition(int index) const { return tavrelItems_ && index >= 0 && index < tavrelItems_->count(); }

AttributePtr TavrelModel::getAttributeWithID(const QString& attributeID) const {
    // "super.city" looks up "city" in the parent model's own map. The prefix is removed once and
    // the map is read directly, so the lookup climbs one level only. Without a parent the result
    // is null.
    if (attributeID.startsWith(kSuperPrefix)) {
        const std::shared_ptr<TavrelModel> parent = parentModel();
        return parent ? parent->attributes_.value(attributeID.mid(kSuperPrefix.size())) : nullptr;
    }
    return attributes_.value(attributeID);
}

std::shared_ptr<TavrelIndexedDictionary> TavrelModel::getTavrelItemsIndexedBy(const QString& attributeID,
                                                                              const QString& value) const {
    // Having no list gives an empty result, not null, so callers can go through it without a
    // check.
    if (!tavrelItems_) return std::make_shared<TavrelIndexedDictionary>();
    // The first four characters select the mode. "reg:caf.*" matches "Café Rio" because pattern
    // and value are both folded, while "reg:caf" does not, since the whole value must match.
    // Without "reg:" the text is a plain, case-sensitive prefix.
    if (value.startsWith(QLatin1String("reg:"))) {
        // Whole match, ignoring case and diacritics.
        const QRegularExpression expression(QRegularExpression::anchoredPattern(foldDiacritics(value.mid(4))),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
        // A pattern that does not compile selects nothing; it does not fall back to the full list.
        if (!expression.isValid()) return std::make_shared<TavrelIndexedDictionary>();
        return tavrelItems_->filteredArrayUsingPredicate([&](const TavrelItemPtr& item) {
            // An item lacking the attribute is left out even when the pattern would accept empty
            // text, as "reg:.*" does.
            if (!item || !item->attributesValues().contains(attributeID)) return false;
            return expression.match(foldDiacritics(item->valueText(attributeID))).hasMatch();
        });
    }
    return tavrelItems_->filteredArrayUsingPredicate([&](const TavrelItemPtr& item) {
        if (!item || !item->attributesValues().contains(attributeID)) return false;
        const ItemValue v = item->attributesValues().value(attributeID);
        // List values do not match by prefix. An empty prefix selects each item whose value for
        // this attribute is not a list.
        return !v.isList() && v.text().startsWith(value);
    });
}

TavrelItemPtr TavrelModel::getEmptyNewItem() const {
    auto item = std::make_shared<TavrelItem>();
    // The identifier is the name of the attribute that identifies the item, not its value.
    // itemInfo() later uses it to find that value.
    item->setIdentifier(itemIdentifierId_);
    return item;
}

// ---- local state -------------------------------------------------------------

void TavrelModel::setSelectedIndex(int index) {
    // The index is stored without a range check and announced even when it is the same as before.
    selectedIndex_ = index;
    post(kModelSelectedItemChanged);
}

void TavrelModel::setTotalItems(int total) {
    totalItems_ = total;
    post(kModelTotalItemsChanged);
}

void TavrelModel::setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary> items) {
    tavrelItems_ = std::move(items);
    // A new list, even a null one, ends the failed state. Both fields are set before the
    // notification, so a listener reads them together.
    listFailed_ = false;
    post(kModelDataChanged);
}

void TavrelModel::addMoreItems(std::shared_ptr<TavrelIndexedDictionary> items) {
    // A page that arrives after a reset belongs to a list that is gone.
    if (tavrelItems_ && items) tavrelItems_->addObjectsFromArray(*items);
    // Posted even when nothing was added, so a listener waiting for the page still hears that the
    // reply arrived.
    post(kModelDataChanged);
}

void TavrelModel::resetModel() {
    setTotalItems(0);
    // The query is cleared before the next call announces the data change, so a screen reading it
    // then finds it empty. The selected index is left as it was.
    searchQuery_ = QStringLiteral("");
    setTavrelItemsEx(nullptr);
}

void TavrelModel::listRequestFailed(const QString& why) {
    // The list itself is kept, so items loaded earlier can still be read after a failure.
    listFailed_ = true;
    NotificationCenter::defaultCenter().post(kModelListFailed, notificationObject(), {{kErrorMessageKey, why}});
}

void TavrelModel::cancelRequests() { engine_->terminatePendingRequests(); }

bool TavrelModel::isFetchingList() const { return engine_->comm().fetchCount(TavrelEngine::kGetItems) > 0; }

bool TavrelModel::getListIfNeeded() {
    // The check for a running fetch stops several screens that ask at once from sending the same
    // request again. True tells the caller that getList() was called by this very call.
    if (!needsList() || isFetchingList()) return false;
    getList();
    return true;
}

// ---- reply callbacks -----------------------------------------------------------

void TavrelModel::addItem(TavrelItemPtr item) {
    if (!item) return;
    // An item may arrive before any list has been fetched, so the list is created on demand. The
    // position posted is the last one: 2 when the list now holds three items.
    if (!tavrelItems_) tavrelItems_ = std::make_shared<TavrelIndexedDictionary>();
    tavrelItems_->addObject(item);
    postWithIndex(kModelItemChanged, int(tavrelItems_->count()) - 1);
}

void TavrelModel::setItem(TavrelItemPtr item, const QString& itemID) {
    const int index = getIndexForID(itemID);
    // A reply for an id that has left the list is dropped without a notification. Passing this
    // test also proves that the list exists.
    if (index == kNotListed || !item) return;
    const TavrelItemPtr listed = tavrelItems_->objectAtIndex(index);
    if (listed) {
        // The reply may leave out values the list already had.
        AttributeValues& values = item->attributesValues();
        // The merge writes into the incoming item, and the reply's values win. Listed values a=1,
        // b=2 and a reply with b=3 give a=1, b=3. It has to run before the replacement below,
        // while the old item is still in the list.
        const AttributeValues& old = listed->attributesValues();
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            if (!values.contains(it.key())) values.insert(it.key(), it.value());
    }
    tavrelItems_->replaceObjectForID(itemID, item);
    postWithIndex(kModelItemChanged, index);
}

// Works on the listed object in place, where setItem() swaps in a new one, so pointers to the
// listed item stay current. The notification goes out even for an unlisted id, with kNotListed as
// its index.
void TavrelModel::changeItemForID(const QString& itemID, TavrelItemPtr item) {
    const int index = getIndexForID(itemID);
    if (index != kNotListed && item)
        if (const TavrelItemPtr listed = tavrelItems_->objectAtIndex(index))
            TavrelItem::copyItemAttributeFromItem(*item, *listed);
    postWithIndex(kModelItemChanged, index);
}

void TavrelModel::removeItemForID(const QString& itemID) {
    // The position is taken before the removal, because the id can no longer be looked up
    // afterwards. Listeners therefore get the place the item used to have.
    const int index = getIndexForID(itemID);
    if (tavrelItems_ && index != kNotListed) tavrelItems_->removeObjectForID(itemID);
    postWithIndex(kModelItemDeleted, index);
}

void TavrelModel::setErrorItem(const QString& itemID, const QString& message) {
    // An unlisted id is still reported, with "2147483647" as its index, so listeners must check
    // the index before using it.
    NotificationCenter::defaultCenter().post(
        kModelItemError, notificationObject(),
        {{kItemIndexKey, QString::number(getIndexForID(itemID))}, {kErrorMessageKey, message}});
}

void TavrelModel::didCancelTavrelItemRequest(const QString& itemID) {
    postWithIndex(kModelItemCancelRequest, getIndexForID(itemID));
}

// ---- requests -------------------------------------------------------------------

XmlDocument TavrelModel::encapsulateAsTavrelItemsXML(const TavrelItem& item) {
    // The element is filled in by the envelope call and belongs to the document, so what the item
    // writes into it is part of the returned document.
    XmlElement items;
    XmlDocument doc = Util::createTavrelItemsEnvelope(&items);
    item.buildXmlElement(items);
    return doc;
}

// Gives the identifying value as text, for example "identifier,42," with the closing comma. The
// result is empty when the item names no identifier attribute, or when that value is missing, null
// or a list. Both parts go into one arg() call, so a "%1" inside the value is not expanded.
QString TavrelModel::itemInfo(const TavrelItemPtr& item) {
    if (!item || item->identifier().isEmpty()) return {};
    const auto it = item->attributesValues().constFind(item->identifier());
    if (it == item->attributesValues().cend() || it->isList() || it->text().isNull()) return {};
    return QStringLiteral("%1,%2,").arg(QStringLiteral("identifier"), it->text());
}

void TavrelModel::fillItemInfo(RequestParams& params, const TavrelItemPtr& item) {
    const QString info = itemInfo(item);
    // The parameter is left out altogether when there is nothing to identify the item by.
    if (!info.isEmpty()) params.append({QStringLiteral("item_info"), info});
}

QString TavrelModel::skillPath(const TavrelItemPtr& skill) {
    return requesturl::joinPath({QStringLiteral("users"), QLatin1String(requesturl::kUserNamePlaceholder),
                                 QStringLiteral("skills"), idOf(skill)});
}

QString TavrelModel::sourcesPath() const { return skillPath(activeSkill_) + QStringLiteral("/sources"); }

// ---- ItemModel --------------------------------------------------------------------

QString ItemModel::getItemQueryPath() const {
    // Without a source, or with one that has no id yet, "-1" takes the place of the source id in
    // the path.
    const QString source = sourceItem_ && sourceItem_->hasItemID() ? sourceItem_->itemID() : QStringLiteral("-1");
    return sourcesPath() + requesturl::joinPath({source, QStringLiteral("items")});
}

QString ItemModel::itemPath(const TavrelItem& item) const {
    return getItemQueryPath() + requesturl::joinPath({item.itemID()});
}

void ItemModel::setSelectedIndex(int index) {
    // Full-item fetches for items the user has paged away from are dropped;
    // the neighbours keep loading.
    QVariantList keep;
    // The window is five items wide: index 10 keeps 8 to 12. At index 0 the two negative positions
    // give null and are skipped.
    for (int i = index - 2; i <= index + 2; ++i)
        if (const TavrelItemPtr item = getItemAtIndex(i)) keep.append(item->itemID());
    // This runs before the new selection is announced, so a fetch that a listener starts in
    // response is not ended by it. Only full-item requests are named here, not list fetches.
    engine()->terminatePendingRequestsExclude(keep, TavrelEngine::kGetItem);
    TavrelModel::setSelectedIndex(index);
}

RequestParams ItemModel::listParams() const {
    // The offset is the number of items already held: 0 with no list, 20 once twenty have been
    // loaded.
    RequestParams params{{QStringLiteral("offset"), QString::number(getTavrelItemsCount())},
                         {QStringLiteral("search_query"), searchQuery()}};
    fillItemInfo(params, parentItem());
    return params;
}

void ItemModel::askForAd() const {
    if (AdvertisingHooks* ads = ModelHooks::advertising()) ads->getAd(fetchingListDelay());
}

void ItemModel::getList() {
    askForAd();
    // The final false marks a fresh list; getMore() passes true for a further page.
    engine()->getTavrelItemsByQueryPath(getItemQueryPath(), listParams(), this, false);
}

void ItemModel::getMore() {
    // The next page is requested through the path of the last listed item. With no such item there
    // is nothing to continue from, so neither a page nor an advertisement is requested.
    const TavrelItemPtr last = getLastItem();
    if (!last) return;
    engine()->getTavrelItemsByQueryPath(itemPath(*last), listParams(), this, true);
    askForAd();
}

void ItemModel::getFullItemAtIndex(int index) {
    const TavrelItemPtr item = getItemAtIndex(index);
    if (!item) return;
    RequestParams params;
    fillItemInfo(params, item);
    // The item id goes along separately from the path, and setSelectedIndex() uses the same ids to
    // choose which of these fetches survive.
    engine()->getTavrelItemByQueryPath(itemPath(*item), item->itemID(), params, this);
}

void ItemModel::shareTavrelItemAtIndex(int index) {
    const TavrelItemPtr item = getItemAtIndex(index);
    if (!item) return;
    RequestParams params{{QStringLiteral("action"), QStringLiteral("share")}};
    fillItemInfo(params, item);
    engine()->shareTavrelItemByQueryPath(itemPath(*item), params, item->itemID(), this);
}

void ItemModel::deleteTavrelItemAtIndex(int index) {
    const TavrelItemPtr item = getItemAtIndex(index);
    if (!item) return;
    RequestParams params;
    fillItemInfo(params, item);
    engine()->deleteTavrelItemByQueryPath(itemPath(*item), params, item->itemID(), this);
}

void ItemModel::executeCustomAction(const QString& action, int index, TavrelItemPtr info) {
    const TavrelItemPtr item = getItemAtIndex(index);
    if (!item) return;
    RequestParams params{{QStringLiteral("action"), action}};
    fillItemInfo(params, item);
    TavrelEngine::Body body;
    // The body stays unset without extra info. The path and item_info describe the listed item,
    // while the body carries the info passed in.
    if (info) body = encapsulateAsTavrelItemsXML(*info).toBytes();
    engine()->executeCustomActionByQueryPath(itemPath(*item), params, body, item->itemID(), this);
}

// ---- SourceModel ------------------------------------------------------------------

TavrelItemPtr SourceModel::getEmptyNewItem() const {
    // A Source is needed here, since addParentSourceId() ignores a parent of any other type.
    // Unlike the base version, this sets no identifier.
    auto source = std::make_shared<Source>();
    source->setAttributesValues({});
    return source;
}

void SourceModel::addParentSourceId(RequestParams& params) const {
    const auto parent = std::dynamic_pointer_cast<Source>(parentItem());
    // A top-level list has no parent source, and the parameter is then omitted instead of being
    // sent empty.
    if (parent && parent->hasItemID()) params.append({QStringLiteral("parent_source_id"), parent->itemID()});
}

void SourceModel::getList() {
    RequestParams params;
    addParentSourceId(params);
    fillItemInfo(params, parentItem());
    engine()->getTavrelItemsByQueryPath(sourcesPath(), params, this, false);
}

void SourceModel::addItemAtLastIndex(TavrelItemPtr item) {
    if (!item) return;
    // Overwrites any id on the caller's object to mark it as new. It must happen before the body
    // is built, so that the XML and the id given to the engine agree.
    item->setItemID(QStringLiteral("-1"));
    RequestParams params;
    addParentSourceId(params);
    params.append({QStringLiteral("model_id"), modelID()});
    fillItemInfo(params, item);
    engine()->saveTavrelItemByQueryPath(sourcesPath(), params, encapsulateAsTavrelItemsXML(*item).toBytes(),
                                        item->itemID(), this);
}

// The item carries its own id, so an edited copy can be sent without being in the list. The local
// list is not changed here.
void SourceModel::updateItem(TavrelItemPtr item) {
    if (!item) return;
    RequestParams params;
    fillItemInfo(params, item);
    engine()->updateTavrelItemByQueryPath(sourcesPath() + requesturl::joinPath({item->itemID()}), params,
                                          encapsulateAsTavrelItemsXML(*item).toBytes(), item->itemID(), this);
}

void SourceModel::deleteTavrelItemAtIndex(int index) {
    const TavrelItemPtr item = getItemAtIndex(index);
    if (!item) return;
    RequestParams params;
    // The item stays listed after this call; removal by id is left to removeItemForID().
    fillItemInfo(params, item);
    engine()->deleteTavrelItemByQueryPath(sourcesPath() + requesturl::joinPath({item->itemID()}), params,
                                          item->itemID(), this);
}

// ---- SkillModel -------------------------------------------------------------------

void SkillModel::getList() { engine()->getTavrelSkillsForModel(this); }

void SkillModel::updateItem(TavrelItemPtr skill) {
    if (!skill) return;
    // The skill's own id serves as both the last path segment and the model_id, whereas a new
    // source sends the id of its model.
    engine()->updateTavrelItemByQueryPath(skillPath(skill), {{QStringLiteral("model_id"), skill->itemID()}},
                                          encapsulateAsTavrelItemsXML(*skill).toBytes(), skill->itemID(), this);
}

}  // namespace tavrel
