/*
 * Checks how a Skill and the definitions inside it are read from XML, using one large fixture and
 * several small inline documents. Reading fills the item part first known from TavrelItem and then
 * the structure: models, screens, fields, settings, services and help. Models and services pass
 * through registries that hold builders for the whole process; without a builder the skill keeps
 * plain definitions. Further tests cover copying, updating from a later reply, the different
 * readings of boolean texts, and help text observers.
 */
#include <gtest/gtest.h>

#include "core/Xml.h"
#include "data/records/HelpEntity.h"
#include "data/records/Skill.h"
#include "data/records/SkillDefinitions.h"
#include "data/records/SkillRegistries.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

XmlDocument fixture() {
    QString error;
    XmlDocument doc = XmlDocument::parseFile(test::sourcePath("tests/data/records/fixtures/skill.xml"), &error);
    // The parser's own message is attached, since a missing fixture and a malformed one would
    // otherwise look alike here. The null document is still returned.
    EXPECT_FALSE(doc.isNull()) << error.toStdString();
    return doc;
}

// The skill sits two levels down: the root holds tavrelItems, and its first tavrelItem is the one
// read.
XmlElement skillElement(const XmlDocument& doc) { return doc.root().firstChild("tavrelItems").firstChild("tavrelItem"); }

// Lists the messages in validator order, so one comparison checks which validators a field has and
// in which sequence they run through the list.
QStringList validatorMessages(const AttributePtr& a) {
    QStringList out;
    for (const auto& v : a->validators()) out << v->errorMessage();
    return out;
}

// A stand-in for the models layer's list model.
class FakeListModel : public SkillModelObject {
public:
    // Inside the initializers the name in parentheses means the parameter, not the member of the
    // same name, so each argument is moved into its field.
    FakeListModel(QString kind, QString id) : kind(std::move(kind)), id(std::move(id)) {}
    // The skill files the model under this id, and a model whose id is empty is not kept.
    QString getModelID() const override { return id; }
    QString kind, id;
};

class FakeServiceForm : public SkillServiceObject {
public:
    explicit FakeServiceForm(QString id) : id(std::move(id)) {}
    // Serves as the key in skillServices(), the way getModelID() does for models.
    QString getServiceID() const override { return id; }
    QString id;
};

// Registered builders outlive a single test, so they are cleared after each one. A fake left
// behind would make the fixture test receive FakeListModel objects where it expects
// TavrelModelDefinition, and its builder would still refer to a local variable of the finished
// test.
class SkillRecord : public ::testing::Test {
protected:
    void TearDown() override {
        SkillModelRegistry::unregisterAll();
        ServiceFormRegistry::unregisterAll();
    }
};

}  // namespace

