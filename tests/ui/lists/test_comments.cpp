// The comment view over a comments model holding a list (no server here).
#include <gtest/gtest.h>

#include "ListFakes.h"
#include "ui/lists/CommentView.h"

using namespace tavrel;
using tavrel::test::RecordingBrain;

namespace {

// The flags decide deletion: the tests below expect 0 to refuse it and 1, 2 and 3 to allow it.
TavrelItemPtr makeComment(int id, const QString& person, const QString& body, int flags) {
    auto c = std::make_shared<TavrelItem>();
    c->setItemID(QString::number(id));
    c->setValue("comment_person", person);
    c->setValue("comment_date", "11 Dec 2026");
    c->setValue("comment_body", body);
    c->setValue("comment_avatar_url", "");
    c->setFlags(flags);
    return c;
}

// The brain is the first member, so it exists before the view is built, and the destructor deletes
// the view while brain and model are still alive.
struct Comments {
    explicit Comments(const QList<TavrelItemPtr>& comments)
        : model(std::make_shared<CommentsModel>()), view(new CommentView(QRect(0, 0, 320, 480))) {
        view->setCommentModel(model);
        view->show();
        // The items are set last, when the view is already attached and shown, so it has to take
        // them up from a change in the model.
        model->setTavrelItemsEx(TavrelIndexedDictionary::initWithArray(comments));
    }
    ~Comments() { delete view; }
    // A row without a cell, or with a cell of another type, counts as not highlighted.
    bool highlighted(int row) {
        auto* cell = dynamic_cast<CommentCellView*>(view->bodyView()->cellForRow({0, row}));
        return cell && cell->isHighlighted();
    }
    RecordingBrain brain;
    std::shared_ptr<CommentsModel> model;
    CommentView* view;
};

}  // namespace

TEST(CommentView, ReadingStartsAtTheSelectedCommentAndTheHighlightFollows) {
    Comments f({makeComment(1, "mia", "First", 0), makeComment(2, "demo", "Second", 3),
                makeComment(3, "", "Third", 0)});
    EXPECT_EQ(f.view->getCurrentContentDescription(), QString("the available comments are:"));
    EXPECT_EQ(f.view->getCurrentReadableContent()->size(), 3);
    f.view->bodyView()->cellForRow({0, 1})->click();  // a tap selects and reads from there
    EXPECT_EQ(f.view->selectedRowIndex(), 1);
    EXPECT_TRUE(f.brain.journal->contains("vic.readUnInterrupted(.,nil,0,YES,NO)"));
    const QStringList content = *f.view->getCurrentReadableContent();
    // The third comment has no person, so its sentence drops the "said," part and keeps the
    // leading space.
    EXPECT_EQ(content, QStringList({" demo said, Second", " Third"}));
    // The index counts from where the reading began. It began at row 1, so sentence 1 belongs to
    // row 1 + 1 = 2, and the selection moves there too.
    f.view->didStartReadingItemAtIndex(1);
    EXPECT_EQ(f.view->selectedRowIndex(), 2);
    EXPECT_TRUE(f.highlighted(2));
    EXPECT_FALSE(f.highlighted(1));
    // Finishing clears the highlight but leaves the selection on row 2, as the last check shows.
    f.view->didFinishReadingItemAtIndex(1);
    EXPECT_FALSE(f.highlighted(2));
    // A position past the list moves nothing.
    f.view->selectItemAtIndex(3);
    EXPECT_EQ(f.view->selectedRowIndex(), 2);
}

TEST(CommentView, DeletionOnlyWhereTheServerAllowsIt) {
    Comments f({makeComment(1, "mia", "a", 0), makeComment(2, "demo", "b", 1), makeComment(3, "demo", "c", 2),
                makeComment(4, "demo", "d", 3)});
    // Row r carries flags r, so the array can be read as the answer for flags 0 to 3.
    const bool deletable[] = {false, true, true, true};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(f.view->canEditRow(f.view->bodyView(), {0, r}), deletable[r]) << r;
    // Voice "delete" on someone else's comment is answered and sends nothing.
    f.view->selectItemAtIndex(0);
    f.view->executeDeleteActionOnSelectedItem();
    EXPECT_TRUE(f.brain.journal->contains("vic.readUnInterrupted(you can't delete this comment,nil,1,NO,NO)"));
}

TEST(CommentView, ActionsBehindTheSyntheticCommands) {
    Comments f({});
    EXPECT_EQ(f.view->getCurrentContentDescription(), QString("there is no comments available"));
    EXPECT_TRUE(f.view->getCurrentReadableContent()->isEmpty());
    // The answer has two levels, and both are checked before the action is read. For a command the
    // view doesn't know, the outer value is still present but holds no action, as "share" shows
    // below.
    auto write = f.view->getToolbarActionAssignedToCommand("add_comments");
    ASSERT_TRUE(write && *write);
    EXPECT_EQ((*write)->label, "write a comment");
    EXPECT_EQ((*write)->inputType, 1);
    EXPECT_EQ((*write)->inputDescription, "please write a comment");
    auto remove = f.view->getToolbarActionAssignedToCommand("delete");
    ASSERT_TRUE(remove && *remove);
    EXPECT_EQ((*remove)->label, "delete the comment");
    EXPECT_EQ((*remove)->inputType, 0);
    auto other = f.view->getToolbarActionAssignedToCommand("share");
    ASSERT_TRUE(other);
    EXPECT_FALSE(*other);
    QVariantMap custom;
    f.view->getViewCustomCommand(custom);
    // The two lists belong together by position: the spoken phrase at index i stands for the key
    // at index i.
    EXPECT_EQ(custom.value("commands").toStringList(), QStringList({"Write a Comment", "delete the comment"}));
    EXPECT_EQ(custom.value("commandKeys").toStringList(), QStringList({"add_comments", "delete"}));
    // The compose button takes the voice road: the coordinator hears "add_comments".
    bool closed = false;
    // The handler only sets a flag. Deleting the view here would make the fixture's destructor
    // delete it a second time.
    f.view->setEventHandler([&](CommentView*) { closed = true; });
    f.view->respondToVoiceCommand("Done", 0);
    EXPECT_TRUE(closed);
}

TEST(CommentView, RowsGrowWithTheText) {
    // The second body is 40 times "word ", 200 characters, which can't fit on one line of a view
    // 320 wide.
    Comments f({makeComment(1, "mia", "Short.", 0), makeComment(2, "mia", QString(40, 'x').replace("x", "word "), 0)});
    const int shortRow = f.view->heightForRow(f.view->bodyView(), {0, 0});
    const int longRow = f.view->heightForRow(f.view->bodyView(), {0, 1});
    // Ranges are used because the exact height depends on the font of the machine running the
    // test.
    EXPECT_GT(shortRow, 50);
    EXPECT_LT(shortRow, 75);
    EXPECT_GT(longRow, shortRow + 30);
}
