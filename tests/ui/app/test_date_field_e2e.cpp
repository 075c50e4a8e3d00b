// A date field of a settings form in the running application against the
// sample server, on a desktop whose language is not English: the stored
// date is read, the wheel reaches it within the limits the field's
// definition gives, every wheel turns by touch, drag and mouse wheel both
// ways, and "Done" writes the date as the server writes it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWheelEvent>

#include "AppWalk.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/settings/TavrelSettingView.h"

using namespace tavrel;

namespace {

class DateField : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void tearDownWorld() override {
        test::AppWorldTest::tearDownWorld();
        QLocale::setDefault(QLocale::c());
    }
    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    SkillPtr skill(const QString& name) const { return test::skillNamed(nav(), name); }
    // The point of `column` (0 day, 1 month, 2 year) `rows` rows below the band.
    static QPoint wheelPoint(DateWheel* wheel, int column, int rows) {
        const double centres[] = {0.13, 0.46, 0.83};
        return QPoint(int(wheel->width() * centres[column]), wheel->height() / 2 + rows * 40);
    }
    static void turnMouseWheel(DateWheel* wheel, int column, int notchesTowardsUser) {
        const QPoint at = wheelPoint(wheel, column, 0);
        QWheelEvent event(at, wheel->mapToGlobal(at), QPoint(), QPoint(0, -120 * notchesTowardsUser), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(wheel, &event);
    }
    static void drag(DateWheel* wheel, int column, int rowsUp) {
        const QPoint from = wheelPoint(wheel, column, 0);
        const QPoint to = from - QPoint(0, rowsUp * 40);
        QTest::mousePress(wheel, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = from + (to - from) * step / 8;
            QMouseEvent move(QEvent::MouseMove, at, wheel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(wheel, &move);
        }
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, to);
    }
};

}  // namespace

TEST_F(DateField, TheVisitDateIsReadTurnedAndWrittenInEnglishWithinItsOwnLimits) {
    ASSERT_NE(QLocale().language(), QLocale::English);
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return skill("Places") != nullptr; }));

    // Places, "My cities": Lisbon's form, whose visit is planned for after today.
    nav()->activateSkill(skill("Places"));
    TavrelViewController* cities = nav()->topViewController();
    ASSERT_TRUE(driver->waitFor([&] { return cities->model() && cities->model()->getTavrelItemsCount() > 0; }));
    cities->startEditing();
    cities->selectItemAtIndex(0);
    TavrelSettingView* form = cities->settingsForm();
    ASSERT_TRUE(form);
    FormField* field = form->formFieldContainer().getFormFieldForID("visit_date");
    ASSERT_TRUE(field);
    auto* date = dynamic_cast<TavrelDatePickerControl*>(field->tavrelControl());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->getContentValue(), "20 Jan 2027");

    // The field's definition allows ten years either side of today.
    DateWheel* wheel = date->datePicker();
    EXPECT_EQ(wheel->maximumDate(), QDate::currentDate().addDays(3650));
    EXPECT_EQ(wheel->minimumDate(), QDate::currentDate().addDays(-3650));

    // The chooser shows the stored date.
    date->showList();
    ASSERT_TRUE(date->sheet() && date->sheet()->isVisible());
    EXPECT_EQ(wheel->date(), QDate(2027, 1, 20));

    // Every wheel turns both ways by a touch on a row, a drag and the mouse wheel.
    struct Turn {
        const char* how;
        std::function<void()> act;
        QDate expected;
    } turns[] = {
        {"touch below the month band", [&] { QTest::mouseClick(wheel, Qt::LeftButton, {}, wheelPoint(wheel, 1, 1)); },
         QDate(2027, 2, 20)},
        {"touch above the month band", [&] { QTest::mouseClick(wheel, Qt::LeftButton, {}, wheelPoint(wheel, 1, -1)); },
         QDate(2027, 1, 20)},
        {"touch below the year band", [&] { QTest::mouseClick(wheel, Qt::LeftButton, {}, wheelPoint(wheel, 2, 2)); },
         QDate(2029, 1, 20)},
        {"year dragged down", [&] { drag(wheel, 2, -1); }, QDate(2028, 1, 20)},
        {"month dragged up", [&] { drag(wheel, 1, 2); }, QDate(2028, 3, 20)},
        {"day dragged up", [&] { drag(wheel, 0, 1); }, QDate(2028, 3, 21)},
        {"mouse wheel on the month, towards the user", [&] { turnMouseWheel(wheel, 1, 1); }, QDate(2028, 4, 21)},
        {"mouse wheel on the year, away from the user", [&] { turnMouseWheel(wheel, 2, -1); }, QDate(2027, 4, 21)},
        {"mouse wheel on the day, away from the user", [&] { turnMouseWheel(wheel, 0, -2); }, QDate(2027, 4, 19)},
    };
    for (const Turn& t : turns) {
        t.act();
        EXPECT_EQ(wheel->date(), t.expected) << t.how;
    }

    // "Done" writes the date with English month names, as the server does.
    QTest::mousePress(date->sheet()->doneButton(), Qt::LeftButton);
    EXPECT_EQ(date->getContentValue(), "19 Apr 2027");
    EXPECT_EQ(date->controlTextField()->text(), "19 Apr 2027");
    form->cancelSettings();
    cities->endEditing();
}
