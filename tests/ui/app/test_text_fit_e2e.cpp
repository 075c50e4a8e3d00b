// Text that must be read whole, in the running application against the
// sample server: bar titles, section titles, field labels, field values, a
// joke's question, a dialog's message, the alert box's title, message and
// buttons, and an album page's header and tracks either fit their frames,
// wrap, or end with "…"; nothing is clipped at its edges. A dialog with a
// text field dims the whole window and keeps its box inside it; an alert
// taller than the window scrolls its message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>

#include "brain/core/TavrelBrain.h"
#include "AppWalk.h"
#include "data/models/ModelHooks.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/OptionsView.h"
#include "ui/forms/TavrelControl.h"
#include "ui/lists/CommentView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/kit/TableView.h"
#include "ui/pagers/HeaderBodySingleItemDetailView.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/settings/TavrelSettingView.h"

using namespace tavrel;

namespace {

// The only mark accepted for a shortened text. The checks below chop this one character off and
// require the rest to be a prefix of the full text, so three separate dots would fail them.
const QChar kEllipsis(0x2026);
// worldData writes these names into the sample data and the album test compares the page against
// them, so both sides change together.
const QString kLongAlbum = QStringLiteral("Ada Blue: The Complete Harbour Sessions, Recorded Live Over Seven Nights");
const QString kLongTrack = QStringLiteral(
    "Song 1 of Ada Blue, the long version with the string quartet, the choir and the harbour's own brass band");
// No spaces, unlike kLongTrack: word wrapping finds no gap between words here, which makes this
// the hard case for a track row.
const QString kLongWordTrack = QStringLiteral("Requests.and.dedications.to.ada.blue.fanclub@harbourrecords.example");

// Whether a label's text, laid out as the label lays it out (at words when
// it wraps), fits its contents rectangle.
bool fitsLabel(const QLabel* label, QString* why) {
    // The contents rectangle leaves out the label's frame and margins, so text that would run into
    // them counts as not fitting.
    const QRect room = label->contentsRect();
    const QFontMetricsF metrics(label->font());
    // A label that does not wrap is judged by width alone; its height is not looked at.
    if (!label->wordWrap()) {
        *why = QStringLiteral("one line of %1 in %2").arg(metrics.horizontalAdvance(label->text())).arg(room.width());
        return metrics.horizontalAdvance(label->text()) <= room.width();
    }
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    // WordWrap breaks between words and leaves a word wider than the line in one piece. That is
    // what lets the width check below notice an unbreakable address.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    bool fits = true;
    for (;;) {
        QTextLine line = layout.createLine();
        // createLine gives an invalid line once the text is used up, which is the only way out of
        // the loop.
        if (!line.isValid()) break;
        line.setLineWidth(room.width());
        height += line.height();
        // The half pixel absorbs rounding. In a room 200 wide, a 260 wide word gives 260 > 200.5
        // and the label fails, even if its height is fine.
        if (line.naturalTextWidth() > room.width() + 0.5) fits = false;
    }
    layout.endLayout();
    *why = QStringLiteral("%1 high in %2, a line wider than %3: %4")
               .arg(height)
               .arg(room.height())
               .arg(room.width())
               .arg(fits ? "no" : "yes");
    // Line heights are fractional while the rectangle is in whole pixels, hence the one pixel of
    // slack: three lines of 16.3 make 48.9, which passes in a room of 48.
    return fits && height <= room.height() + 1;
}

// A bar button's title fits the room its style gives the text.
bool fitsButton(const QPushButton* button, QString* why) {
    // initFrom copies only what any widget has, such as its state, rectangle and font metrics, so
    // the text is set by hand. The style then returns the area left for the contents.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text());
    *why = QStringLiteral("\"%1\" needs %2 of %3").arg(button->text()).arg(needed).arg(room.width());
    return needed <= room.width();
}

// Fixture of the four tests below. Its helpers ask the driver for the navigation on each call
// instead of keeping a pointer, so they follow whatever is on screen at that moment.
class TextFit : public test::AppWorldTest {
protected:
    // The Jokes skill switched on, with its question alone in the header.
    QString worldData() override {
        // The edits below must go into the same directory that is returned at the end, or the
        // tests would run without the long names.
        const QString dir = copyOfSampleWorld();
        showJokesSkill(dir);
        // An album whose title, label and tracks are long.
        editWorldFile(dir, "lists/2-music.xml",
                      {{"<value>Ada Blue: Volume 1</value>", QStringLiteral("<value>%1</value>").arg(kLongAlbum).toUtf8()},
                       {"<value>Song 1 of Ada Blue</value>", QStringLiteral("<value>%1</value>").arg(kLongTrack).toUtf8()},
                       {"<value>Song 2 of Ada Blue</value>", QStringLiteral("<value>%1</value>").arg(kLongWordTrack).toUtf8()}});
        // Song 3 is left as it was; the album test expects it unchanged as the third row.
        return dir;
    }
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    // Gives null while the skill is not found, so tests can poll it inside waitFor.
    SkillPtr skill(const QString& name) const { return test::skillNamed(nav(), name); }
    // The title bar as it shows now: the title fits (whole or ending with
    // "…") and lies clear of the buttons beside it.
    void expectBarFits(const QString& title) {
        SCOPED_TRACE(title.toStdString());
        QPushButton* bar = nav()->titleButton();
        // Refilled by each fit check. The message after << is built only when the check has
        // failed, by which time this holds the measurements of that check.
        QString why;
        EXPECT_TRUE(fitsButton(bar, &why)) << why.toStdString();
        // Fitting alone would also pass for a blank or wrong title, so the shown text is tied to
        // the expected one. "Change password" may show as "Change pa…": without its last character
        // it is "Change pa", a prefix of the title.
        EXPECT_TRUE(bar->text() == title || (bar->text().endsWith(kEllipsis) &&
                                             title.startsWith(bar->text().chopped(1))))
            << bar->text().toStdString();
        // The casts give the list one element type. Missing and hidden buttons are skipped, since
        // a hidden button may keep a geometry that overlaps the title without anyone seeing it.
        for (QWidget* beside : {static_cast<QWidget*>(nav()->backButton()), static_cast<QWidget*>(nav()->rightItemButton()),
                                static_cast<QWidget*>(nav()->leftItemButton())})
            if (beside && beside->isVisible()) {
                EXPECT_FALSE(beside->geometry().intersects(bar->geometry()));
            }
        if (nav()->backButton()->isVisible()) {
            // The back button's text is checked for room only; which words it should carry is not
            // known here.
            EXPECT_TRUE(fitsButton(nav()->backButton(), &why)) << why.toStdString();
        }
    }
};

}  // namespace

