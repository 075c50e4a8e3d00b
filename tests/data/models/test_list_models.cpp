/*
 * Drives the list models against captured HTTP fetches: a test fills a model or asks it for
 * something, then checks the request, the resulting list and the notifications. The helpers build
 * items, lists and XML replies whose ids follow their positions, so an id such as i4 also tells
 * where the item stands. Replies are played through http().last(), so a test must answer a request
 * before it sends the next one. A NotificationLog is created after the setup, which keeps
 * notifications from the preparation out of the exact comparisons.
 */
#include "ModelTestSupport.h"
#include "data/models/TavrelModel.h"
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"

using namespace tavrel;
using test::NotificationLog;
using test::Sent;

namespace {

// The hidden flag is cleared explicitly because getEnabledTavrelItemsCount() counts by it.
// identifier names the attribute whose value identifies the item; left out, it is a null string,
// which the item_info cases depend on.
TavrelItemPtr makeItem(const QString& id, const QMap<QString, QString>& values = {}, const QString& identifier = {}) {
    auto item = std::make_shared<Item>();
    item->setItemID(id);
    item->setHidden(false);
    item->setIdentifier(identifier);
    for (auto it = values.cbegin(); it != values.cend(); ++it) item->setValue(it.key(), it.value());
    return item;
}

// Ids are the prefix plus a zero-based position: listOf(3) holds i0, i1 and i2. Another prefix
// gives ids that cannot collide with those of a default list.
std::shared_ptr<TavrelIndexedDictionary> listOf(int n, const QString& prefix = QStringLiteral("i")) {
    auto list = std::make_shared<TavrelIndexedDictionary>();
    for (int i = 0; i < n; ++i) list->addObject(makeItem(prefix + QString::number(i)));
    return list;
}

// For a skill that is not secure the value is left unset rather than set to a negative word.
TavrelItemPtr skillItem(const QString& id, bool secure = false) {
    auto skill = std::make_shared<Skill>();
    skill->setItemID(id);
    if (secure) skill->setValue(QStringLiteral("secure"), QStringLiteral("YES"));
    return skill;
}

// attrs is pasted straight after the tag name, so it must begin with a space. Ids go in unescaped
// and have to be valid XML text. Both %1 markers take the same id, so "a" gives an item with id a
// and title Ta.
QByteArray listReply(const QStringList& ids, const QString& attrs = {}) {
    QByteArray x = "<Tavrel><tavrelItems" + attrs.toUtf8() + ">";
    for (const QString& id : ids)
        x += QStringLiteral("<tavrelItem id=\"%1\"><attribute refID=\"title\"><value>T%1</value></attribute></tavrelItem>")
                 .arg(id)
                 .toUtf8();
    return x + "</tavrelItems></Tavrel>";
}

class ListModelTest : public test::ModelTest {};

}  // namespace

TEST_F(ListModelTest, ResetPostsTheTotalAndThenTheData) {
    ItemModel model(&http());
    // List, total and query all get non-default values first; otherwise the checks after the reset
    // would also pass on a model that resets nothing.
    model.setTavrelItemsEx(listOf(3));
    model.setTotalItems(9);
    model.setSearchQuery(QStringLiteral("x"));
    NotificationLog log(model.notificationObject());
    model.resetModel();
    // Comparing the whole list of names pins down the order as well as the absence of further
    // notifications.
    EXPECT_EQ(log.names(), (QStringList{TavrelBaseModel::kModelTotalItemsChanged, TavrelBaseModel::kModelDataChanged}));
    EXPECT_EQ(model.getTavrelItemsCount(), 0);
    EXPECT_EQ(model.getItemAtIndex(0), nullptr);
    EXPECT_TRUE(model.hasBeenReset());
    EXPECT_EQ(model.totalItems(), 0);
    EXPECT_EQ(model.searchQuery(), QStringLiteral(""));
}

