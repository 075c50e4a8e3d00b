// Text that must be read whole, in the running application against the
// sample server: bar titles, section titles, field labels, field values, a
// joke's question and a dialog's message either fit their frames, wrap, or
// end with "…"; nothing is clipped at its edges. A dialog with a text field
// dims the whole window and keeps its box inside it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>

#include "brain/core/TavrelBrain.h"
#include "AppWalk.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/OptionsView.h"
#include "ui/forms/TavrelControl.h"
#include "ui/lists/CommentView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/settings/TavrelSettingView.h"

using namespace tavrel;

namespace {

const QChar kEllipsis(0x2026);

// Whether a label's text, laid out as the label lays it out (at words when
// it wraps), fits its contents rectangle.
bool fitsLabel(const QLabel* label, QString* why) {
    const QRect room = label->contentsRect();
    const QFontMetricsF metrics(label->font());
    if (!label->wordWrap()) {
        *why = QStringLiteral("one line of %1 in %2").arg(metrics.horizontalAdvance(label->text())).arg(room.width());
        return metrics.horizontalAdvance(label->text()) <= room.width();
    }
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    bool fits = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room.width());
        height += line.height();
        if (line.naturalTextWidth() > room.width() + 0.5) fits = false;
    }
    layout.endLayout();
    *why = QStringLiteral("%1 high in %2, a line wider than %3: %4")
               .arg(height)
               .arg(room.height())
               .arg(room.width())
               .arg(fits ? "no" : "yes");
    return fits && height <= room.height() + 1;
}

// A bar button's title fits the room its style gives the text.
bool fitsButton(const QPushButton* button, QString* why) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text());
    *why = QStringLiteral("\"%1\" needs %2 of %3").arg(button->text()).arg(needed).arg(room.width());
    return needed <= room.width();
}

class TextFit : public test::AppWorldTest {
protected:
    // The Jokes skill switched on, with its question alone in the header.
    QString worldData() override {
        const QString dir = copyOfSampleWorld();
        editWorldFile(dir, "skills/4-jokes.xml",
                      {{"<attribute refID=\"hidden\"><value>true</value></attribute>",
                        "<attribute refID=\"hidden\"><value>false</value></attribute>"}});
        return dir;
    }
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    SkillPtr skill(const QString& name) const { return test::skillNamed(nav(), name); }
    // The title bar as it shows now: the title fits (whole or ending with
    // "…") and lies clear of the buttons beside it.
    void expectBarFits(const QString& title) {
        SCOPED_TRACE(title.toStdString());
        QPushButton* bar = nav()->titleButton();
        QString why;
        EXPECT_TRUE(fitsButton(bar, &why)) << why.toStdString();
        EXPECT_TRUE(bar->text() == title || (bar->text().endsWith(kEllipsis) &&
                                             title.startsWith(bar->text().chopped(1))))
            << bar->text().toStdString();
        for (QWidget* beside : {static_cast<QWidget*>(nav()->backButton()), static_cast<QWidget*>(nav()->rightItemButton()),
                                static_cast<QWidget*>(nav()->leftItemButton())})
            if (beside && beside->isVisible()) {
                EXPECT_FALSE(beside->geometry().intersects(bar->geometry()));
            }
        if (nav()->backButton()->isVisible()) {
            EXPECT_TRUE(fitsButton(nav()->backButton(), &why)) << why.toStdString();
        }
    }
};

}  // namespace