// One long walk through configuration, Places, Jokes and a dialog. The first three parts each
// leave their screen before the next begins, because the following step starts from the dashboard.
TEST_F(TextFit, TitlesLabelsValuesAndMessagesAreNeverClipped) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    DashboardViewController* dash = nav()->dashBoardViewController();
    // Signing in does not mean the skills are listed yet. Places is activated further down with no
    // wait of its own, so this wait has to stay ahead of it.
    ASSERT_TRUE(driver->waitFor([&] { return skill("Jokes") != nullptr; }));
    QString why;

    // The configuration's pages: a long section title wraps, a long field
    // label wraps or shrinks, and the page's title fits the bar.
    dash->showConfiguration();
    TavrelConfigurationViewController* conf = dash->configurationController();
    ASSERT_TRUE(conf);
    // group and row say which configuration row to open. A null section or field skips that check:
    // "Background" tests only its section header, the other two only a field label.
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
        // The bar is measured only once the page reports itself open, so that the title belongs to
        // this page and not to the one before.
        ASSERT_TRUE(driver->waitFor([&] { return conf->isPageOpen(); }));
        expectBarFits(p.title);
        if (p.section) {
            // The cast gives null if the header is not a label, which the assertion catches before
            // the text is read.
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
        // The title is a plain character pointer, so it is compared as a string; == on the
        // pointers would compare addresses.
        if (QString::fromLatin1(p.title) == QLatin1String("Change password")) {
            // A confirmation that differs, typed as a person types it: the
            // note under the section's last row shows whole, over what
            // follows it.
            const std::pair<const char*, const char*> typed[] = {
                {"oldPassword", "tavrel-demo"}, {"newPassword", "newpass1"}, {"confirmPassword", "other123"}};
            // "newpass1" and "other123" differ, which brings up the note. The keys go to whichever
            // widget really holds the focus, so each field must accept it first, or the text would
            // land in the previous one.
            for (const auto& [id, text] : typed) {
                FormField* f = page->formFieldContainer().getFormFieldForID(QString::fromLatin1(id));
                ASSERT_TRUE(f && f->becomeFirstResponder()) << id;
                ASSERT_TRUE(QApplication::focusWidget()) << id;
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
            }
            FormField* confirm = page->formFieldContainer().getFormFieldForID("confirmPassword");
            // While the two passwords differ, the bar's right button must be disabled.
            EXPECT_TRUE(driver->waitFor([&] { return !nav()->rightItemButton()->isEnabled(); }));
            ASSERT_TRUE(driver->waitFor([&] { return confirm->errorNote() && confirm->errorNote()->isVisible(); }));
            QLabel* note = confirm->errorNote();
            EXPECT_FALSE(note->text().isEmpty());
            // The visible region shrinks when a parent clips the note or an opaque sibling lies
            // over it. Equality with the full rectangle therefore means no edge is lost.
            EXPECT_EQ(note->visibleRegion().boundingRect(), note->rect())
                << "the note \"" << note->text().toStdString() << "\" is cut off";
            EXPECT_TRUE(fitsLabel(note, &why)) << why.toStdString();
        }
        conf->cancelSettings();
        // Without this wait the next round could find isPageOpen still true for the page that is
        // closing, and measure too early.
        ASSERT_TRUE(driver->waitFor([&] { return !conf->isPageOpen(); }));
    }
    dash->hideConfiguration(false);

    // A city's notes, longer than their field: shown from the start, ending with "…".
    nav()->activateSkill(skill("Places"));
    TavrelViewController* cities = nav()->topViewController();
    ASSERT_TRUE(driver->waitFor([&] { return cities->model() && cities->model()->getTavrelItemsCount() > 0; }));
    // Editing has to be on before the item is selected: here the selection is meant to open the
    // item's settings form, not the city itself.
    cities->startEditing();
    cities->selectItemAtIndex(0);
    ASSERT_TRUE(cities->settingsForm());
    FormField* notes = cities->settingsForm()->formFieldContainer().getFormFieldForID("description");
    ASSERT_TRUE(notes);
    // The inner cast is unchecked and relies on "description" being a text field; the outer one
    // gives null if its editor is not the eliding kind.
    auto* value = qobject_cast<kit::ElidingLineEdit*>(
        static_cast<TavrelTextFieldControl*>(notes->tavrelControl())->controlTextField());
    ASSERT_TRUE(value);
    const QString shown = value->shownText();
    EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
    // text() keeps the whole notes while shownText() is what is drawn. Being a prefix proves that
    // the field shows the beginning, not a piece scrolled to the cursor.
    EXPECT_TRUE(value->text().startsWith(shown.chopped(1))) << shown.toStdString();
    cities->settingsForm()->cancelSettings();
    cities->endEditing();
    nav()->popToRootViewControllerAnimated(false);

    // A joke: its question alone in the header box wraps and is read whole.
    nav()->activateSkill(skill("Jokes"));
    // Looked up anew at each poll. Until the joke's pager is on top the cast gives null, and the
    // wait simply tries again.
    auto pager = [&] { return dynamic_cast<HeaderBodyView*>(nav()->topViewController()->mainView()); };
    ASSERT_TRUE(driver->waitFor([&] { return pager() && pager()->currentPage(); }));
    HeaderBodySingleItemView* joke = pager()->currentPage();
    ASSERT_FALSE(joke->headerDataArray().isEmpty());
    const QString question = joke->headerDataArray().first();
    // Only visible labels directly inside the header count, so spare hidden ones do not spoil the
    // count of one expected below.
    QList<QLabel*> lines;
    for (QObject* child : joke->headerView()->children())
        if (auto* l = qobject_cast<QLabel*>(child); l && l->isVisible()) lines << l;
    ASSERT_EQ(lines.size(), 1);
    // simplified() folds runs of white space into single spaces, so line breaks in the data or the
    // label make no difference.
    EXPECT_EQ(lines.first()->text().simplified(), question.simplified());
    EXPECT_TRUE(fitsLabel(lines.first(), &why)) << why.toStdString();
    expectBarFits(nav()->topViewController()->titleText());
    nav()->popToRootViewControllerAnimated(false);

    // A message with a long address: it wraps inside the dialog's box.
    const QString message =
        QStringLiteral("Oops. I found corrupted data, please contact support.team.for.every.question@tavrelassistant.example");
    TavrelBrain::presentDialogWithMessage(message, QStringLiteral("Error"), nullptr, false, false, 0, false, message,
                                          {QStringLiteral("OK")});
    // Fetched with no wait: the dialog must already be up when presentDialogWithMessage returns.
    auto* dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(dialog && dialog->isShown());
    EXPECT_EQ(dialog->message(), message);
    EXPECT_TRUE(fitsLabel(dialog->panel()->questionLabel(), &why)) << why.toStdString();
    // The label's geometry is relative to the box, and the box's to the panel. Adding the box's
    // position puts both in panel coordinates: a label at (10, 20) in a box at (40, 100) lies at
    // (50, 120).
    EXPECT_TRUE(dialog->panel()->box()->geometry().contains(dialog->panel()->questionLabel()->geometry().translated(
        dialog->panel()->box()->pos())));
    dialog->hide();
}

