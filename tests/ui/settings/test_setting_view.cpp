/*
 * Runs a TavrelSettingView against a recording controller, from the item it is given to the item
 * it hands back to be saved. The page XML lists attribute ids, the controller describes them, and
 * the fields are loaded from the item when the view appears. Values go back to the item when a
 * field loses focus or on saveUpdatedItem(), which then reports a new or an updated item. Tests
 * therefore set the item before viewDidAppear(). Editing mode, the original frame and the brain's
 * listening count are static and outlive a view.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QtTest>

#include "brain/core/TavrelBrain.h"
#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/records/SkillRegistries.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Kit.h"
#include "ui/settings/TavrelSettingView.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// name must not be empty. country may hold letters and spaces, so "France" passes and "France 2"
// fails on its digit; an empty country passes too, because the pattern allows zero characters.
const char* kModel =
    "<tavrelModel type=\"SourceModel\" id=\"cities\">"
    "<attribute id=\"name\" label=\"City\" type=\"Text\" required=\"true\"/>"
    "<attribute id=\"country\" label=\"Country\" type=\"Text\"/>"
    "<attribute id=\"iconName\" label=\"Picture\" type=\"Url\"/>"
    "<attribute id=\"metric\" label=\"Metric\" type=\"Checkbox\"/>"
    "<tavrelValidators><validator type=\"Required\" attribute_ref=\"name\" err_message=\"A city needs a name\"/>"
    "<validator type=\"Regex\" attribute_ref=\"country\" exp=\"^[A-Za-z ]*$\" err_message=\"Letters only\"/>"
    "</tavrelValidators></tavrelModel>";

// The %1 takes the presets or nothing. The id "unknown" has no attribute in kModel, so the
// controller cannot describe it.
const char* kPage =
    "<settingsView title=\"City\">"
    "<section title=\"City\"><attribute_ref refID=\"name\"/><attribute_ref refID=\"country\"/></section>"
    "<section title=\"More\"><attribute_ref refID=\"unknown\"/><attribute_ref refID=\"iconName\"/>"
    "<attribute_ref refID=\"metric\"/></section>"
    "%1</settingsView>";

// On the sheet these are buttons 0 and 1, which makes "Cancel" button 2.
const char* kOptions =
    "<options title=\"New city\">"
    "<option label=\"Look a city up\" serviceRefID=\"city_lookup\"><default refID=\"name\" value=\"@name\"/>"
    "<default refID=\"country\" value=\"@country\"/></option>"
    "<option label=\"Lisbon\"><default refID=\"name\" value=\"Lisbon\"/><default refID=\"country\" value=\"Portugal\"/>"
    "</option></options>";

// Writes down the calls it gets as words, in order, so that one list comparison also proves that
// nothing else was called. The last item handed over for saving stays in saved.
class Controller : public TavrelSettingsControllerDelegate {
public:
    Controller() {
        const XmlDocument doc = XmlDocument::parse(QByteArray(kModel));
        attributes = TavrelModelDefinition::initWithXMLElement(doc.root())->attributes();
    }
    QList<DataSourceItemPtr> getDataSourceByID(const QString&) override { return {}; }
    void didSelectService(const QString& id) override { calls << "service " + id; }
    void didSelectDefaultOption() override { calls << "form"; }
    void cancelSettings() override { calls << "cancel"; }
    void saveNewItem(const TavrelItemPtr& item) override {
        calls << "new";
        saved = item;
    }
    void saveUpdatedItem(const TavrelItemPtr& item, int index) override {
        calls << QStringLiteral("update %1").arg(index);
        saved = item;
    }
    AttributePtr tavrelViewAttributeStructureForID(TavrelSettingView*, const QString& id) override {
        // An id that is not in the map gives a default AttributePtr, which tells the view that
        // there is nothing to describe.
        return attributes.value(id);
    }
    QMap<QString, AttributePtr> attributes;
    QStringList calls;
    TavrelItemPtr saved;
};

// A null string leaves the attribute unset, while an empty but non-null one would be stored. The
// id "12" marks the item as one that exists already.
TavrelItemPtr city(const QString& name, const QString& country) {
    auto item = std::make_shared<TavrelItem>();
    item->setItemID(QStringLiteral("12"));
    if (!name.isNull()) item->setValue(QStringLiteral("name"), name);
    if (!country.isNull()) item->setValue(QStringLiteral("country"), country);
    return item;
}

class SettingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::setAnimationScale(0);
        TavrelBrain::reset();
        window.resize(320, 480);
        window.show();
    }
    // The view goes first: a sheet still open holds a listening request, which the view gives back
    // when it is destroyed. The count is reset after that.
    void TearDown() override {
        view.reset();
        TavrelBrain::reset();
    }
    // The old view is destroyed only after the new one has been built, because the assignment
    // comes last. A listening count meant for comparison has to be read after this call.
    TavrelSettingView& make(bool withPresets) {
        const QString xml = QString::fromLatin1(kPage).arg(withPresets ? QString::fromLatin1(kOptions) : QString());
        const XmlDocument doc = XmlDocument::parse(xml.toUtf8());
        view = std::make_unique<TavrelSettingView>(doc.root(), &window);
        view->setGeometry(0, 44, 320, 392);
        view->setTavrelController(&controller);
        view->show();
        return *view;
    }
    FormField* field(const char* id) { return view->formFieldContainer().getFormFieldForID(QString::fromLatin1(id)); }
    // Expects the id to have a field, as the pointer is used unchecked.
    std::optional<QString> shown(const char* id) { return field(id)->tavrelControl()->getContentValue(); }

    QWidget window;
    Controller controller;
    std::unique_ptr<TavrelSettingView> view;
};

}  // namespace

TEST_F(SettingViewTest, FieldsStartFromTheItemAndUrlFieldsFromHttp) {
    struct Case {
        TavrelItemPtr item;
        QString name, country, icon;
    };
    auto withIcon = city("Porto", "Portugal");
    withIcon->setValue(QStringLiteral("iconName"), QStringLiteral("/icons/porto.png"));
    const QList<Case> cases = {
        {city("Porto", "Portugal"), "Porto", "Portugal", "http://"},
        {withIcon, "Porto", "Portugal", "/icons/porto.png"},
        {city(QString(), QString()), "", "", "http://"},
    };
    // One view serves the three cases in turn, so the last one also shows that the values of the
    // item before it do not linger.
    TavrelSettingView& v = make(false);
    for (const Case& c : cases) {
        v.setSelectedItem(c.item, 3);
        v.viewDidAppear();
        EXPECT_EQ(shown("name"), c.name);
        EXPECT_EQ(shown("country"), c.country);
        EXPECT_EQ(shown("iconName"), c.icon);
    }
    // A row the controller cannot describe gets no field.
    EXPECT_EQ(v.formFieldContainer().formFieldArray(), (QStringList{"name", "country", "iconName", "metric"}));
    // The undescribed row still counts: the section has three rows, while the page's five
    // references give four fields.
    EXPECT_EQ(v.table()->numberOfRows(1), 3);
}

TEST_F(SettingViewTest, DoneIsDisabledOnAppearanceAndWhileAFieldHasFocus) {
    TavrelSettingView& v = make(false);
    v.setSelectedItem(city("Porto", "Portugal"), 3);
    v.viewDidAppear();
    EXPECT_FALSE(v.doneButton()->isEnabled());

    // A change that leaves every field valid enables it; an invalid one not.
    struct Case {
        const char* field;
        const char* value;
        bool done;
    };
    // The cases build on each other, since the fields keep their values. In the third, country is
    // a valid "France" and the empty name alone keeps the button disabled.
    const Case cases[] = {{"country", "France 2", false}, {"country", "France", true}, {"name", "", false},
                          {"name", "Paris", true}};
    for (const Case& c : cases) {
        field(c.field)->tavrelControl()->setContentValue(QString::fromLatin1(c.value));
        // The change is reported by hand, and this call judges the fields anew.
        v.fieldDataChanged(field(c.field));
        EXPECT_EQ(v.doneButton()->isEnabled(), c.done) << c.field << "=" << c.value;
    }
    // Focus disables it again; losing focus judges the whole form.
    v.fieldGotFoucssed(field("country"));
    EXPECT_FALSE(v.doneButton()->isEnabled());
    v.fieldLoseFocussed(field("country"));
    EXPECT_TRUE(v.doneButton()->isEnabled());
    // All fields are valid at this point, so the button is disabled by the new appearance and not
    // by a validator.
    v.viewWillDisappear();
    v.viewDidAppear();
    EXPECT_FALSE(v.doneButton()->isEnabled());
}

TEST_F(SettingViewTest, ATypedValueReachesTheItemOnlyWhenTheFieldLetsGoOrOnDone) {
    TavrelSettingView& v = make(false);
    v.setSelectedItem(city("Porto", "Portugal"), 3);
    v.viewDidAppear();
    field("name")->tavrelControl()->setContentValue(QStringLiteral("Braga"));
    // Setting the control leaves the item untouched; the value moves over in fieldLoseFocussed()
    // below.
    EXPECT_EQ(v.tavrelItem()->valueText("name"), QStringLiteral("Porto"));
    v.fieldLoseFocussed(field("name"));
    EXPECT_EQ(v.tavrelItem()->valueText("name"), QStringLiteral("Braga"));

    // Typed into a field that still has focus: "Done" takes it.
    auto* edit = field("country")->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    field("country")->becomeFirstResponder();
    v.fieldGotFoucssed(field("country"));
    // Moves the cursor to the end without selecting, so that the typed text is added to
    // "Portugal". Typing over a selection would replace it.
    edit->end(false);
    QTest::keyClicks(edit, " North");
    EXPECT_EQ(v.tavrelItem()->valueText("country"), QStringLiteral("Portugal"));
    v.saveUpdatedItem();
    // The number is the index given to setSelectedItem().
    EXPECT_EQ(controller.calls, QStringList{"update 3"});
    ASSERT_TRUE(controller.saved);
    EXPECT_EQ(controller.saved->valueText("country"), QStringLiteral("Portugal North"));
    EXPECT_EQ(controller.saved->valueText("name"), QStringLiteral("Braga"));
}

TEST_F(SettingViewTest, PresetsAndTheListeningHold) {
    struct Case {
        bool presets;
        int button;  // -1: the sheet goes without an answer
        QStringList calls;
        QString name;
        bool editing;
    };
    // Without presets no sheet opens and the form is called for at once. With them, button 1 fills
    // in Lisbon and ends editing mode, while the service, "Cancel" and an unanswered sheet leave
    // that mode on.
    const QList<Case> cases = {
        {false, 0, {"form"}, {}, false},
        {true, 0, {"service city_lookup"}, {}, true},
        {true, 1, {"form"}, "Lisbon", false},
        {true, 2, {}, {}, true},  // "Cancel"
        {true, -1, {}, {}, true},
    };
    for (const Case& c : cases) {
        controller.calls.clear();
        TavrelSettingView& v = make(c.presets);
        v.setSelectedItem(city("Porto", "Portugal"), 1);  // editing mode on
        // Replaces the selected city with an empty item but leaves editing mode on, so a later
        // change of mode or name comes from the chosen button.
        v.setTavrelItem(std::make_shared<TavrelItem>());
        const int before = TavrelBrain::getNumberOfDisableListeningRequests();
        v.displayActionSheetFromView(&window);
        if (c.presets) {
            ASSERT_TRUE(v.actionSheet());
            // The open sheet holds exactly one request against listening; however it goes away,
            // the count must return to before.
            EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), before + 1);
            if (c.button >= 0)
                v.actionSheet()->dismissWithClickedButtonIndex(c.button, false);
            else
                view.reset();
        }
        // In the last case the view is gone by now and v refers to nothing, so the checks from
        // here on use static calls, the controller, or view after a null test.
        EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), before) << c.button;
        EXPECT_EQ(controller.calls, c.calls) << c.presets << c.button;
        EXPECT_EQ(TavrelSettingView::isEditingMode(), c.editing) << c.presets << c.button;
        if (view) {
            EXPECT_EQ(view->tavrelItem()->valueText("name"), c.name);
        }
    }
}

TEST_F(SettingViewTest, AServiceResultFillsANewItem) {
    TavrelSettingView& v = make(true);
    v.setSelectedItem(city("Porto", "Portugal"), 1);
    v.setTavrelItem(std::make_shared<TavrelItem>());
    // Has to come before viewDidAppear(), which loads the fields from the filled item.
    v.fillItemUsingServiceID(QStringLiteral("city_lookup"),
                             {{"name", "Paris"}, {"country", "France"}, {"photo", "/icons/sight.png"}});
    EXPECT_FALSE(TavrelSettingView::isEditingMode());
    v.viewDidAppear();
    EXPECT_EQ(shown("name"), QStringLiteral("Paris"));
    EXPECT_EQ(shown("country"), QStringLiteral("France"));
    v.saveUpdatedItem();
    // Filling from a service ended editing mode, so saving reports a new item instead of "update
    // 1".
    EXPECT_EQ(controller.calls, QStringList{"new"});
    EXPECT_TRUE(controller.saved->itemID().isEmpty());
}

TEST_F(SettingViewTest, TheKeyboardShrinksTheFormOnceAndItComesBack) {
    TavrelSettingView& v = make(false);
    v.setSelectedItem(city("Porto", "Portugal"), 1);
    v.viewDidAppear();
    const QRect saved = TavrelSettingView::originalFrame();
    EXPECT_EQ(saved.height(), 392);
    // 392 is the view's height and 480 the window's. The formula gives 392 - 176.4 + 5 = 220.6,
    // which int() cuts to 220.
    const int shrunk = int(392 - 392.0 / 480 * 216 + 5);
    v.keyboardDidShow();
    EXPECT_EQ(v.table()->height(), shrunk);
    v.keyboardDidShow();  // another field takes the keyboard
    // The second call must not shrink the already shrunk table again; it stays at 220 until the
    // keyboard hides.
    EXPECT_EQ(v.table()->height(), shrunk);
    v.keyboardWillHide();
    EXPECT_EQ(v.table()->geometry(), saved);
    v.keyboardDidShow();
    v.cancelSettings();
    // Cancelling with the keyboard still up restores the frame too, without keyboardWillHide().
    EXPECT_EQ(v.table()->geometry(), saved);
    EXPECT_EQ(controller.calls, QStringList{"cancel"});

    // A text field taking focus stands for the keyboard.
    v.viewDidAppear();
    window.activateWindow();
    // Qt gives keyboard focus to a widget only in the active window, so the focus steps below
    // would prove nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(field("name")->becomeFirstResponder());
    EXPECT_EQ(v.table()->height(), shrunk);
    field("name")->resignFirstResponder();
    EXPECT_EQ(v.table()->geometry(), saved);
}