TEST_F(SkillRecord, FixtureIsReadCompletely) {
    // Must exist before the skill is read, because the messages about skipped models and
    // validators are logged during reading.
    test::LogCapture logs;
    const XmlDocument doc = fixture();
    const SkillPtr skill = Skill::initWithXMLElement(skillElement(doc));
    ASSERT_NE(skill, nullptr);

    // The item part.
    EXPECT_EQ(skill->itemID(), "skill_recipes");
    EXPECT_EQ(skill->flags(), 3);
    EXPECT_FALSE(skill->hidden());
    EXPECT_FALSE(skill->isNew());
    EXPECT_EQ(skill->version(), "3.2");
    EXPECT_EQ(skill->valueText("version"), "3.2");
    EXPECT_EQ(skill->valueText("secure"), "false");
    EXPECT_EQ(skill->valueText("name"), "Recipes");
    EXPECT_EQ(skill->valueText("iconName"), "recipes.png");
    EXPECT_EQ(skill->valueText("description"), QString::fromUtf8("Cook something new: Fish & Chips, Caf\xC3\xA9 au lait"));
    // The five are version, secure, name, iconName and description. Id, flags and hidden are
    // fields and are not counted.
    EXPECT_EQ(skill->attributesValues().size(), 5);
    ASSERT_EQ(skill->attachedActions().size(), 1);
    const ToolbarActionPtr rate = skill->attachedActions().value("rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(rate->isCustom());
    EXPECT_EQ(rate->actionID(), "ca1");
    EXPECT_EQ(rate->label(), "Rate this skill");
    EXPECT_FALSE(rate->needConfirmation());
    EXPECT_EQ(rate->inputType(), 1);
    EXPECT_EQ(rate->inputDescription(), "How many stars?");

    // Models: the two listed kinds; the unknown class and the model without id are skipped.
    ASSERT_EQ(skill->models().size(), 2);
    EXPECT_TRUE(logs.contains("Skill: skipping a model of unknown type \"NSFileManager\""));
    // No builder is registered in this test, so each entry is still the plain definition and this
    // cast succeeds.
    const auto sources = skill->modelAs<TavrelModelDefinition>("recipes_sources");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->type(), "SourceModel");
    EXPECT_TRUE(sources->isDeletable());
    EXPECT_EQ(sources->fetchingListDelay(), "short");
    EXPECT_EQ(sources->itemIdentifierId(), "name");
    EXPECT_EQ(sources->attributes().keys(), QStringList({"iconName", "name"}));
    EXPECT_EQ(validatorMessages(sources->attributes().value("name")),
              QStringList({TavrelValidatorFactory::lengthMessage(), TavrelValidatorFactory::spaceMessage()}));
    EXPECT_TRUE(sources->attributes().value("iconName")->validators().isEmpty());

    const auto items = skill->modelAs<TavrelModelDefinition>("recipes_items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->type(), "ItemModel");
    EXPECT_FALSE(items->isDeletable());
    EXPECT_EQ(items->fetchingListDelay(), "long");
    EXPECT_EQ(items->itemIdentifierId(), "title");
    ASSERT_EQ(items->attributes().size(), 6);
    const AttributePtr title = items->attributes().value("title");
    EXPECT_EQ(title->label(), "Title");
    EXPECT_EQ(title->type(), "Text");
    EXPECT_EQ(title->required(), "yes");
    EXPECT_TRUE(title->isIdentifier());
    // Defaults first, then the declared ones in document order; the unknown kind is dropped.
    EXPECT_EQ(validatorMessages(title), QStringList({TavrelValidatorFactory::lengthMessage(),
                                                     TavrelValidatorFactory::spaceMessage(), "A recipe needs a title"}));
    EXPECT_TRUE(TavrelValidatorFactory::hasRequiredValidator(title->validators()));
    // The same order holds for a field with another default: the invalid-value check comes first
    // and the declared range message second.
    EXPECT_EQ(validatorMessages(items->attributes().value("servings")),
              QStringList({TavrelValidatorFactory::invalidValueMessage(), "Between 1 and 99 servings"}));
    const AttributePtr mail = items->attributes().value("author_mail");
    EXPECT_TRUE(mail->isLazyFetched());
    EXPECT_EQ(mail->validators().size(), 3);
    EXPECT_EQ(validatorMessages(items->attributes().value("secret")), QStringList({TavrelValidatorFactory::lengthMessage()}));
    const AttributePtr again = items->attributes().value("secret_again");
    EXPECT_EQ(again->matchedID(), "secret");
    ASSERT_EQ(again->validators().size(), 2);
    // Position 1 is the declared validator, since the field's default one comes before it. The
    // cast is needed to reach the operator and the id of the field to compare with.
    const auto compare = std::dynamic_pointer_cast<CompareValidator>(again->validators().at(1));
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->getOperator(), "Equals");
    EXPECT_EQ(compare->fieldToMatchID(), "secret");
    const AttributePtr cuisine = items->attributes().value("cuisine");
    EXPECT_EQ(cuisine->dataSourceID(), "cuisines");
    EXPECT_FALSE(cuisine->isLazyFetched());  // "TRUE" is not "true"
    EXPECT_TRUE(cuisine->validators().isEmpty());
    EXPECT_TRUE(logs.contains("Validator: skipping a validator of unknown type \"Script\""));
    // The validator for "name" belongs to the other model and is dropped there too.
    EXPECT_FALSE(TavrelValidatorFactory::hasRequiredValidator(sources->attributes().value("name")->validators()));

    // Screens in document order.
    ASSERT_EQ(skill->controllerSkeletons().size(), 2);
    const ControllerSkeletonPtr first = skill->controllerSkeletons().at(0);
    EXPECT_EQ(first->modelID(), "recipes_sources");
    EXPECT_EQ(first->title(), "Cookbooks");
    EXPECT_EQ(first->contentDescription(), "cookbook");
    EXPECT_TRUE(first->refreshDisabled());
    EXPECT_EQ(first->helpPath(), "/help/cookbooks.txt");
    EXPECT_EQ(first->helpTitle(), "Cookbooks help");
    ASSERT_FALSE(first->layoutViewStructure().isNull());
    EXPECT_EQ(first->layoutViewStructure().element().attribute("type"), "spaced_grid");
    // The element name is matched exactly as the documents spell it, double n included. A tidier
    // spelling here would find nothing.
    const auto components = first->layoutViewStructure().element().children("componnent");
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1].attribute("refID"), "name");
    ASSERT_FALSE(first->toolbarStructure().isNull());
    const auto barItems = first->toolbarStructure().element().children("barItem");
    ASSERT_EQ(barItems.size(), 2u);
    // The screen keeps its toolbar as XML, and actions are created from the barItem elements only
    // when someone asks for them, as done here.
    const ToolbarActionPtr del = ToolbarAction::initAsStandardActionWithXMLElement(barItems[0]);
    EXPECT_FALSE(del->isCustom());
    EXPECT_EQ(del->label(), "Delete");
    EXPECT_TRUE(del->needConfirmation());
    EXPECT_EQ(ToolbarAction::initAsStandardActionWithXMLElement(barItems[1])->label(), "Share");
    // A part that the screen does not declare is a null structure, so callers test isNull() before
    // they use element().
    EXPECT_TRUE(first->settingViewStructure().isNull());

    const ControllerSkeletonPtr second = skill->controllerSkeletons().at(1);
    EXPECT_EQ(second->modelID(), "recipes_items");
    EXPECT_FALSE(second->refreshDisabled());
    EXPECT_TRUE(second->helpPath().isEmpty());
    EXPECT_TRUE(second->helpTitle().isEmpty());  // no path, no title
    EXPECT_EQ(second->layoutViewStructure().element().attribute("type"), "item_pager");
    EXPECT_EQ(second->settingViewStructure().element().attribute("title"), "Recipe settings");
    EXPECT_TRUE(second->toolbarStructure().isNull());

    // The skill's own fields: a later definition with the same id replaces the earlier.
    ASSERT_EQ(skill->attributes().size(), 2);
    EXPECT_EQ(skill->attributes().value("notify")->label(), "Notify me");
    EXPECT_EQ(skill->attributes().value("notify")->type(), "Checkbox");
    EXPECT_FALSE(skill->attributes().value("diet")->isIdentifier());  // "True" is not "true"
    EXPECT_EQ(skill->attributes().value("diet")->dataSourceID(), "diets");

    // Settings page.
    ASSERT_FALSE(skill->settingViewStructure().isNull());
    // The skill holds only the XML of its settings page; the skeleton with sections and rows is
    // built from it on demand.
    const SettingsSkeletonPtr settings = SettingsSkeleton::initWithXMLElement(skill->settingViewStructure().element());
    EXPECT_EQ(settings->headerTitle(), "Recipe preferences");
    EXPECT_EQ(settings->getNumberOfSections(), 3);
    EXPECT_EQ(settings->getTitleOfSection(1), "Empty");
    EXPECT_EQ(settings->getNumberOfRowsInSection(0), 2);
    EXPECT_EQ(settings->getNumberOfRowsInSection(1), 0);
    EXPECT_EQ(settings->getAttributeIDOfSection(0, 1), "diet");
    // Rows count from 0, so section 0 with two rows ends at row 1, and asking for row 2 gives a
    // null string. Section 1 has no rows, so even row 0 is out of range.
    EXPECT_TRUE(settings->getAttributeIDOfSection(0, 2).isNull());
    EXPECT_TRUE(settings->getAttributeIDOfSection(1, 0).isNull());
    // The id is returned as written. The skill's own fields are just notify and diet, and no check
    // is made that a row names one of them.
    EXPECT_EQ(settings->getAttributeIDOfSection(2, 0), "unknown_attribute");
    ASSERT_TRUE(settings->hasDefaultOptions());
    const auto options = settings->optionsStructure().element().children("option");
    ASSERT_EQ(options.size(), 2u);
    const OptionDefaultPtr veg = OptionDefault::optionWithXMLElement(options[0]);
    EXPECT_EQ(veg->label(), "Vegetarian");
    EXPECT_TRUE(veg->serviceRefID().isEmpty());
    // Each option carries a map from field id to the value it presets.
    EXPECT_EQ(veg->defaultsValues(), (QMap<QString, QString>{{"diet", "veg"}, {"notify", "true"}}));
    const OptionDefaultPtr web = OptionDefault::initWithXMLElement(options[1]);
    EXPECT_EQ(web->serviceRefID(), "web_search");
    // A value starting with @ is handed on unchanged; reading does not resolve it.
    EXPECT_EQ(web->defaultsValues().value("title"), "@name");

    // Services: the one with an id, kept as its definition until a form builder is registered.
    ASSERT_EQ(skill->skillServices().size(), 1);
    const auto service = std::dynamic_pointer_cast<ServiceDefinition>(skill->skillServices().value("web_search"));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->requestLabel(), "Search");
    EXPECT_EQ(service->servicePath(), "/services/recipes/search");
    EXPECT_EQ(service->resultRefID(), "name");
    EXPECT_EQ(service->resultQualifier(), "recipe");
    ASSERT_EQ(service->serviceParams().size(), 2);
    EXPECT_EQ(service->serviceParams().at(1).element().attribute("type"), "Url");

    // Help.
    EXPECT_EQ(skill->helpPath(), "/help/recipes.txt");
    EXPECT_EQ(skill->helpTitle(), "Recipes help");
}