TEST_F(TextFit, TitlesLabelsValuesAndMessagesAreNeverClipped) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    DashboardViewController* dash = nav()->dashBoardViewController();
    ASSERT_TRUE(driver->waitFor([&] { return skill("Jokes") != nullptr; }));
    QString why;

    // The configuration's pages: a long section title wraps, a long field
    // label wraps or shrinks, and the page's title fits the bar.
    dash->showConfiguration();
    TavrelConfigurationViewController* conf = dash->configurationController();
    ASSERT_TRUE(conf);
    struct Page {
        int group, row;
        const char* title;
        const char* section;
        const char* field;
    } pages[] = {
        {0, 0, "Background", "When Tavrel is in the background", nullptr},
        {1, 0, "Profile", nullptr, "adEnabled"},
        {1, 1, "Change password", nullptr, "confirmPassword"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.title);
        conf->selectRow(p.group, p.row);
        TavrelSettingView* page = conf->openPage();
        ASSERT_TRUE(page);
        ASSERT_TRUE(driver->waitFor([&] { return conf->isPageOpen(); }));
        expectBarFits(p.title);
        if (p.section) {
            auto* header = qobject_cast<QLabel*>(page->table()->headerViewForSection(0));
            ASSERT_TRUE(header);
            EXPECT_EQ(header->text(), p.section);
            EXPECT_TRUE(fitsLabel(header, &why)) << why.toStdString();
        }
        if (p.field) {
            FormField* field = page->formFieldContainer().getFormFieldForID(p.field);
            ASSERT_TRUE(field);
            auto* label = field->findChild<QLabel*>("fieldLabel");
            ASSERT_TRUE(label);
            EXPECT_TRUE(fitsLabel(label, &why)) << label->text().toStdString() << ": " << why.toStdString();
        }
        conf->cancelSettings();
        ASSERT_TRUE(driver->waitFor([&] { return !conf->isPageOpen(); }));
    }
    dash->hideConfiguration(false);

    // A city's notes, longer than their field: shown from the start, ending with "…".
    nav()->activateSkill(skill("Places"));
    TavrelViewController* cities = nav()->topViewController();
    ASSERT_TRUE(driver->waitFor([&] { return cities->model() && cities->model()->getTavrelItemsCount() > 0; }));
    cities->startEditing();
    cities->selectItemAtIndex(0);
    ASSERT_TRUE(cities->settingsForm());
    FormField* notes = cities->settingsForm()->formFieldContainer().getFormFieldForID("description");
    ASSERT_TRUE(notes);
    auto* value = qobject_cast<kit::ElidingLineEdit*>(
        static_cast<TavrelTextFieldControl*>(notes->tavrelControl())->controlTextField());
    ASSERT_TRUE(value);
    const QString shown = value->shownText();
    EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
    EXPECT_TRUE(value->text().startsWith(shown.chopped(1))) << shown.toStdString();
    cities->settingsForm()->cancelSettings();
    cities->endEditing();
    nav()->popToRootViewControllerAnimated(false);

    // A joke: its question alone in the header box wraps and is read whole.
    nav()->activateSkill(skill("Jokes"));
    auto pager = [&] { return dynamic_cast<HeaderBodyView*>(nav()->topViewController()->mainView()); };
    ASSERT_TRUE(driver->waitFor([&] { return pager() && pager()->currentPage(); }));
    HeaderBodySingleItemView* joke = pager()->currentPage();
    ASSERT_FALSE(joke->headerDataArray().isEmpty());
    const QString question = joke->headerDataArray().first();
    QList<QLabel*> lines;
    for (QObject* child : joke->headerView()->children())
        if (auto* l = qobject_cast<QLabel*>(child); l && l->isVisible()) lines << l;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first()->text().simplified(), question.simplified());
    EXPECT_TRUE(fitsLabel(lines.first(), &why)) << why.toStdString();
    expectBarFits(nav()->topViewController()->titleText());
    nav()->popToRootViewControllerAnimated(false);

    // A message with a long address: it wraps inside the dialog's box.
    const QString message =
        QStringLiteral("Oops. I found corrupted data, please contact support-team@tavrel-assistant.example");
    TavrelBrain::presentDialogWithMessage(message, QStringLiteral("Error"), nullptr, false, false, 0, false, message,
                                          {QStringLiteral("OK")});
    auto* dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(dialog && dialog->isShown());
    EXPECT_EQ(dialog->message(), message);
    EXPECT_TRUE(fitsLabel(dialog->panel()->questionLabel(), &why)) << why.toStdString();
    EXPECT_TRUE(dialog->panel()->box()->geometry().contains(dialog->panel()->questionLabel()->geometry().translated(
        dialog->panel()->box()->pos())));
    dialog->hide();
}

TEST_F(TextFit, TheCommentDialogDimsTheWholeWindowAndStaysInsideIt) {
    CommentView* comments = test::openFirstHeadlineComments(*driver);
    ASSERT_TRUE(comments) << driver->lastError().toStdString();

    comments->issueWriteCommentCommand();
    Dialog* dialog = nullptr;
    ASSERT_TRUE(driver->waitFor([&] {
        dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return dialog && dialog->isShown() && dialog->inputField()->isVisible();
    }));
    QWidget* window = dialog->panel()->parentWidget();
    ASSERT_TRUE(window);
    // The text field has the keyboard: the box rises, but the dim covers everything.
    ASSERT_TRUE(driver->waitFor([&] { return dialog->keyboardUp(); }));
    EXPECT_EQ(dialog->panel()->geometry(), window->rect());
    const QRect box = dialog->panel()->box()->geometry();
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), window->rect().bottom());
    dialog->clickButtonAtIndex(2);
}