// Opens the comment box on a real headline, measures it with the keyboard up, and leaves without
// sending a comment.
TEST_F(TextFit, TheCommentDialogDimsTheWholeWindowAndStaysInsideIt) {
    CommentView* comments = test::openFirstHeadlineComments(*driver);
    ASSERT_TRUE(comments) << driver->lastError().toStdString();

    comments->issueWriteCommentCommand();
    Dialog* dialog = nullptr;
    // The lambda assigns the outer pointer at each poll, so after success it points to the very
    // dialog that met the condition.
    ASSERT_TRUE(driver->waitFor([&] {
        dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return dialog && dialog->isShown() && dialog->inputField()->isVisible();
    }));
    QWidget* window = dialog->panel()->parentWidget();
    ASSERT_TRUE(window);
    // The text field has the keyboard: the box rises, but the dim covers everything.
    ASSERT_TRUE(driver->waitFor([&] { return dialog->keyboardUp(); }));
    // The panel's geometry is relative to its parent, which is this window, so equality with the
    // window's own rectangle means full cover.
    EXPECT_EQ(dialog->panel()->geometry(), window->rect());
    // Read only after keyboardUp, because the box moves when the keyboard comes; an earlier
    // reading would test a position it does not keep.
    const QRect box = dialog->panel()->box()->geometry();
    EXPECT_GE(box.top(), 0);
    // QRect's bottom is the last row inside, so both sides count alike: a window 480 high has its
    // bottom at 479.
    EXPECT_LE(box.bottom(), window->rect().bottom());
    // Button 2 is "No", so no comment is added; button 1 would send.
    dialog->clickButtonAtIndex(2);
}

