// A skill arrives from the server (or the skill cache) with its whole
// structure: models built by the models layer, screens, field definitions
// with their validators, settings pages and presets, service forms and help.
#include "FuzzSupport.h"
#include "core/Xml.h"
#include "data/models/TavrelModel.h"
#include "data/net/NetFakes.h"
#include "data/records/Skill.h"

using namespace tavrel;

namespace {

fakes::FakeHttpClient& http() {
    static fakes::FakeHttpClient client;
    return client;
}

void exercise(const SkillPtr& skill, const QString& probe) {
    for (const auto& attribute : skill->attributes()) {
        (void)attribute->hasTextInputType();
        // Field values are checked by the validators the structure declared.
        for (const auto& validator : attribute->validators()) (void)validator->validate(probe);
    }
    for (const auto& screen : skill->controllerSkeletons()) {
        (void)screen->layoutViewStructure().toString();
        (void)screen->settingViewStructure().toString();
        (void)screen->toolbarStructure().toString();
    }
    for (const auto& model : skill->models()) (void)model->getModelID();
    if (const XmlElement settings = skill->settingViewStructure().element()) {
        const auto page = SettingsSkeleton::initWithXMLElement(settings);
        for (int s = 0; page && s <= page->getNumberOfSections(); ++s)
            for (int r = 0; r <= page->getNumberOfRowsInSection(s); ++r) (void)page->getAttributeIDOfSection(s, r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEnvironment();
    TavrelModel::registerKinds(&http());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Selector input(data, size);
    const XmlDocument doc = XmlDocument::parse(input.rest);
    if (doc.isNull()) return 0;
    // A skills list, or one skill as the cache keeps it.
    std::vector<XmlElement> elements;
    if (doc.root().name() == QLatin1String("tavrelItem")) elements.push_back(doc.root());
    for (const XmlElement& list : doc.root().children("tavrelItems"))
        for (const XmlElement& e : list.children("tavrelItem")) elements.push_back(e);
    SkillPtr previous;
    for (const XmlElement& e : elements) {
        const SkillPtr skill = Skill::initWithXMLElement(e);
        if (!skill) continue;
        exercise(skill, skill->valueText(QStringLiteral("name")));
        const SkillPtr copy = skill->copySkill();
        exercise(copy, skill->itemID());
        // A later reply without structure refreshes the cached one.
        if (previous && (input.choice & 1)) previous->updateTavrelItemWithXMLElement(e);
        if (input.choice & 2) copy->setTavrelItemWithXMLElement(e);
        previous = skill;
    }
    http().fetches.clear();
    return 0;
}
