#pragma once
// Small steps shared by the end-to-end walks through the running application.
#include "ui/app/AppDriver.h"
#include "ui/lists/CommentView.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"

namespace tavrel::test {

// The signed-in user's skill on the dashboard called `name`, or null.
inline SkillPtr skillNamed(TavrelNavigationController* nav, const QString& name) {
    DashboardViewController* dash = nav ? nav->dashBoardViewController() : nullptr;
    if (!dash) return nullptr;
    for (int i = 0; i < dash->numberOfItemsToShow(); ++i) {
        auto s = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(i));
        if (s && s->valueText(QStringLiteral("name")) == name) return s;
    }
    return nullptr;
}

// Signed in as demo with the tutorial closed: News, the first source's
// headlines, the first headline's comments once they are in. Null (and
// `driver`'s lastError() or the step) when a step does not come about.
inline CommentView* openFirstHeadlineComments(AppDriver& driver) {
    if (!driver.signIn(QStringLiteral("demo"), QStringLiteral("tavrel-demo")) || !driver.closeTutorial()) return nullptr;
    TavrelNavigationController* nav = driver.skillsNavigation();
    if (!driver.waitFor([&] { return skillNamed(nav, QStringLiteral("News")) != nullptr; })) return nullptr;
    nav->activateSkill(skillNamed(nav, QStringLiteral("News")));
    TavrelViewController* sources = nav->topViewController();
    if (!driver.waitFor([&] { return sources->model() && sources->model()->getTavrelItemsCount() > 0; })) return nullptr;
    sources->selectItemAtIndex(0);
    if (!driver.waitFor([&] {
            TavrelViewController* t = nav->topViewController();
            return t != sources && t->model() && t->model()->getTavrelItemsCount() > 0;
        }))
        return nullptr;
    TavrelViewController* headlines = nav->topViewController();
    headlines->showCommentViewOnItemAtIndex(0);
    auto* comments = dynamic_cast<CommentView*>(headlines->currentView());
    if (!comments || !driver.waitFor([&] { return comments->commentCount() > 0; })) return nullptr;
    return comments;
}

}  // namespace tavrel::test