TEST_F(SkillRecord, StructureCopiesOutliveTheReply) {
    // Declared outside the block so that it outlives the document it was read from.
    SkillPtr skill;
    {
        // The document is destroyed at the end of this block. The skill still holds its layout and
        // settings as XML, so these parts need to be kept alive by the skill itself; bare
        // references into the document would dangle.
        const XmlDocument doc = fixture();
        skill = Skill::initWithXMLElement(skillElement(doc));
    }
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->controllerSkeletons().at(0)->layoutViewStructure().element().children("componnent").size(), 2u);
    EXPECT_EQ(skill->settingViewStructure().element().children("section").size(), 3u);
}

TEST_F(SkillRecord, WithoutStructureOrIdOrWithUnknownKinds) {
    const XmlDocument bare = XmlDocument::parse(QByteArray(R"(<tavrelItem id="s" version="1"/>)"));
    const SkillPtr skill = Skill::initWithXMLElement(bare.root());
    // An element with an id but no structure is still a valid skill, just with empty collections
    // and null structures.
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->models().isEmpty());
    EXPECT_TRUE(skill->controllerSkeletons().isEmpty());
    EXPECT_TRUE(skill->attributes().isEmpty());
    EXPECT_TRUE(skill->settingViewStructure().isNull());
    EXPECT_TRUE(skill->skillServices().isEmpty());
    EXPECT_TRUE(skill->helpPath().isEmpty());
    EXPECT_TRUE(skill->helpTitle().isEmpty());
    EXPECT_EQ(skill->version(), "1");

    // The reverse case: a structure without an id gives no skill at all, the same rule as for
    // plain items.
    const XmlDocument noId = XmlDocument::parse(QByteArray(R"(<tavrelItem><structure><help path="/h"/></structure></tavrelItem>)"));
    EXPECT_EQ(Skill::initWithXMLElement(noId.root()), nullptr);
}