TEST_F(ListModelTest, ANewModelHasNoListAndItsOwnEngine) {
    ItemModel a(&http()), b(&http());
    EXPECT_TRUE(a.hasBeenReset());
    EXPECT_EQ(a.totalItems(), 0);
    EXPECT_EQ(a.searchQuery(), QString(""));
    EXPECT_NE(a.engine(), nullptr);
    // Two models on the same HTTP object must still not share an engine.
    EXPECT_NE(a.engine(), b.engine());
    EXPECT_TRUE(a.isDeletable());
    EXPECT_EQ(a.getEnabledTavrelItemsCount(), 0);
    EXPECT_EQ(a.getLastItem(), nullptr);
    auto list = listOf(3);
    // The list holds shared pointers, so hiding the item here also affects what the model sees.
    // One hidden item out of three leaves two enabled.
    list->objectAtIndex(1)->setHidden(true);
    a.setTavrelItemsEx(list);
    EXPECT_EQ(a.getTavrelItemsCount(), 3);
    EXPECT_EQ(a.getEnabledTavrelItemsCount(), 2);
    EXPECT_EQ(a.getIndexForItem(list->objectAtIndex(2)), 2);
    // An item that is not in the list yields the kNotListed marker, so callers must compare
    // against it before using the result as a position.
    EXPECT_EQ(a.getIndexForItem(makeItem(QStringLiteral("elsewhere"))), TavrelBaseModel::kNotListed);
}

TEST_F(ListModelTest, FirstPageWithoutASourceUsesMinusOne) {
    ItemModel model(&http());
    model.setActiveSkill(skillItem(QStringLiteral("7")));
    model.setFetchingListDelay(QStringLiteral("long"));
    // Starting at -1 separates "the hook never ran" from "it ran when nothing had been sent",
    // which is 0.
    int sentWhenAdAsked = -1;
    hooks.advertising.onGetAd = [&] { sentWhenAdAsked = int(http().fetches.size()); };
    model.getList();
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("GET"));
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items"));
    EXPECT_EQ(s.param("offset"), QStringLiteral("0"));
    // The query parameter is present even when no search was set; it is then sent empty.
    // item_info, by contrast, is left out when there is nothing to say.
    EXPECT_TRUE(s.has("search_query"));
    EXPECT_EQ(s.param("search_query"), QString());
    EXPECT_FALSE(s.has("item_info"));
    // The skill is not "secure", but the list carries the session: HTTPS all
    // the same, unless the deployment's server has none.
    EXPECT_TRUE(s.secure);
    // The advertisement is asked for before the list.
    EXPECT_EQ(hooks.advertising.adRequests, QStringList{QStringLiteral("long")});
    EXPECT_EQ(sentWhenAdAsked, 0);
    // The override lives in a singleton and outlasts this model, so it is set back to false at the
    // end; otherwise later tests that expect HTTPS could see plain HTTP. The EXPECT checks in
    // between do not leave the function on failure, so that last line is still reached.
    DeploymentSettings::instance().setOverride(QStringLiteral("server/allowPlainHttpAuth"), true);
    model.getList();
    EXPECT_FALSE(lastSent().secure);
    DeploymentSettings::instance().setOverride(QStringLiteral("server/allowPlainHttpAuth"), false);
}

TEST_F(ListModelTest, NextPageSendsTheOffsetAndTheLastId) {
    ItemModel model(&http());
    model.setActiveSkill(skillItem(QStringLiteral("7"), true));
    // The space in the id shows that path segments are percent-encoded: "s 1" becomes s%201.
    model.setSourceItem(makeItem(QStringLiteral("s 1")));
    // With items i0 to i19 listed, the next page starts at offset 20, the current count, and the
    // path ends in i19, the id of the last item.
    model.setTavrelItemsEx(listOf(20));
    model.setSearchQuery(QStringLiteral("jazz"));
    int sentWhenAdAsked = -1;
    hooks.advertising.onGetAd = [&] { sentWhenAdAsked = int(http().fetches.size()); };
    model.getMore();
    const Sent s = lastSent();
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/s%201/items/i19"));
    EXPECT_EQ(s.param("offset"), QStringLiteral("20"));
    EXPECT_EQ(s.param("search_query"), QStringLiteral("jazz"));
    EXPECT_TRUE(s.secure);
    EXPECT_EQ(sentWhenAdAsked, 1);  // asked after the request went out
}

