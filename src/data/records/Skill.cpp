/*
 * Builds a skill from its XML element: the plain item first, then the models, controllers,
 * attributes, settings page, services and help under its "structure" child. Models and services
 * come from the registries, so their concrete types depend on the builders registered when the
 * element is read. A later update merges item values and leaves the structure as it was.
 */
#include "data/records/Skill.h"

#include "core/Log.h"

namespace tavrel {

std::shared_ptr<Skill> Skill::initWithXMLElement(XmlElement element) {
    auto skill = std::make_shared<Skill>();
    if (!skill->readItemElement(element)) return nullptr;
    skill->readStructure(element.firstChild("structure"));
    skill->version_ = skill->valueText(QStringLiteral("version"));
    return skill;
}

void Skill::readStructure(XmlElement structure) {
    if (structure.isNull()) return;
    const XmlElement models = structure.firstChild("tavrelModels");
    for (const XmlElement& m : models.children("tavrelModel")) {
        const QString kind = m.attribute("type");
        std::shared_ptr<SkillModelObject> model = SkillModelRegistry::create(kind, m);
        // Null means an unknown kind, which the registry has already logged, or a builder that
        // gave nothing.
        if (!model) continue;
        if (model->getModelID().isEmpty()) {
            logWarning("Skill", QStringLiteral("skipping a model of type \"%1\" without id").arg(kind));
            continue;
        }
        // Of two models with the same id the later one in the document stays.
        models_.insert(model->getModelID(), model);
    }
    for (const XmlElement& c : structure.children("controller"))
        controllerSkeletons_.append(ControllerSkeleton::initWithXMLElement(c));
    for (const XmlElement& a : structure.children("attribute")) {
        AttributePtr attribute = Attribute::initWithXMLElement(a);
        if (!attribute->attributeID().isEmpty()) attributes_.insert(attribute->attributeID(), attribute);
    }
    settingViewStructure_ = XmlElementCopy(structure.firstChild("settingsView"));
    for (const XmlElement& s : structure.children("service")) {
        std::shared_ptr<SkillServiceObject> service = ServiceFormRegistry::create(s);
        if (!service || service->getServiceID().isEmpty()) {
            logWarning("Skill", QStringLiteral("skipping a service without id"));
            continue;
        }
        skillServices_.insert(service->getServiceID(), service);
    }
    const XmlElement help = structure.firstChild("help");
    if (!help.isNull()) {
        helpPath_ = help.attribute("path");
        helpTitle_ = help.attribute("title");
    }
}

bool Skill::updateTavrelItemWithXMLElement(XmlElement element) {
    // Copied before readItemElement replaces the values, so keys the server left out survive: old
    // {a: 1, b: 2} with new {b: 3} ends as {a: 1, b: 3}.
    const AttributeValues previous = attributesValues();
    if (!readItemElement(element)) return false;
    AttributeValues merged = previous;
    for (auto it = attributesValues().cbegin(); it != attributesValues().cend(); ++it) merged.insert(it.key(), it.value());
    setAttributesValues(merged);
    return true;
}

TavrelItemPtr Skill::copyWithZone() const {
    auto copy = std::make_shared<Skill>();
    copyItemFieldsTo(*copy);
    // The containers hold shared pointers, so a model, controller or attribute altered through the
    // copy is altered in this skill too.
    copy->controllerSkeletons_ = controllerSkeletons_;
    copy->models_ = models_;
    copy->version_ = version_;
    copy->attributes_ = attributes_;
    copy->settingViewStructure_ = settingViewStructure_;
    return copy;
}

}  // namespace tavrel
