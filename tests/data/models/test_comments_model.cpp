/*
 * Checks the requests a comments model sends and how it takes the replies. The fixture gives the
 * model a hand-built parent item, a query path and a listener that counts changes. Each test then
 * calls the model, reads the last request back from the fake HTTP client and, where the list
 * matters, answers it with generated XML. The parent has to be in place first, because its id goes
 * into the path and its attributes into the item_info parameter.
 */
#include "ModelTestSupport.h"
#include "data/models/CommentsModel.h"

using namespace tavrel;
using test::Sent;

namespace {

class CountingListener : public CommentsModelEventListener {
public:
    int changes = 0;
    void dataChanged() override { ++changes; }
};

// The identifier holds the name of an attribute, not its text: "title" leads to "Kind of Blue".
// The two tracks sit under "tracks" as a nested list, so a selection path such as tracks/1/name
// can reach "Freddie".
TavrelItemPtr parentWithTracks() {
    auto item = std::make_shared<Item>();
    item->setItemID(QStringLiteral("42"));
    item->setIdentifier(QStringLiteral("title"));
    item->setValue(QStringLiteral("title"), QStringLiteral("Kind of Blue"));
    auto tracks = std::make_shared<TavrelItemList>();
    for (const char* name : {"So What", "Freddie"}) {
        auto t = std::make_shared<TavrelItem>();
        t->setItemID(QString::fromLatin1(name));
        t->setValue(QStringLiteral("name"), QString::fromLatin1(name));
        tracks->append(t);
    }
    item->setValue(QStringLiteral("tracks"), ItemValue(tracks));
    return item;
}

// Comment ids start at 100, so a reply of three carries 100, 101 and 102. The element id has a "c"
// in front, which lets the delete test tell whether the path was built from comment_id or from the
// element.
QByteArray commentsReply(int n) {
    QByteArray x = "<Tavrel><tavrelItems>";
    for (int i = 0; i < n; ++i)
        x += QStringLiteral("<tavrelItem id=\"c%1\"><attribute refID=\"comment_id\"><value>%1</value></attribute>"
                            "</tavrelItem>")
                 .arg(i + 100)
                 .toUtf8();
    return x + "</tavrelItems></Tavrel>";
}

class CommentsModelTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        model = std::make_unique<CommentsModel>(&http());
        model->setParentItem(parentWithTracks());
        model->setQueryPath(QStringLiteral("/users/###USER_NAME###/skills/7/sources/-1/items"));
        model->setEventListener(&listener);
    }
    std::unique_ptr<CommentsModel> model;
    CountingListener listener;
};

}  // namespace

TEST_F(CommentsModelTest, ItemInfoOfTheParentAndItsSubItem) {
    // A sub-item is reported when the path has a list, a valid zero-based index and an attribute.
    // Index 2 is one past the two tracks, "x" is no number, "tracks/1" lacks the attribute and
    // "title" is no list, so these leave just the parent's part. An identifier without a value
    // drops the parent's part but keeps the track, while an empty identifier drops both.
    struct Case {
        QString identifier;
        QString selectionPath;
        QString expected;
    } cases[] = {
        {QStringLiteral("title"), QString(), QStringLiteral("identifier,Kind of Blue,")},
        {QStringLiteral("title"), QStringLiteral("tracks/1/name"),
         QStringLiteral("identifier,Kind of Blue,sub_identifier,Freddie,")},
        {QStringLiteral("title"), QStringLiteral("tracks/2/name"), QStringLiteral("identifier,Kind of Blue,")},
        {QStringLiteral("title"), QStringLiteral("tracks/x/name"), QStringLiteral("identifier,Kind of Blue,")},
        {QStringLiteral("title"), QStringLiteral("tracks/1"), QStringLiteral("identifier,Kind of Blue,")},
        {QStringLiteral("title"), QStringLiteral("title/0/name"), QStringLiteral("identifier,Kind of Blue,")},
        {QStringLiteral("missing"), QStringLiteral("tracks/0/name"), QStringLiteral("sub_identifier,So What,")},
        {QString(), QStringLiteral("tracks/0/name"), QString()},
    };
    for (const Case& c : cases) {
        model->parentItem()->setIdentifier(c.identifier);
        model->setParentSelectionPath(c.selectionPath);
        EXPECT_EQ(model->itemInfo(), c.expected) << c.selectionPath.toStdString();
        model->getCommentList();
        const Sent s = lastSent();
        EXPECT_EQ(s.param("item_info"), c.expected + QStringLiteral("action,view_comments,"));
    }
}

TEST_F(CommentsModelTest, ListAddAndDeleteGoOverHttps) {
    model->getCommentList();
    Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("GET"));
    EXPECT_TRUE(s.secure);
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items/42/details"));
    http().last().succeedXml(commentsReply(2));
    EXPECT_EQ(listener.changes, 1);
    ASSERT_EQ(model->tavrelItems()->count(), 2);

    // The text holds a comma and parentheses, the same characters that item_info uses as
    // separators. It is expected unescaped inside one outer pair of parentheses.
    model->addComment(QStringLiteral("Great, (really) good"), 0);
    s = lastSent();
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items/42/details"));
    EXPECT_EQ(s.param("item_info"),
              QStringLiteral("identifier,Kind of Blue,action,add_comments,message,(Great, (really) good),"));
    http().last().succeedXml(commentsReply(3));
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(model->tavrelItems()->count(), 3);

    // With three comments the valid indices are 0 to 2. The request count is compared because a
    // refused index must send nothing at all.
    const std::size_t before = http().fetches.size();
    model->deleteCommentAtIndex(3);  // one past the end
    model->deleteCommentAtIndex(-1);
    EXPECT_EQ(http().fetches.size(), before);
    // Index 2 is the third comment, whose comment_id is 102, and that id ends the path.
    model->deleteCommentAtIndex(2);
    s = lastSent();
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/skills/7/sources/-1/items/42/details/102"));
    EXPECT_EQ(s.param("item_info"), QStringLiteral("identifier,Kind of Blue,action,delete_comments,"));
    http().last().succeedXml(commentsReply(2));
    EXPECT_EQ(model->tavrelItems()->count(), 2);
    EXPECT_EQ(model->itemIdentifierId(), QStringLiteral("title"));
}