TEST_F(ListModelTest, NextPageWithoutAListSendsNothing) {
    ItemModel model(&http());
    // A skill is set so that the missing list is what stops the request. The first getMore() runs
    // with no list at all, the second with an empty one; neither has a last id to continue from.
    model.setActiveSkill(skillItem(QStringLiteral("7")));
    model.getMore();
    model.setTavrelItemsEx(std::make_shared<TavrelIndexedDictionary>());
    model.getMore();
    EXPECT_TRUE(http().fetches.empty());
    EXPECT_TRUE(hooks.advertising.adRequests.isEmpty());
}

TEST_F(ListModelTest, RepliesReplaceOrExtendTheList) {
    ItemModel model(&http());
    model.setActiveSkill(skillItem(QStringLiteral("7")));
    NotificationLog log(model.notificationObject());
    model.getList();
    // The leading space in the attribute text keeps it apart from the tag name. The total comes
    // from the reply, so it is 5 although only two items arrived.
    http().last().succeedXml(listReply({"a", "b"}, QStringLiteral(" totalItems=\"5\"")));
    EXPECT_EQ(model.getTavrelItemsCount(), 2);
    EXPECT_EQ(model.totalItems(), 5);
    // Parsed items take over the model's identifier attribute id, which later item_info parameters
    // are built from.
    EXPECT_EQ(model.getItemAtIndex(0)->identifier(), model.itemIdentifierId());
    EXPECT_TRUE(std::dynamic_pointer_cast<Item>(model.getItemAtIndex(1)));
    model.getMore();
    // The reply to getMore() is appended to a and b, where a reply to getList() replaces the list.
    http().last().succeedXml(listReply({"c"}));
    EXPECT_EQ(model.getTavrelItemsCount(), 3);
    EXPECT_EQ(model.getLastItem()->itemID(), QStringLiteral("c"));
    // One data notification for each of the two replies.
    EXPECT_EQ(log.names().count(TavrelBaseModel::kModelDataChanged), 2);
}

TEST_F(ListModelTest, APageAfterAResetIsDroppedButAnnounced) {
    ItemModel model(&http());
    model.setTavrelItemsEx(listOf(2));
    // After the reset there is no list to extend, so the page that comes in late must not bring
    // one back. Observers are still told that the data changed, even though the three items are
    // discarded.
    model.resetModel();
    NotificationLog log(model.notificationObject());
    model.addMoreItems(listOf(3, QStringLiteral("p")));
    EXPECT_TRUE(model.hasBeenReset());
    EXPECT_EQ(log.names(), QStringList{TavrelBaseModel::kModelDataChanged});
}

// item_info is built as "identifier,", the value and a closing comma. The first case has no
// identifier, the second names an attribute the item has no value for, and both leave the
// parameter out. In the third the comma inside "Blue, Train" passes through unescaped.
TEST_F(ListModelTest, ItemInfoNeedsAnIdentifierAndItsValue) {
    struct Case {
        QString identifier;
        QMap<QString, QString> values;
        QString expected;
    } cases[] = {
        {QString(), {{QStringLiteral("title"), QStringLiteral("x")}}, QString()},
        {QStringLiteral("title"), {{QStringLiteral("other"), QStringLiteral("x")}}, QString()},
        {QStringLiteral("title"), {{QStringLiteral("title"), QStringLiteral("Blue, Train")}},
         QStringLiteral("identifier,Blue, Train,")},
    };
    for (const Case& c : cases) {
        ItemModel model(&http());
        model.setActiveSkill(skillItem(QStringLiteral("7")));
        model.setTavrelItemsEx(std::make_shared<TavrelIndexedDictionary>());
        // tavrelItems() hands out the same list the model works on, so an item added here can be
        // fetched at index 0 straight away.
        model.tavrelItems()->addObject(makeItem(QStringLiteral("x1"), c.values, c.identifier));
        model.getFullItemAtIndex(0);
        const Sent s = lastSent();
        EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items/x1"));
        // Presence is checked apart from the value, because a missing parameter and an empty one
        // could both compare equal to an empty string.
        EXPECT_EQ(s.has("item_info"), !c.expected.isEmpty());
        EXPECT_EQ(s.param("item_info"), c.expected);
        // A list request sends the parent item's info.
        model.setParentItem(makeItem(QStringLiteral("p"), c.values, c.identifier));
        model.getList();
        EXPECT_EQ(lastSent().param("item_info"), c.expected);
    }
}