TEST_F(SkillRecord, RegisteredBuildersMakeTheModelsAndForms) {
    // Registration accepts only the known kinds and reports a refusal by returning false. The
    // class name in a document therefore cannot select a builder outside that fixed list.
    EXPECT_FALSE(SkillModelRegistry::registerKind("NSFileManager", [](XmlElement) { return nullptr; }));
    QStringList built;
    for (const QString& kind : SkillModelRegistry::knownKinds()) {
        // kind is copied because the loop variable changes with each round, while built is
        // captured by reference so that the test can read it afterwards. The builders must not run
        // once this test has ended, and TearDown removes them.
        EXPECT_TRUE(SkillModelRegistry::registerKind(kind, [kind, &built](XmlElement e) {
            built << kind;
            return std::make_shared<FakeListModel>(kind, e.attribute("id"));
        }));
    }
    // Services have a single builder for all forms, whereas models have one per kind.
    ServiceFormRegistry::registerForm([](XmlElement e) { return std::make_shared<FakeServiceForm>(e.attribute("serviceID")); });

    const XmlDocument doc = fixture();
    const SkillPtr skill = Skill::initWithXMLElement(skillElement(doc));
    ASSERT_NE(skill, nullptr);
    // The model without an id is built but not kept; the unknown class never reaches a builder.
    EXPECT_EQ(built, QStringList({"SourceModel", "ItemModel", "TavrelModel"}));
    ASSERT_EQ(skill->models().size(), 2);
    EXPECT_EQ(skill->modelAs<FakeListModel>("recipes_items")->kind, "ItemModel");
    // The entry exists but has another type, so modelAs answers null, just as it would have to be
    // checked for a wrong cast.
    EXPECT_EQ(skill->modelAs<TavrelModelDefinition>("recipes_items"), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<FakeServiceForm>(skill->skillServices().value("web_search")), nullptr);
}