// Raises three alerts through the same hook the models use, each awkward in its own way, and holds
// all of them to the same layout rules.
TEST_F(TextFit, TheAlertBoxWrapsLongWordsFitsItsButtonsAndStaysInsideTheWindow) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    QWidget* window = TavrelAlert::hostWindow();
    ASSERT_TRUE(window);
    // The alert is a window of its own, with its geometry in screen coordinates, so the host
    // window's area is mapped to the screen before the two are compared.
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    QStringList manyLines;
    // Forty lines are meant to be more than the window can show, so that the message has to
    // scroll.
    for (int i = 1; i <= 40; ++i) manyLines << QStringLiteral("Line %1 of a long notice about the new terms.").arg(i);

    struct Case {
        const char* name;
        QString title, message, cancel;
        QStringList others;
    } cases[] = {
        {"a long address", "Tell the world you are using Tavrel",
         "Write to support.team.for.every.question@tavrelassistant.example if sharing fails.", "Don't share", {"ok"}},
        {"a long word in the title and long buttons", "NewsletterSubscriptionPreferencesConfirmation",
         "Keep it?", "Cancel the subscription to every newsletter", {"Keep receiving the weekly newsletter"}},
        {"several lines", "Terms", manyLines.join("\n"), "Dismiss", {"Accept", "Read later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelAlertRequest request;
        request.title = c.title;
        request.message = c.message;
        request.cancelButtonTitle = c.cancel;
        request.otherButtonTitles = c.others;
        ModelHooks::alerts()->showAlert(request);
        TavrelAlert* alert = nullptr;
        // showAlert hands back no pointer, so the alert is searched for among the top-level
        // widgets. The visibility test passes over one dismissed in an earlier case that may still
        // exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TavrelAlert*>(w); a && a->isVisible()) alert = a;
        ASSERT_TRUE(alert);
        // What the alert says is kept whole, whatever it shows.
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        // Inside the window, title and message fit their frames; what does not
        // fit the box's height scrolls, never runs past it.
        EXPECT_TRUE(windowArea.contains(alert->geometry())) << alert->height() << " high in " << window->height();
        QString why;
        // Holds the part of the message that can be seen, for the button checks below. A scrolled
        // label's full frame may reach beneath the buttons, which would look like an overlap that
        // is not there.
        QRect messageShown;
        for (const char* name : {"alertTitle", "alertMessage"}) {
            auto* label = alert->findChild<QLabel*>(name);
            ASSERT_TRUE(label) << name;
            EXPECT_TRUE(fitsLabel(label, &why)) << name << ": " << why.toStdString();
            // The labels may sit several widgets deep, so their corner is mapped into the alert.
            // Only left and right are checked, since a tall message may rightly extend past the
            // box inside its scroll area.
            const QRect frame(label->mapTo(alert, QPoint(0, 0)), label->size());
            EXPECT_GE(frame.left(), 0) << name;
            EXPECT_LE(frame.right(), alert->width() - 1) << name;
            if (QByteArray(name) == "alertMessage")
                messageShown = label->visibleRegion().boundingRect().translated(frame.topLeft());
        }
        // Each button's title fits it, whole or ending with "…"; buttons lie
        // inside the box, apart from each other and from the message.
        const QStringList titles = QStringList{c.cancel} + c.others;
        // Asserted because the loop indexes titles by button number. Cancel comes first: in the
        // last case 0 is "Dismiss", 1 "Accept" and 2 "Read later".
        ASSERT_EQ(alert->numberOfButtons(), titles.size());
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            SCOPED_TRACE(titles[i].toStdString());
            QPushButton* b = alert->buttonAt(i);
            EXPECT_TRUE(fitsButton(b, &why)) << why.toStdString();
            EXPECT_TRUE(b->text() == titles[i] ||
                        (b->text().endsWith(kEllipsis) && titles[i].startsWith(b->text().chopped(1))))
                << b->text().toStdString();
            EXPECT_TRUE(alert->rect().contains(b->geometry()));
            EXPECT_FALSE(b->geometry().intersects(messageShown));
            // Comparing only with earlier buttons covers each pair once: for three buttons (1,0),
            // (2,0) and (2,1).
            for (int j = 0; j < i; ++j) EXPECT_FALSE(b->geometry().intersects(alert->buttonAt(j)->geometry())) << j;
        }
        alert->dismissWithClickedButtonIndex(0);
        // Lets the events of the dismissal run before the next alert is raised and searched for.
        QApplication::processEvents();
    }
}