// Selecting a position cancels item fetches more than two places away, and the window is cut off
// at the ends of the list. With six items, selecting 0 keeps 0 to 2, selecting 5 keeps 3 to 5, and
// selecting 3 keeps 1 to 5 so that only i0 is cancelled.
TEST_F(ListModelTest, TheSelectionWindowKeepsTwoPositionsEachSide) {
    struct Case {
        int selected;
        QStringList kept;
    } cases[] = {
        {0, {"i0", "i1", "i2"}},
        {5, {"i3", "i4", "i5"}},
        {3, {"i1", "i2", "i3", "i4", "i5"}},
    };
    for (const Case& c : cases) {
        ItemModel model(&http());
        model.setActiveSkill(skillItem(QStringLiteral("7")));
        model.setTavrelItemsEx(listOf(6));
        // The fetch log is shared by the cases, so the fetches of earlier rounds have to be
        // skipped.
        const std::size_t first = http().fetches.size();
        // One fetch per item, sent in list order, is what lets fetch number first + i stand for
        // item i below.
        for (int i = 0; i < 6; ++i) model.getFullItemAtIndex(i);
        NotificationLog log(model.notificationObject());
        model.setSelectedIndex(c.selected);
        QStringList running, cancelledIndexes;
        for (std::size_t i = first; i < http().fetches.size(); ++i)
            if (http().fetches[i]->isRunning()) running.append(QStringLiteral("i%1").arg(i - first));
        for (const auto& e : log.entries)
            if (e.name == TavrelBaseModel::kModelItemCancelRequest) cancelledIndexes.append(e.index());
        EXPECT_EQ(running, c.kept) << c.selected;
        // Each fetch outside the window is announced once: three cancellations for the two end
        // positions, one for position 3.
        EXPECT_EQ(cancelledIndexes.size(), 6 - c.kept.size());
        // The selection notification comes after the cancellations, so its observers find the
        // outdated fetches already stopped.
        EXPECT_EQ(log.names().last(), TavrelBaseModel::kModelSelectedItemChanged);
        EXPECT_EQ(model.selectedIndex(), c.selected);
    }
}

TEST_F(ListModelTest, FilteringByExpressionOrPrefix) {
    ItemModel model(&http());
    auto list = std::make_shared<TavrelIndexedDictionary>();
    const QStringList titles = {QStringLiteral("Abba"), QStringLiteral("abc"), QStringLiteral("École"),
                                QStringLiteral("9 Lives"), QStringLiteral("_x"), QStringLiteral("ecole")};
    // Item ids are the positions in titles, so the expected results below can be read as indexes
    // into it.
    for (int i = 0; i < titles.size(); ++i)
        list->addObject(makeItem(QString::number(i), {{QStringLiteral("title"), titles[i]}}));
    // An item without the attribute is left out of every result below, even the one for an empty
    // prefix.
    list->addObject(makeItem(QStringLiteral("none")));  // no title
    model.setTavrelItemsEx(list);
    const auto ids = [&](const QString& value) {
        QStringList out;
        const auto filtered = model.getTavrelItemsIndexedBy(QStringLiteral("title"), value);
        for (const auto& item : *filtered) out.append(item->itemID());
        return out;
    };
    // Expressions are matched with accents folded: without that, École (2) would start with a
    // character outside A-Z and be listed along with "9 Lives" and "_x".
    EXPECT_EQ(ids(QStringLiteral("reg:^[^A-Za-z].*")), (QStringList{"3", "4"}));  // É counts as E
    // Expressions also ignore case, so the upper-case pattern finds both École and ecole.
    EXPECT_EQ(ids(QStringLiteral("reg:ECOLE")), (QStringList{"2", "5"}));
    EXPECT_EQ(ids(QStringLiteral("reg:ab")), QStringList());  // whole match only
    EXPECT_EQ(ids(QStringLiteral("reg:ab.*")), (QStringList{"0", "1"}));
    EXPECT_EQ(ids(QStringLiteral("reg:(")), QStringList());   // a broken expression matches nothing
    EXPECT_EQ(ids(QStringLiteral("Ab")), QStringList{"0"});   // prefix, case-sensitive
    EXPECT_EQ(ids(QStringLiteral("")), (QStringList{"0", "1", "2", "3", "4", "5"}));
    // Plain prefixes do not fold accents, unlike expressions: ecole (5) is not found here.
    EXPECT_EQ(ids(QStringLiteral("É")), QStringList{"2"});
}

