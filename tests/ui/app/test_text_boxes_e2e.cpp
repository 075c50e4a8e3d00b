// Text boxes in the running application against the sample server: a box
// that asks for new text (a comment, a story's e-mail address) opens empty
// every time, whatever was typed into it before.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "AppWalk.h"
#include "brain/core/TavrelBrain.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/lists/CommentView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"

using namespace tavrel;

namespace {

class TextBoxes : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    Dialog* askingDialog() const {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() && d->inputField()->isVisible() ? d : nullptr;
    }
};

}  // namespace

TEST_F(TextBoxes, TheCommentBoxOpensEmptyEveryTime) {
    CommentView* comments = test::openFirstHeadlineComments(*driver);
    ASSERT_TRUE(comments) << driver->lastError().toStdString();
    const int before = comments->commentCount();

    // Typed, then thought better of: "No".
    comments->issueWriteCommentCommand();
    ASSERT_TRUE(driver->waitFor([&] { return askingDialog() != nullptr; }));
    EXPECT_EQ(askingDialog()->inputField()->toPlainText(), "");
    QTest::keyClicks(askingDialog()->inputField(), "First thought");
    askingDialog()->clickButtonAtIndex(2);
    EXPECT_EQ(comments->commentCount(), before);

    // The box again: empty, and what is typed now is all that is sent.
    comments->issueWriteCommentCommand();
    ASSERT_TRUE(driver->waitFor([&] { return askingDialog() != nullptr; }));
    EXPECT_EQ(askingDialog()->inputField()->toPlainText(), "");
    QTest::keyClicks(askingDialog()->inputField(), "Second thought");
    askingDialog()->clickButtonAtIndex(1);
    ASSERT_TRUE(driver->waitFor([&] { return comments->commentCount() == before + 1; }));
    comments->selectItemAtIndex(0);
    const QStringList bodies = comments->getCurrentReadableContent().value_or(QStringList());
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_TRUE(bodies.join(" ").contains("Second thought")) << bodies.join(" | ").toStdString();
    EXPECT_FALSE(bodies.join(" ").contains("First thought")) << bodies.join(" | ").toStdString();

    // And once more after a comment was sent.
    comments->issueWriteCommentCommand();
    ASSERT_TRUE(driver->waitFor([&] { return askingDialog() != nullptr; }));
    EXPECT_EQ(askingDialog()->inputField()->toPlainText(), "");
    askingDialog()->clickButtonAtIndex(2);
}
