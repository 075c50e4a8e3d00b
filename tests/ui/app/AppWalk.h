#pragma once
// Small steps shared by the end-to-end walks through the running application.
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

}  // namespace tavrel::test