TEST_F(ListModelTest, ReplacingAnItemKeepsTheValuesTheReplyLacks) {
    ItemModel model(&http());
    model.setTavrelItemsEx(listOf(3));
    // cover exists in the old item only, title in both, so the two values show which side wins
    // when they are merged.
    model.getItemAtIndex(1)->setValue(QStringLiteral("cover"), QStringLiteral("c.png"));
    model.getItemAtIndex(1)->setValue(QStringLiteral("title"), QStringLiteral("old"));
    NotificationLog log(model.notificationObject());
    auto reply = makeItem(QStringLiteral("i1"), {{QStringLiteral("title"), QStringLiteral("new")}});
    model.setItem(reply, QStringLiteral("i1"));
    // The reply object itself takes the place in the list, and the missing values are copied into
    // it. Whoever holds the reply therefore sees it change, and whoever holds the old item holds
    // one that is no longer listed.
    EXPECT_EQ(model.getItemAtIndex(1), reply);
    EXPECT_EQ(reply->valueText(QStringLiteral("cover")), QStringLiteral("c.png"));
    EXPECT_EQ(reply->valueText(QStringLiteral("title")), QStringLiteral("new"));
    // ASSERT stops the test here because the next lines index into the entries.
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].name, TavrelBaseModel::kModelItemChanged);
    EXPECT_EQ(log.entries[0].index(), QStringLiteral("1"));
    // An id that is not listed changes nothing and says nothing.
    model.setItem(makeItem(QStringLiteral("zz")), QStringLiteral("zz"));
    EXPECT_EQ(model.getTavrelItemsCount(), 3);
    EXPECT_EQ(log.entries.size(), 1);
}