TEST_F(SkillRecord, CopyAndUpdateKeepTheStructure) {
    const XmlDocument doc = fixture();
    const SkillPtr skill = Skill::initWithXMLElement(skillElement(doc));
    ASSERT_NE(skill, nullptr);
    skill->setIdentifier("name");

    const SkillPtr copy = skill->copySkill();
    EXPECT_EQ(copy->itemID(), "skill_recipes");
    EXPECT_EQ(copy->identifier(), "name");
    EXPECT_EQ(copy->version(), "3.2");
    // Lists and maps of shared pointers compare by address, so these checks show that the copy
    // refers to the same screens, models and fields. Changing one of them through the copy affects
    // the original too.
    EXPECT_EQ(copy->controllerSkeletons(), skill->controllerSkeletons());
    EXPECT_EQ(copy->models(), skill->models());
    EXPECT_EQ(copy->attributes(), skill->attributes());
    EXPECT_EQ(copy->settingViewStructure().element().raw(), skill->settingViewStructure().element().raw());
    // Services and help are not carried over; a copy that needs them has to get them separately.
    EXPECT_TRUE(copy->skillServices().isEmpty());
    EXPECT_TRUE(copy->helpPath().isEmpty());
    EXPECT_TRUE(copy->helpTitle().isEmpty());

    // The server sends the skill again without its structure.
    const XmlDocument update = XmlDocument::parse(QByteArray(
        R"(<tavrelItem id="skill_recipes" hidden="true"><attribute refID="name"><value>Recipes 2</value></attribute></tavrelItem>)"));
    // Set beforehand so that the check below proves the update clears it.
    skill->setIsNew(true);
    // An update merges the values but takes the other item fields from the new element. Name is
    // overwritten and iconName stays, while flags fall from 3 to 0 and the rate action disappears
    // because the reply mentions neither. The structure is left alone.
    ASSERT_TRUE(skill->updateTavrelItemWithXMLElement(update.root()));
    EXPECT_EQ(skill->valueText("name"), "Recipes 2");
    EXPECT_EQ(skill->valueText("iconName"), "recipes.png");  // kept from before
    EXPECT_TRUE(skill->hidden());
    EXPECT_EQ(skill->flags(), 0);
    EXPECT_FALSE(skill->isNew());
    EXPECT_TRUE(skill->attachedActions().isEmpty());
    EXPECT_EQ(skill->models().size(), 2);
    EXPECT_EQ(skill->controllerSkeletons().size(), 2);

    // Setting replaces the values outright.
    ASSERT_TRUE(skill->setTavrelItemWithXMLElement(update.root()));
    // Here the old values go first: only name is left, where the update before had kept iconName
    // as well.
    EXPECT_EQ(skill->attributesValues().size(), 1);
    // Even the replacing call touches only the item part, so the help path read from the first
    // document is still there.
    EXPECT_EQ(skill->helpPath(), "/help/recipes.txt");

    const XmlDocument noId = XmlDocument::parse(QByteArray(R"(<tavrelItem name="x"/>)"));
    // An element without an id is refused, and the skill keeps the id it had.
    EXPECT_FALSE(skill->updateTavrelItemWithXMLElement(noId.root()));
    EXPECT_EQ(skill->itemID(), "skill_recipes");
}

