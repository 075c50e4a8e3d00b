/*
 * Exercises form input in three layers: single controls, the field that pairs a control with a
 * label, and the container that checks and orders fields. An edit travels upwards, from the
 * control to its delegate, which is the field, and from there to the form's delegate; values and
 * validators go down the other way. Recording delegates keep what arrives, so tests can compare
 * order and count. Values are optional texts throughout, and a missing value often means something
 * else than an empty one.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "../../support/TestSupport.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/forms/FormField.h"
#include "ui/forms/TavrelControl.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

using namespace tavrel;

namespace {

// Keeps the reported values in order and counts finished edits, so a test can tell a change from
// the end of editing. It answers true to both.
struct RecordingControlDelegate : TavrelControlDelegate {
    QStringList changes;
    int ended = 0;
    bool dataChanged(const QString& value) override {
        changes.append(value);
        return true;
    }
    bool controlDidEndEditing(TavrelControl*) override {
        ++ended;
        return true;
    }
};

// Plays the form view: it serves the choice lists and logs each field event as "event:id" in one
// sequence.
struct RecordingFieldDelegate : FormFieldDelegate {
    QMap<QString, QList<DataSourceItemPtr>> lists;
    QStringList events;
    // An unknown id gives no list at all, which differs from a known list that happens to be
    // empty.
    std::optional<QList<DataSourceItemPtr>> getDataSourceByID(const QString& id) override {
        if (!lists.contains(id)) return std::nullopt;
        return lists.value(id);
    }
    // The comma runs the logging first and then returns true; the other handlers follow the same
    // pattern.
    bool fieldOnReturn(FormField* f) override { return events.append("return:" + f->fieldID()), true; }
    bool fieldLoseFocussed(FormField* f) override { return events.append("lost:" + f->fieldID()), true; }
    bool fieldGotFoucssed(FormField* f) override { return events.append("got:" + f->fieldID()), true; }
    bool fieldDataChanged(FormField* f) override { return events.append("changed:" + f->fieldID()), true; }
};

// Counts how often it is asked, to see where a check stopped.
struct CountingValidator : TavrelValidator {
    explicit CountingValidator(bool answer) : answer(answer) { setErrorMessage(QStringLiteral("counted")); }
    // Counts the call before giving its fixed answer, whatever the text is.
    bool validate(const QString&) const override { return ++calls, answer; }
    bool answer;
    // Mutable because validate() is const in the interface but still has to count.
    mutable int calls = 0;
};

TavrelValidatorPtr regex(const QString& exp, const QString& message) {
    auto v = std::make_shared<RegexValidator>();
    v->setValidatorExpression(exp);
    v->setErrorMessage(message);
    return v;
}

TavrelValidatorPtr required(const QString& message) {
    auto v = std::make_shared<RequiredValidator>();
    v->setErrorMessage(message);
    return v;
}

// Each test gets its own shown window of 320 by 480 and runs without animation, so states can be
// read straight after an action.
struct Forms : ::testing::Test {
    void SetUp() override {
        kit::setAnimationScale(0);
        window.resize(320, 480);
        window.show();
    }
    // The field is a child of the window, which deletes it, so tests keep plain pointers. At 240
    // by 31, fields placed 40 apart in y do not overlap.
    FormField* field(const QString& id, int type, double y = 0, FormFieldDelegate* delegate = nullptr) {
        auto* f = new FormField(QRectF(40, y, 240, 31), id, type, 3, delegate, &window);
        f->setFieldID(id);
        f->show();
        return f;
    }
    QWidget window;
};

}  // namespace

// An empty or missing text passes unless a required rule is present, even where another rule would
// reject it. Otherwise the rules run in list order and the first to fail supplies the message: "9"
// breaks both expressions but reports "letters".
TEST_F(Forms, TextValidationRunsTheValidatorsAfterTheOptionalAndEmptyRule) {
    struct Case {
        const char* name;
        TavrelValidatorList validators;
        std::optional<QString> text;
        bool valid;
        QString message;
    };
    // In the last row "Abc" has to pass [a-z]+, so a capital letter does not fail that expression.
    const Case cases[] = {
        {"no validators, anything goes", {}, QStringLiteral(" x"), true, {}},
        {"empty optional field with a rule rejecting the empty text", {regex("[a-z]+", "letters")}, QString(), true, {}},
        {"missing optional value", {regex("[a-z]+", "letters")}, std::nullopt, true, {}},
        {"required and empty", {required("needed"), regex("[a-z]+", "letters")}, QString(), false, "needed"},
        {"the first failing rule speaks", {regex("[a-z]+", "letters"), regex("x+", "only x")}, QStringLiteral("9"), false, "letters"},
        {"later rule fails", {regex("[a-z]+", "letters"), regex("x+", "only x")}, QStringLiteral("ab"), false, "only x"},
        {"all pass", {required("needed"), regex("[a-z]+", "letters")}, QStringLiteral("Abc"), true, {}},
    };
    for (const Case& c : cases) {
        // A new control for each case, so no message is carried over from the one before.
        TavrelTextFieldControl control;
        control.setValidators(c.validators);
        control.setContentValue(c.text);
        EXPECT_EQ(control.validateControl(), c.valid) << c.name;
        // Read after validateControl(), which is what sets it; a control that passes has an empty
        // message.
        EXPECT_EQ(control.errorMessage(), c.message) << c.name;
    }
    // The plain base class accepts nothing and holds no value; the working behaviour comes from
    // its subclasses.
    TavrelControl base;
    EXPECT_FALSE(base.validateControl());
    EXPECT_EQ(base.getContentValue(), std::nullopt);
}

// Each key starts its own delayed report carrying the text as it stood at that moment. Three quick
// keys therefore give "a", "ab" and "abc", not one merged report or three copies of the last text.
TEST_F(Forms, EachKeystrokeReportsItsTextHalfASecondLater) {
    RecordingControlDelegate delegate;
    auto* control = new TavrelUserNameControl(&window);
    control->setDelegate(&delegate);
    control->setFrame(QRectF(10, 10, 200, 31));
    control->show();
    QTest::keyClicks(control->controlTextField(), QStringLiteral("abc"));
    EXPECT_TRUE(delegate.changes.isEmpty()) << "reported before its half second";
    // Waits for the count with a generous limit, so a slow machine delays the test but does not
    // fail it.
    ASSERT_TRUE(test::waitFor([&] { return delegate.changes.size() == 3; }, 10000));
    EXPECT_EQ(delegate.changes, QStringList({"a", "ab", "abc"}));
    // A value set by the program is no keystroke.
    control->setContentValue(QStringLiteral("zzz"));
    // Twice the delay is long enough for a wrongly scheduled report to have arrived.
    QTest::qWait(TavrelTextFieldControl::kDataChangedDelayMs * 2);
    EXPECT_EQ(delegate.changes.size(), 3);
}

TEST_F(Forms, TextControlsKeepTheirKindsAndBorders) {
    TavrelPasswordControl password;
    EXPECT_EQ(password.controlTextField()->echoMode(), QLineEdit::Password);
    TavrelEmailControl email;
    EXPECT_EQ(email.controlTextField()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(email.controlTextField()->inputMethodHints() & Qt::ImhEmailCharactersOnly);
    email.setBorderStyle(1);
    const QString line = email.controlTextField()->styleSheet();
    // A style the control does not know is ignored: both the number and the look stay those of
    // style 1, while 0 is accepted further down.
    email.setBorderStyle(4);
    EXPECT_EQ(email.borderStyle(), 1);
    EXPECT_EQ(email.controlTextField()->styleSheet(), line);
    email.setBorderStyle(0);
    EXPECT_NE(email.controlTextField()->styleSheet(), line);
    // The text field follows the control's frame.
    email.setFrame(QRectF(0, 0, 150, 40));
    EXPECT_EQ(email.controlTextField()->geometry(), QRect(0, 0, 150, 40));
}

// Spaces around the text and its case do not matter, and a digit such as 7 counts as yes. Empty,
// missing and unlisted texts such as "no" all mean off.
TEST_F(Forms, SwitchReadsYesTextsAsOnAndReportsTheUsersFlip) {
    struct Case {
        std::optional<QString> text;
        bool on;
    };
    const Case cases[] = {{QStringLiteral("true"), true}, {QStringLiteral("Yes"), true},  {QStringLiteral("  t"), true},
                          {QStringLiteral("7"), true},    {QStringLiteral("false"), false}, {QStringLiteral("0"), false},
                          {QString(), false},             {std::nullopt, false},            {QStringLiteral("no"), false}};
    TavrelSwitchControl control;
    for (const Case& c : cases) {
        // The switch is first put in the opposite position, so a text that was ignored would show
        // up as the wrong value.
        control.setContentValue(c.on ? std::optional<QString>(QStringLiteral("false")) : QStringLiteral("true"));
        control.setContentValue(c.text);
        EXPECT_EQ(control.getContentValue(), c.on ? "true" : "false") << c.text.value_or("(nothing)").toStdString();
    }
    EXPECT_TRUE(control.validateControl());
    // A switch cannot take the keyboard, which is why the container passes over it when looking
    // for the next field.
    EXPECT_FALSE(control.canBecomeFirstResponder());

    RecordingControlDelegate delegate;
    auto* placed = new TavrelSwitchControl(&window);
    placed->setDelegate(&delegate);
    placed->setFrame(QRectF(0, 0, 144, 31));
    // The switch sits at the right edge, 144 - 94 = 50, and is centred in height, (31 - 27) / 2 =
    // 2.
    EXPECT_EQ(placed->controlSwitch()->geometry(), QRect(144 - 94, 2, 94, 27));
    placed->show();
    QTest::mouseClick(placed->controlSwitch(), Qt::LeftButton);
    // Reported at once, without the text controls' delay, and the same flip also ends the edit.
    EXPECT_EQ(delegate.changes, QStringList({"true"}));
    EXPECT_EQ(delegate.ended, 1);
}

// Number and class do not map one to one: 0 and 2 both make a password control, and both are
// detected as 0. Code that compares a detected number with the one requested has to allow for
// that.
TEST_F(Forms, FactoryMakesAndDetectsEveryNumber) {
    struct Case {
        int type;
        const char* className;
        int detected;
    };
    const Case cases[] = {{0, "TavrelPasswordControl", 0},    {1, "TavrelEmailControl", 1},
                          {2, "TavrelPasswordControl", 0},    {3, "TavrelUserNameControl", 3},
                          {4, "TavrelTextFieldControl", 4},   {5, "TavrelSwitchControl", 5},
                          {6, "TavrelDataSourceControl", 6},  {7, "TavrelSliderControl", 7},
                          {8, "TavrelNumberControl", 8},      {9, "TavrelDatePickerControl", 9},
                          {10, "TavrelCheckBoxControl", 10}};
    for (const Case& c : cases) {
        // Made without a parent, so the test owns the control and has to delete it.
        std::unique_ptr<TavrelControl> control(TavrelComponentFactory::generateTavrelControlByType(c.type));
        ASSERT_TRUE(control) << c.type;
        EXPECT_EQ(control->className(), QLatin1String(c.className));
        EXPECT_EQ(TavrelComponentFactory::detectTavrelControlType(control.get()), c.detected);
    }
    // Numbers just outside the range on either side give null, so callers have to check the
    // result.
    EXPECT_EQ(TavrelComponentFactory::generateTavrelControlByType(11), nullptr);
    EXPECT_EQ(TavrelComponentFactory::generateTavrelControlByType(-1), nullptr);
    TavrelPickerControl picker;
    // The factory table has no number of its own for the picker, so it is reported as 4, the same
    // as the plain text field.
    EXPECT_EQ(TavrelComponentFactory::detectTavrelControlType(&picker), 4);
    std::unique_ptr<TavrelControl> slider(TavrelComponentFactory::generateTavrelControlByAttributeType("Slider"));
    EXPECT_EQ(slider->className(), "TavrelSliderControl");
}

// Configuring compares the wanted number with the one detected from the present control. A match
// keeps the control and its value; a difference builds a new one, which starts empty.
TEST_F(Forms, FieldKeepsItsControlForTheSameNumberAndReplacesItForAnother) {
    FormField* f = field("name", 4);
    TavrelControl* before = f->tavrelControl();
    f->setValue(QStringLiteral("kept"));
    f->configureControlWithType(4);
    EXPECT_EQ(f->tavrelControl(), before);
    EXPECT_EQ(f->value(), "kept");

    auto* date = field("born", 9);
    TavrelControl* wheel = date->tavrelControl();
    // This works only because a date control is detected as 9; reported under another number, it
    // would be rebuilt here.
    date->configureControlWithType(9);  // detected back as 9: kept
    EXPECT_EQ(date->tavrelControl(), wheel);

    f->configureControlWithType(0);
    ASSERT_NE(f->tavrelControl(), nullptr);
    EXPECT_EQ(f->tavrelControl()->className(), "TavrelPasswordControl");
    EXPECT_EQ(f->value(), "");
    // The replacement has to be connected to the field again, or its edits would reach nobody.
    EXPECT_EQ(f->tavrelControl()->delegate(), f);
    // Label and control share the row: 0.4 W - 10 and 0.6 W from 0.4 W.
    EXPECT_EQ(f->label()->geometry(), QRect(0, 0, 86, 31));
    EXPECT_EQ(f->tavrelControl()->geometry(), QRect(96, 0, 144, 31));
    // A new frame moves both parts: at 300 wide the control starts at 0.4 x 300 = 120 and takes
    // the remaining 180.
    f->setFrame(QRectF(0, 0, 300, 40));
    EXPECT_EQ(f->tavrelControl()->geometry(), QRect(120, 0, 180, 40));
    EXPECT_EQ(f->description(), "Field control TavrelPasswordControl, class FormField , id=name");
    EXPECT_FALSE(f->description().contains("kept"));
}

// Resetting clears the value and then judges the field again, so the label colour shows how the
// cleared value fares. For a required text that is red, although the field was valid just before.
TEST_F(Forms, ResetValidityClearsAndRepaintsTheLabel) {
    FormField* name = field("name", 3);
    name->setNormalColor(QColor(Qt::white));
    // The rule is set on the control, since the field does its checking through it.
    name->tavrelControl()->setValidators({required("needed")});
    name->setValue(QStringLiteral("Ann"));
    EXPECT_TRUE(name->validate());
    EXPECT_EQ(name->labelColor(), QColor(Qt::white));
    name->resetValidity();
    EXPECT_EQ(name->value(), "");
    EXPECT_EQ(name->labelColor(), QColor(Qt::red));

    FormField* box = field("remember", 10);
    box->setValue(QStringLiteral("false"));
    box->resetValidity();  // cleared means ticked
    EXPECT_EQ(box->value(), "true");
    // No rule was set on this control, so the cleared field is valid and takes the normal colour.
    EXPECT_EQ(box->labelColor(), QColor(Qt::white));
}

// The focus and the return key start in the inner text field, pass through the control to the
// field, and reach the form with the field's id attached.
TEST_F(Forms, FieldPassesEditingToItsFormView) {
    RecordingFieldDelegate form;
    FormField* name = field("name", 3, 0, &form);
    field("other", 4, 40, &form);
    window.activateWindow();
    // Focus events need an active window; without it the field would not become the first
    // responder.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    name->becomeFirstResponder();
    EXPECT_TRUE(name->isFirstResponder());
    // The cast relies on type 3 making a control built on the text field one.
    QTest::keyClick(static_cast<TavrelTextFieldControl*>(name->tavrelControl())->controlTextField(), Qt::Key_Return);
    // The return may be handed on later than the key press, so it is waited for and not read at
    // once.
    EXPECT_TRUE(test::waitFor([&] { return form.events.contains("return:name"); }, 2000));
    EXPECT_TRUE(form.events.contains("got:name"));
    name->resignFirstResponder();
    EXPECT_FALSE(name->isFirstResponder());
    EXPECT_TRUE(form.events.contains("lost:name"));
}

// The required rule comes first in each list, so a counting rule is reached only when the field
// has a value. The counts then show how far the container went: a passes, b fails and c is not
// asked.
TEST_F(Forms, ContainerStopsAtTheFirstInvalidFieldAndAnswersCompareValidators) {
    FormFieldContainer form;
    auto first = std::make_shared<CountingValidator>(true);
    auto second = std::make_shared<CountingValidator>(false);
    auto third = std::make_shared<CountingValidator>(true);
    FormField* a = field("a", 4);
    FormField* b = field("b", 4, 40);
    FormField* c = field("c", 4, 80);
    a->tavrelControl()->setValidators({required("a"), first});
    b->tavrelControl()->setValidators({required("b"), second});
    c->tavrelControl()->setValidators({required("c"), third});
    for (FormField* f : {a, b, c}) {
        f->setValue(QStringLiteral("value"));
        form.addFormFieldToContainer(f);
    }
    EXPECT_FALSE(form.isValid());
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(third->calls, 0) << "the check went on after the invalid field";
    // isValid() only answers the question, so a form can be checked quietly while it is being
    // filled in.
    EXPECT_EQ(b->labelColor(), QColor(Qt::white)) << "isValid recoloured a label";
    // Positions start at 0 and follow the order in which fields were added.
    EXPECT_EQ(form.indexOfFormFieldForId("c"), 2);
    EXPECT_EQ(form.indexOfFormFieldForId("zz"), FormFieldContainer::kNotFound);

    // A confirmation compares with the field it names; a missing one never matches.
    auto confirm = std::make_shared<CompareValidator>();
    confirm->setOperator(QStringLiteral("Equals"));
    confirm->setFieldToMatchID(QStringLiteral("password"));
    FormFieldContainer passwords;
    // Types 0 and 2 both give password controls; the comparison finds its partner by field id, not
    // by type.
    FormField* pass = field("password", 0, 120);
    FormField* again = field("confirm", 2, 160);
    again->tavrelControl()->setValidators({confirm});
    // The confirming field goes in alone at first, so the id it names cannot be found and the
    // check has to fail, even though it has a value.
    passwords.addFormFieldToContainer(again);
    again->setValue(QStringLiteral("s3cret"));
    EXPECT_FALSE(again->validate()) << "compared with a field not in the form";
    passwords.addFormFieldToContainer(pass);
    pass->setValue(QStringLiteral("s3cret"));
    // The partner is looked up at each check and not when the rule is set, so adding it later is
    // enough and a changed value counts immediately.
    EXPECT_TRUE(again->validate());
    pass->setValue(QStringLiteral("other"));
    EXPECT_FALSE(again->validate());
    passwords.releaseFormFields();
    // The test still holds the rule after the form lets go of its fields, so the link back has to
    // be cleared or it would point at a container that may be gone.
    EXPECT_EQ(confirm->delegate(), nullptr);
    EXPECT_EQ(passwords.getFormFieldForID("password"), nullptr);
}

TEST_F(Forms, NextFieldSkipsWhatCannotTakeTheKeyboard) {
    FormFieldContainer form;
    FormField* text = field("text", 4);
    FormField* s1 = field("s1", 5, 40);
    FormField* s2 = field("s2", 5, 80);
    for (FormField* f : {text, s1, s2}) form.addFormFieldToContainer(f);
    // The search goes forward past fields that cannot take the keyboard. When it runs out, it
    // returns the last field it looked at and not null, so callers still have to ask whether that
    // one can take the focus.
    EXPECT_EQ(form.getNextFormField(text), s2);  // none can: the last one looked at
    // Null is the answer when nothing follows the given field.
    EXPECT_EQ(form.getNextFormField(s2), nullptr);

    FormFieldContainer mixed;
    FormField* user = field("user", 3);
    FormField* box = field("box", 10, 40);
    FormField* mail = field("mail", 1, 80);
    for (FormField* f : {user, box, mail}) mixed.addFormFieldToContainer(f);
    // The check box in between is skipped, because a later field can take the keyboard.
    EXPECT_EQ(mixed.getNextFormField(user), mail);
    FormField stranger(QRectF(0, 0, 10, 10), nullptr);
    // A field that was not added to this container has no place in the order, so it has no next
    // field either.
    EXPECT_EQ(mixed.getNextFormField(&stranger), nullptr);
}

TEST_F(Forms, ChoiceListTellsNothingFromEmptyAndKeepsItsChoice) {
    RecordingFieldDelegate form;
    // One item has an empty id on purpose, to show that an empty value is a real choice while a
    // missing one means that nothing is chosen.
    form.lists.insert("colours", {std::make_shared<DataSourceItem>("r", "Red"), std::make_shared<DataSourceItem>("g", "Green"),
                                  std::make_shared<DataSourceItem>("", "Unnamed")});
    FormField* f = field("colour", 6, 0, &form);
    // The field asks its delegate for the list by this id, so the recorder has to hold the list
    // already.
    f->setDataSourceID("colours");
    auto* list = static_cast<TavrelDataSourceControl*>(f->tavrelControl());
    // Nothing is selected by default, and without a required rule that is also valid.
    EXPECT_EQ(list->getContentValue(), std::nullopt);
    EXPECT_TRUE(list->validateControl());
    EXPECT_FALSE(list->canBecomeFirstResponder());

    list->setContentValue(QStringLiteral("g"));
    EXPECT_EQ(list->getContentValue(), "g");
    // The value is the item's id, while the text field shows its name.
    EXPECT_EQ(list->controlTextField()->text(), "Green");
    list->setContentValue(QStringLiteral("blue"));  // unknown: keeps Green
    EXPECT_EQ(list->getContentValue(), "g");
    EXPECT_EQ(list->controlTextField()->text(), "Green");
    list->setContentValue(QStringLiteral(""));  // the empty id is a choice's id here
    EXPECT_EQ(list->getContentValue(), "");
    list->setContentValue(std::nullopt);
    EXPECT_EQ(list->getContentValue(), std::nullopt);
    EXPECT_EQ(list->controlTextField()->text(), "");

    // "Done" without touching a row keeps the choice and still ends the edit.
    list->setContentValue(QStringLiteral("r"));
    QTest::mousePress(list->chooseBtn(), Qt::LeftButton);
    QTest::mouseRelease(list->chooseBtn(), Qt::LeftButton);
    DataSourceActionSheet* sheet = list->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(kit::tag(sheet), 666);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(list->options()->count(), 3);
    // Opening the list moves to the row of the present choice, "r" in row 0, which is why "Done"
    // without a touch changes nothing.
    EXPECT_EQ(list->options()->currentRow(), 0);
    // The width is the window's 320 less 10 on each side.
    EXPECT_EQ(sheet->addedView()->geometry(), QRect(10, 45, 300, 212));
    QTest::mousePress(sheet->doneButton(), Qt::LeftButton);
    EXPECT_EQ(list->getContentValue(), "r");
    EXPECT_TRUE(form.events.contains("lost:colour"));
    // The table is lent to the sheet while it is open and must return to the control, or it would
    // be deleted with the sheet and the next opening would fail.
    EXPECT_EQ(list->options()->parentWidget(), list) << "the table went with the sheet";

    // A touched row becomes the choice on "Done"; "Close" shows the old label again.
    list->showList();
    list->options()->setCurrentRow(1);
    list->controlTextField()->setText("typed over");
    QTest::mousePress(list->sheet()->closeButton(), Qt::LeftButton);
    // "Close" drops both the touched row and the typed text, because the label is written again
    // from the choice that was kept.
    EXPECT_EQ(list->getContentValue(), "r");
    EXPECT_EQ(list->controlTextField()->text(), "Red");
    list->showList();
    // The row has to be touched again, since the earlier touch was thrown away on "Close".
    list->options()->setCurrentRow(1);
    QTest::mousePress(list->sheet()->doneButton(), Qt::LeftButton);
    EXPECT_EQ(list->getContentValue(), "g");
}

// A text that cannot be read as a date stays as the control's text, but the wheel keeps its last
// good date and the log names the problem without quoting the value.
TEST_F(Forms, DateControlSurvivesAnUnreadableValue) {
    RecordingFieldDelegate form;
    FormField* f = field("born", 9, 0, &form);
    auto* date = static_cast<TavrelDatePickerControl*>(f->tavrelControl());
    EXPECT_EQ(date->datePicker()->maximumDate(), QDate::currentDate());
    // The range reaches back 43800 days, which is 120 years of 365 days, and ends today.
    EXPECT_EQ(date->datePicker()->minimumDate(), QDate::currentDate().addDays(-43800));
    EXPECT_EQ(date->getContentValue(), std::nullopt);

    date->setContentValue(QStringLiteral("05 Mar 1990"));
    date->showList();
    // The value is read into the wheel when the list opens, so this date serves as the last good
    // one for the unreadable text below.
    EXPECT_EQ(date->datePicker()->date(), QDate(1990, 3, 5));
    QTest::mousePress(date->sheet()->closeButton(), Qt::LeftButton);

    test::LogCapture log;
    date->setContentValue(QStringLiteral("the fifth of March"));
    EXPECT_EQ(date->controlTextField()->text(), "the fifth of March");  // kept as given
    date->showList();
    EXPECT_EQ(date->datePicker()->date(), QDate(1990, 3, 5)) << "the wheel stays at its last date";
    EXPECT_TRUE(log.contains("date string is not in the expected format !!!"));
    EXPECT_FALSE(log.contains("fifth")) << "the value was logged";
    date->datePicker()->setDate(QDate(2001, 12, 24));
    QTest::mousePress(date->sheet()->doneButton(), Qt::LeftButton);
    // The expected text is formatted with the default locale as well, so the test does not depend
    // on the machine's language for month names.
    EXPECT_EQ(date->getContentValue(), QLocale().toString(QDate(2001, 12, 24), "dd MMM yyyy"));
    EXPECT_EQ(date->controlTextField()->text(), *date->getContentValue());
    EXPECT_TRUE(form.events.contains("lost:born"));
    date->datePicker()->setDate(QDate(1800, 1, 1));  // clamped to the range
    EXPECT_EQ(date->datePicker()->date(), date->datePicker()->minimumDate());
}

// The value is a text with six decimals, held within 0 and 100: "250" ends at 100 and a word reads
// as 0. A missing value puts the slider in the middle, at 50.
TEST_F(Forms, SliderWritesPercentF) {
    struct Case {
        std::optional<QString> text;
        const char* value;
    };
    const Case cases[] = {{std::nullopt, "50.000000"},
                          {QStringLiteral("33"), "33.000000"},
                          {QStringLiteral("12.5"), "12.500000"},
                          {QStringLiteral("250"), "100.000000"},
                          {QStringLiteral("loud"), "0.000000"}};
    // One slider serves all cases, so each value also has to replace the one before it.
    TavrelSliderControl slider;
    for (const Case& c : cases) {
        slider.setContentValue(c.text);
        EXPECT_EQ(slider.getContentValue(), c.value);
    }
    RecordingControlDelegate delegate;
    auto* placed = new TavrelSliderControl(&window);
    placed->setDelegate(&delegate);
    placed->setFrame(QRectF(0, 0, 200, 31));
    placed->show();
    QTest::mouseClick(placed->controlSlider(), Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(delegate.ended, 1);
    // Unlike the switch and the check box, the slider reports the end of the edit but no change,
    // so a listener has to read the value then.
    EXPECT_TRUE(delegate.changes.isEmpty());
}

TEST_F(Forms, CheckBoxFlipsOnTouchDown) {
    RecordingControlDelegate delegate;
    auto* box = new TavrelCheckBoxControl(&window);
    box->setDelegate(&delegate);
    box->setFrame(QRectF(0, 0, 144, 31));
    box->show();
    // The button is 27 square at the left edge, centred in the row: (31 - 27) / 2 = 2.
    EXPECT_EQ(box->controlButton()->geometry(), QRect(0, 2, 27, 27));
    box->setContentValue(QStringLiteral("no"));
    EXPECT_EQ(box->getContentValue(), "false");
    // There is no release on purpose: the press alone has to flip the box, report the change and
    // end the edit.
    QTest::mousePress(box->controlButton(), Qt::LeftButton);
    EXPECT_EQ(box->getContentValue(), "true");
    EXPECT_EQ(delegate.changes, QStringList({"true"}));
    EXPECT_EQ(delegate.ended, 1);
    EXPECT_EQ(box->controlButton()->currentImageName(), "checkbox-checked.png");
    box->setContentValue(std::nullopt);
    // A missing value ticks the box, the opposite of the switch, which reads it as off.
    EXPECT_EQ(box->getContentValue(), "true");
}