TEST_F(ListModelTest, ItemLevelNotificationsCarryThePosition) {
    ItemModel model(&http());
    model.setTavrelItemsEx(listOf(3));
    NotificationLog log(model.notificationObject());
    // Unlike setItem(), removing or changing an id that is not listed still posts a notification,
    // with a position that lies outside any real list.
    model.removeItemForID(QStringLiteral("nope"));
    EXPECT_EQ(model.getTavrelItemsCount(), 3);
    model.removeItemForID(QStringLiteral("i1"));
    EXPECT_EQ(model.getTavrelItemsCount(), 2);
    // With i1 gone, i2 has moved up from position 2 to 1, and that is the position its
    // notification carries.
    model.changeItemForID(QStringLiteral("i2"), makeItem(QStringLiteral("i2"), {{QStringLiteral("t"), QStringLiteral("v")}}));
    EXPECT_EQ(model.getItemForID(QStringLiteral("i2"))->valueText(QStringLiteral("t")), QStringLiteral("v"));
    model.changeItemForID(QStringLiteral("gone"), makeItem(QStringLiteral("gone")));
    // The new item lands behind i0 and i2 at position 2. Adding is announced as an item change;
    // there is no separate notification for it here.
    model.addItem(makeItem(QStringLiteral("n")));
    model.setErrorItem(QStringLiteral("i0"), QStringLiteral("boom"));
    model.didCancelTavrelItemRequest(QStringLiteral("n"));
    ASSERT_EQ(log.entries.size(), 7);
    // The rows follow the order of the calls above, so a call added there needs its row here and a
    // higher count. 2147483647 is the largest 32-bit signed integer and marks an id that was not
    // found.
    const QStringList expected[] = {
        {TavrelBaseModel::kModelItemDeleted, "2147483647"}, {TavrelBaseModel::kModelItemDeleted, "1"},
        {TavrelBaseModel::kModelItemChanged, "1"},          {TavrelBaseModel::kModelItemChanged, "2147483647"},
        {TavrelBaseModel::kModelItemChanged, "2"},          {TavrelBaseModel::kModelItemError, "0"},
        {TavrelBaseModel::kModelItemCancelRequest, "2"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(log.entries[i].name, expected[i][0]) << i;
        EXPECT_EQ(log.entries[i].index(), expected[i][1]) << i;
    }
    EXPECT_EQ(log.entries[5].userInfo.value(QStringLiteral("ErrorMessage")).toString(), QStringLiteral("boom"));
}

TEST_F(ListModelTest, AFailedItemFetchMarksTheItem) {
    ItemModel model(&http());
    model.setActiveSkill(skillItem(QStringLiteral("7")));
    model.setTavrelItemsEx(listOf(2));
    NotificationLog log(model.notificationObject());
    model.getFullItemAtIndex(1);
    http().last().fail(500, "<Tavrel><message>Server down</message></Tavrel>");
    ASSERT_FALSE(log.entries.isEmpty());
    // Only the last entry is checked, so the model may post other notifications before the error.
    // The position belongs to the item whose fetch failed, not to the first in the list.
    EXPECT_EQ(log.entries.last().name, TavrelBaseModel::kModelItemError);
    EXPECT_EQ(log.entries.last().index(), QStringLiteral("1"));
}

TEST_F(ListModelTest, SuperAttributesComeFromTheParentModel) {
    auto parent = std::make_shared<SourceModel>(&http());
    auto attribute = std::make_shared<Attribute>();
    attribute->setAttributeID(QStringLiteral("name"));
    parent->setAttributes({{QStringLiteral("name"), attribute}});
    ItemModel model(&http());
    // The "super." prefix sends the rest of the name to the parent model, so without a parent
    // there is nothing to find.
    EXPECT_EQ(model.getAttributeWithID(QStringLiteral("super.name")), nullptr);
    model.setParentModel(parent);
    EXPECT_EQ(model.getAttributeWithID(QStringLiteral("super.name")), attribute);
    // A plain name is looked up in the model itself and does not fall back to the parent.
    EXPECT_EQ(model.getAttributeWithID(QStringLiteral("name")), nullptr);
    EXPECT_EQ(parent->getAttributeWithID(QStringLiteral("name")), attribute);
}

TEST_F(ListModelTest, ItemRequestsOfTheItemModel) {
    ItemModel model(&http());
    model.setActiveSkill(skillItem(QStringLiteral("7")));
    model.setTavrelItemsEx(listOf(2));
    model.shareTavrelItemAtIndex(0);
    Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("PUT"));
    EXPECT_EQ(s.param("action"), QStringLiteral("share"));
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items/i0"));
    // The item passed in, not the one listed at index 1, supplies the content of the body, wrapped
    // in a tavrelItems element.
    model.executeCustomAction(QStringLiteral("rate"), 1, makeItem(QStringLiteral("r"), {{"stars", "4"}}));
    s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("PUT"));
    EXPECT_EQ(s.param("action"), QStringLiteral("rate"));
    // The body may or may not start with an XML declaration.
    EXPECT_TRUE(s.body.startsWith("<?xml") || s.body.startsWith("<Tavrel"));
    EXPECT_TRUE(s.body.contains("<tavrelItems><tavrelItem")) << s.body.toStdString();
    model.deleteTavrelItemAtIndex(1);
    EXPECT_EQ(lastSent().method, QStringLiteral("DELETE"));
    // The total is set between the request and its reply, so ending at 1 shows that the count goes
    // down when the server confirms, not when the request is sent.
    model.setTotalItems(2);
    http().last().succeedXml("<Tavrel/>");
    EXPECT_EQ(model.getTavrelItemsCount(), 1);
    EXPECT_EQ(model.totalItems(), 1);
    const std::size_t before = http().fetches.size();
    // One item is left, so index 5 is out of range and must not produce a request.
    model.deleteTavrelItemAtIndex(5);  // nothing there
    EXPECT_EQ(http().fetches.size(), before);
    EXPECT_TRUE(model.getEmptyNewItem()->hidden());
}