// Walks from the artists to an album page built from the long names in worldData, then checks its
// header, its tracks and the bar.
TEST_F(TextFit, AnAlbumsLongTitleLabelAndTracksFitItsPage) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return skill("Music") != nullptr; }));

    // Music, Ada Blue, her first album.
    nav()->activateSkill(skill("Music"));
    TavrelViewController* artists = nav()->topViewController();
    ASSERT_TRUE(driver->waitFor([&] { return artists->model() && artists->model()->getTavrelItemsCount() > 0; }));
    // The artist is found by name, so the order of the list does not matter. Staying at -1 means
    // she is not there, and the test stops before selecting.
    int ada = -1;
    for (int i = 0; i < artists->model()->getTavrelItemsCount(); ++i)
        if (artists->model()->getItemAtIndex(i)->valueText("name") == "Ada Blue") ada = i;
    ASSERT_GE(ada, 0);
    artists->selectItemAtIndex(ada);
    TavrelViewController* albums = nullptr;
    // The top controller is still the artists' list until the new one is pushed, and the new one
    // starts without items, so both conditions are needed.
    ASSERT_TRUE(driver->waitFor([&] {
        albums = nav()->topViewController();
        return albums != artists && albums->model() && albums->model()->getTavrelItemsCount() > 0;
    }));
    albums->selectItemAtIndex(0);
    auto pager = [&] { return dynamic_cast<HeaderBodyItemsView*>(nav()->topViewController()->mainView()); };
    HeaderBodySingleItemDetailView* page = nullptr;
    // The page can appear before its content. Three rows and three header labels mark it as
    // filled, and measuring sooner would test a half-built page.
    ASSERT_TRUE(driver->waitFor([&] {
        page = pager() ? pager()->currentPage() : nullptr;
        return page && page->bodyView()->numberOfRows(0) == 3 && page->headerLabels().size() == 3;
    }));
    // Gives layout events still queued a chance to run, so the frames measured below are the
    // settled ones.
    QApplication::processEvents();
    QString why;

    // The header: each line fits its frame (whole or ending with "…") inside the box.
    for (QLabel* line : page->headerLabels()) {
        SCOPED_TRACE(line->accessibleName().toStdString());
        EXPECT_TRUE(fitsLabel(line, &why)) << why.toStdString();
        // The accessible name carries the whole line while text() may be shortened, so one is the
        // measure for the other.
        EXPECT_TRUE(line->text() == line->accessibleName() ||
                    (line->text().endsWith(kEllipsis) && line->accessibleName().startsWith(line->text().chopped(1))))
            << line->text().toStdString();
        EXPECT_TRUE(page->headerView()->rect().contains(line->geometry()))
            << line->geometry().right() << " past " << page->headerView()->width();
    }
    // The tracks: each row's text wraps whole inside its row, long words and addresses too.
    const QStringList tracks = {kLongTrack, kLongWordTrack, QStringLiteral("Song 3 of Ada Blue")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(tracks[row].toStdString());
        // Each row is scrolled into view, and the events that follow handled, before its cell is
        // asked for and measured.
        page->bodyView()->scrollToRow({0, row});
        QApplication::processEvents();
        kit::TableViewCell* cell = page->bodyView()->cellForRow({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->accessibleName(), tracks[row]);
        QString shown = cell->textLabel()->text();
        // U+200B is a zero-width space: unseen, it lets a long word break. It is taken out before
        // comparing, but the fit check below uses the label's own text, break places included.
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown, tracks[row]);
        EXPECT_TRUE(fitsLabel(cell->textLabel(), &why)) << why.toStdString();
    }
    expectBarFits(nav()->topViewController()->titleText());
    nav()->popToRootViewControllerAnimated(false);
}