// Definitions read booleans in two ways. Some attributes accept several spellings in any of the
// cases listed, while lazyFetch and identifier are true only for the exact text "true". Swapping
// the two readings would change fields in documents that write "TRUE" or "1".
TEST(SkillDefinitionsRecord, BooleanReadingsOfDefinitions) {
    struct Case {
        const char* text;
        bool booleanText;  // refreshDisabled, confirmation, isDeletable
        bool exactTrue;    // lazyFetch, identifier
    };
    // The first row is the only one in which both columns are true; the next four are where the
    // two readings part.
    const Case cases[] = {{"true", true, true}, {"TRUE", true, false}, {"True", true, false}, {"YES", true, false},
                          {"1", true, false},   {"false", false, false}, {"no", false, false}, {"0", false, false}};
    for (const auto& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        // arg() replaces every occurrence of %1, so one text feeds all five attributes. The two
        // raw strings join into a single literal before that.
        const XmlDocument doc = XmlDocument::parse(
            QStringLiteral(R"(<x><controller refreshDisabled="%1"/><barItem action="a" confirmation="%1"/>)"
                           R"(<tavrelModel id="m" isDeletable="%1"/><attribute id="a" lazyFetch="%1" identifier="%1"/></x>)")
                .arg(t));
        const XmlElement root = doc.root();
        EXPECT_EQ(ControllerSkeleton::initWithXMLElement(root.firstChild("controller"))->refreshDisabled(), c.booleanText) << c.text;
        EXPECT_EQ(ToolbarAction::initAsCustomActionWithXMLElement(root.firstChild("barItem"))->needConfirmation(), c.booleanText) << c.text;
        EXPECT_EQ(TavrelModelDefinition::initWithXMLElement(root.firstChild("tavrelModel"))->isDeletable(), c.booleanText) << c.text;
        const AttributePtr a = Attribute::initWithXMLElement(root.firstChild("attribute"));
        EXPECT_EQ(a->isLazyFetched(), c.exactTrue) << c.text;
        EXPECT_EQ(a->isIdentifier(), c.exactTrue) << c.text;
    }
    // A missing isDeletable means true, so a model has to opt out explicitly. An absent
    // confirmation, by contrast, reads as false in the next test.
    const XmlDocument missing = XmlDocument::parse(QByteArray(R"(<tavrelModel id="m"/>)"));
    EXPECT_TRUE(TavrelModelDefinition::initWithXMLElement(missing.root())->isDeletable());
}