TEST_F(ListModelTest, SourceModelRequests) {
    SourceModel model(&http());
    model.setModelID(QStringLiteral("sources_model"));
    model.setActiveSkill(skillItem(QStringLiteral("4")));
    // The parent has to be a Source for its id to be sent. The plain item used further down has
    // the same id, 12, and the parameter disappears, so the type decides.
    auto parentSource = std::make_shared<Source>();
    parentSource->setItemID(QStringLiteral("12"));
    model.setParentItem(parentSource);
    model.getList();
    Sent s = lastSent();
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/4/sources"));
    EXPECT_EQ(s.param("parent_source_id"), QStringLiteral("12"));
    EXPECT_FALSE(s.has("offset"));
    model.setParentItem(makeItem(QStringLiteral("12")));  // not a source
    model.getList();
    EXPECT_FALSE(lastSent().has("parent_source_id"));

    TavrelItemPtr fresh = model.getEmptyNewItem();
    EXPECT_TRUE(std::dynamic_pointer_cast<Source>(fresh));
    EXPECT_TRUE(fresh->identifier().isEmpty());
    fresh->setValue(QStringLiteral("name"), QStringLiteral("Road"));
    // The new source is sent at once and carries the placeholder id -1 until the server answers
    // with a real one.
    model.addItemAtLastIndex(fresh);
    s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("POST"));
    EXPECT_EQ(fresh->itemID(), QStringLiteral("-1"));
    EXPECT_EQ(s.param("model_id"), QStringLiteral("sources_model"));
    EXPECT_TRUE(s.body.contains("Road"));
    EXPECT_EQ(net.coordinator.emotions.size(), 1);  // saving pleases
    // The reply turns -1 into 99. It also has to be read as a Source, since a plain Item would
    // lose the type that the parent check above depends on.
    http().last().succeedXml(listReply({"99"}));
    EXPECT_EQ(model.getLastItem()->itemID(), QStringLiteral("99"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Source>(model.getLastItem()));

    model.updateItem(model.getLastItem());
    EXPECT_EQ(lastSent().path, QStringLiteral("/users/demo/skills/4/sources/99"));
    EXPECT_EQ(lastSent().method, QStringLiteral("PUT"));
    // Neither getList() call was answered, so the created source is the one item in the list and
    // sits at index 0.
    model.deleteTavrelItemAtIndex(0);
    EXPECT_EQ(lastSent().path, QStringLiteral("/users/demo/skills/4/sources/99"));
    EXPECT_EQ(lastSent().method, QStringLiteral("DELETE"));
}

TEST_F(ListModelTest, SkillModelRequests) {
    SkillModel model(&http());
    model.getList();
    EXPECT_EQ(lastSent().path, QStringLiteral("/users/demo/skills"));
    auto skill = skillItem(QStringLiteral("3"));
    skill->setValue(QStringLiteral("hidden"), QStringLiteral("false"));
    model.updateItem(skill);
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("PUT"));
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/3"));
    // For a skill the model_id is the skill's own id, whereas SourceModel sends the id of the
    // model.
    EXPECT_EQ(s.param("model_id"), QStringLiteral("3"));
    EXPECT_TRUE(s.body.contains("<tavrelItem"));
}

TEST_F(ListModelTest, SkillsHoldRealModelsOnceTheKindsAreRegistered) {
    // Registration ties the type names in the XML to model classes and hands them the HTTP object,
    // so it must come before the skill is parsed.
    TavrelModel::registerKinds(&http());
    // type selects the class and id is the key for modelAs(). The attribute marked
    // identifier="true" becomes the model's itemIdentifierId.
    const XmlDocument doc = XmlDocument::parse(QByteArrayLiteral(
        "<tavrelItem id=\"3\"><structure><tavrelModels>"
        "<tavrelModel type=\"ItemModel\" id=\"albums\" isDeletable=\"false\" fetchingListDelay=\"short\">"
        "<attribute id=\"title\" type=\"Text\" identifier=\"true\"/></tavrelModel>"
        "<tavrelModel type=\"SourceModel\" id=\"artists\"/>"
        "</tavrelModels></structure></tavrelItem>"));
    auto skill = Skill::initWithXMLElement(doc.root());
    ASSERT_TRUE(skill);
    auto albums = skill->modelAs<ItemModel>(QStringLiteral("albums"));
    ASSERT_TRUE(albums);
    EXPECT_FALSE(albums->isDeletable());
    EXPECT_EQ(albums->fetchingListDelay(), QStringLiteral("short"));
    EXPECT_EQ(albums->itemIdentifierId(), QStringLiteral("title"));
    EXPECT_TRUE(albums->getAttributeWithID(QStringLiteral("title")));
    EXPECT_TRUE(skill->modelAs<SourceModel>(QStringLiteral("artists")));
    // The registry is global and was set up with this test's HTTP object, so it is emptied before
    // the fixture ends.
    SkillModelRegistry::unregisterAll();
}
