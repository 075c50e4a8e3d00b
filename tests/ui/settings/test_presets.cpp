/*
 * Checks how presets fill a new item and how a ListeningHold counts towards the brain's requests
 * to stop listening. A preset without a service writes its values into the item at once. One with
 * a service reports only the service's id, and the item is filled later, when
 * fillItemUsingServiceID() resolves the preset's "@" references against the chosen result. The
 * hold's tests compare a static counter, so they reset the brain before and after.
 */
#include <gtest/gtest.h>

#include "brain/core/TavrelBrain.h"
#include "core/Xml.h"
#include "ui/settings/ListeningHold.h"
#include "ui/settings/SettingsPresets.h"

using namespace tavrel;

namespace {

// The first and third presets name the same service but map name differently, which shows which of
// them is used. "@photo@" has a closing sign and still refers to photo, while "@missing" refers to
// an attribute that the result below does not have.
const char* kOptions =
    "<options title=\"New city\">"
    "<option label=\"Look a city up\" serviceRefID=\"city_lookup\">"
    "<default refID=\"name\" value=\"@name\"/><default refID=\"country\" value=\"@country\"/>"
    "<default refID=\"iconName\" value=\"@photo@\"/><default refID=\"description\" value=\"@missing\"/>"
    "</option>"
    "<option label=\"Lisbon\"><default refID=\"name\" value=\"Lisbon\"/><default refID=\"country\" value=\"Portugal\"/>"
    "</option>"
    "<option label=\"Second look-up\" serviceRefID=\"city_lookup\"><default refID=\"name\" value=\"@country\"/></option>"
    "</options>";

SettingsPresets presets() { return SettingsPresets(XmlDocument::parse(QByteArray(kOptions)).root()); }

// The id "-1" and the description "kept" are marks: a test sees from them whether a call cleared
// the id or overwrote a value it should leave alone.
TavrelItemPtr newItem() {
    auto item = std::make_shared<TavrelItem>();
    item->setItemID(QStringLiteral("-1"));
    item->setValue(QStringLiteral("description"), QStringLiteral("kept"));
    return item;
}

}  // namespace

TEST(SettingsPresets, TheSheetOffersEveryPresetThenCancel) {
    const SettingsPresets p = presets();
    EXPECT_EQ(p.title(), QStringLiteral("New city"));
    EXPECT_EQ(p.buttonTitles(), (QStringList{"Look a city up", "Lisbon", "Second look-up", "Cancel"}));
    // Cancel comes right after the presets: three of them take buttons 0 to 2, so it is button 3.
    EXPECT_EQ(p.cancelButtonIndex(), 3);
    EXPECT_TRUE(SettingsPresets(XmlElement()).choices().isEmpty());
}

TEST(SettingsPresets, APresetWithAServiceFillsNothingItself) {
    struct Case {
        int button;
        SettingsPresets::Outcome::Kind kind;
        QString serviceID;
        QString name;  // the item's name afterwards
        QString id;    // the item's id afterwards
    };
    // Only the preset that fills the form clears the id. Button 7 lies beyond the sheet and acts
    // like "Cancel".
    const Case cases[] = {
        {0, SettingsPresets::Outcome::OpenService, "city_lookup", {}, "-1"},
        {1, SettingsPresets::Outcome::ShowForm, {}, "Lisbon", {}},
        {3, SettingsPresets::Outcome::Nothing, {}, {}, "-1"},   // "Cancel"
        {7, SettingsPresets::Outcome::Nothing, {}, {}, "-1"},
    };
    for (const Case& c : cases) {
        TavrelItemPtr item = newItem();
        const auto outcome = presets().choose(c.button, *item);
        EXPECT_EQ(outcome.kind, c.kind) << c.button;
        EXPECT_EQ(outcome.serviceID, c.serviceID) << c.button;
        EXPECT_EQ(item->valueText(QStringLiteral("name")), c.name) << c.button;
        EXPECT_EQ(item->itemID(), c.id) << c.button;
        // "@" references are never copied as values.
        EXPECT_FALSE(item->valueText(QStringLiteral("name")).startsWith('@'));
        EXPECT_EQ(item->valueText(QStringLiteral("description")), QStringLiteral("kept"));
    }
}

TEST(SettingsPresets, AServiceResultFillsTheItemThroughTheReferences) {
    const QMap<QString, QString> result{{"name", "Porto"},
                                        {"country", "Portugal"},
                                        {"photo", "/icons/porto.png"},
                                        {"description", "not referenced"}};
    TavrelItemPtr item = newItem();
    // The third preset would have set name from "@country", giving "Portugal" instead of "Porto".
    EXPECT_TRUE(presets().fillItemUsingServiceID(QStringLiteral("city_lookup"), result, *item));
    // The first preset naming the service decides.
    EXPECT_EQ(item->valueText(QStringLiteral("name")), QStringLiteral("Porto"));
    EXPECT_EQ(item->valueText(QStringLiteral("country")), QStringLiteral("Portugal"));
    EXPECT_EQ(item->valueText(QStringLiteral("iconName")), QStringLiteral("/icons/porto.png"));
    // A reference the result does not have gives no value.
    EXPECT_EQ(item->valueText(QStringLiteral("description")), QStringLiteral("kept"));

    TavrelItemPtr other = newItem();
    EXPECT_FALSE(presets().fillItemUsingServiceID(QStringLiteral("unknown"), result, *other));
    // The one value left is the description from newItem(), so an unknown service adds nothing.
    EXPECT_EQ(other->attributesValues().size(), 1);
    // The id is cleared in both calls, even in the one that returned false.
    EXPECT_TRUE(item->itemID().isEmpty());
    EXPECT_TRUE(other->itemID().isEmpty());
}

TEST(ListeningHold, HoldsExactlyWhileTaken) {
    TavrelBrain::reset();
    const int before = TavrelBrain::getNumberOfDisableListeningRequests();
    {
        ListeningHold hold(nullptr);
        hold.take();
        hold.take();
        // The second take() adds nothing: one hold counts once, so a single release() is enough to
        // undo both.
        EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), before + 1);
        hold.release();
        hold.release();
        // The extra release() must not go below the starting count, or it would cancel a request
        // held by someone else.
        EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), before);
        hold.take();
    }
    // Gone while held: released.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), before);
    TavrelBrain::reset();
}