TEST(SkillDefinitionsRecord, ActionsDataItemsAndHelp) {
    const XmlDocument doc = XmlDocument::parse(QByteArray(
        R"(<x><a action="share" label="ignored" inputType="Email"/><a action="view_comments" inputType="Other"/><a/>)"
        R"(<dataItem id="7" label="Seven"/><dataItem label="no id"/></x>)"));
    const auto actions = doc.root().children("a");
    const ToolbarActionPtr share = ToolbarAction::initAsStandardActionWithXMLElement(actions[0]);
    // A standard action takes its label from the action name and ignores the one in the XML.
    // Custom actions do use theirs.
    EXPECT_EQ(share->label(), "Share");
    EXPECT_EQ(share->inputType(), 2);
    const ToolbarActionPtr comments = ToolbarAction::initAsStandardActionWithXMLElement(actions[1]);
    // This action has no built-in label, so the result is empty rather than the raw action name.
    EXPECT_TRUE(comments->label().isEmpty());
    // An input type that is not recognized gives 0, the same as a missing one.
    EXPECT_EQ(comments->inputType(), 0);
    const ToolbarActionPtr empty = ToolbarAction::initAsCustomActionWithXMLElement(actions[2]);
    EXPECT_TRUE(empty->action().isEmpty());
    EXPECT_EQ(empty->inputType(), 0);
    EXPECT_FALSE(empty->needConfirmation());
    ToolbarAction same;
    same.setAction("share");
    // Actions are equal when their action names are: this one has no label or input type, yet it
    // matches share.
    EXPECT_TRUE(same == *share);
    EXPECT_EQ(same.hash(), share->hash());
    EXPECT_FALSE(same == *comments);

    const auto dataItems = doc.root().children("dataItem");
    const DataSourceItemPtr seven = DataSourceItem::initWithXMLElement(dataItems[0]);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->itemID(), "7");
    EXPECT_EQ(seven->label(), "Seven");
    // Like items and skills, a data source entry needs an id; a label alone gives null.
    EXPECT_EQ(DataSourceItem::initWithXMLElement(dataItems[1]), nullptr);

    const HelpEntityPtr help = HelpEntity::initWithPath("/help/x.txt", "X help");
    QStringList texts;
    // Declared before the observer because the lambda captures it by reference. It gets its real
    // value only when addHelpTextObserver returns, which is early enough, as the lambda first uses
    // it on the second text.
    HelpEntity::Token token = 0;
    token = help->addHelpTextObserver([&](const QString& t) {
        texts << t;
        // The observer removes itself while it is being called, so the notifying loop has to cope
        // with its list changing underway.
        if (texts.size() == 2) help->removeHelpTextObserver(token);  // may leave while told
    });
    help->setHelpText("Say next to go on.");
    help->setHelpText("Say next to go on.");  // unchanged: nobody is told
    help->setHelpText("Say back to return.");
    // Nobody is listening any more, but the text itself is still stored. Of the four calls, the
    // observer hears the first and the third.
    help->setHelpText("Gone.");
    help->setHelpID(4);
    EXPECT_EQ(texts, QStringList({"Say next to go on.", "Say back to return."}));
    EXPECT_EQ(help->helpText(), "Gone.");
    EXPECT_EQ(help->helpPath(), "/help/x.txt");
    EXPECT_EQ(help->helpTitle(), "X help");
    EXPECT_EQ(help->helpID(), 4);
    const auto link = LinkHelpEntity::initWithPath("/l", "Link");
    EXPECT_NE(dynamic_cast<HelpEntity*>(link.get()), nullptr);
}
