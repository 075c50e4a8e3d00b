#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "data/records/Attribute.h"
#include "data/records/SkillDefinitions.h"
#include "data/records/SkillRegistries.h"
#include "data/records/TavrelItem.h"
#include "data/util/XmlElementCopy.h"

namespace tavrel {

// A skill: an item of the skills list with its structure (models, screens,
// field definitions, settings page, service forms, help).
class Skill : public TavrelItem {
public:
    using Models = QMap<QString, std::shared_ptr<SkillModelObject>>;
    using Services = QMap<QString, std::shared_ptr<SkillServiceObject>>;

    // The item (nothing without an id), then its first "structure" child.
    static std::shared_ptr<Skill> initWithXMLElement(XmlElement element);

    // Refreshes a skill rebuilt from its cached structure with the item the
    // server sent without one: the new values are laid over the old ones.
    // False (and nothing changed) when the element has no id.
    bool updateTavrelItemWithXMLElement(XmlElement element);
    // Reads the element as a plain item into this skill, replacing values,
    // actions, id, flags and hidden, clearing isNew; the structure stays.
    bool setTavrelItemWithXMLElement(XmlElement element) { return readItemElement(element); }

    // The item copy plus screens, models, version, attributes and settings
    // page (shared); services and help are left empty.
    TavrelItemPtr copyWithZone() const override;
    std::shared_ptr<Skill> copySkill() const { return std::static_pointer_cast<Skill>(copyWithZone()); }

    const QList<ControllerSkeletonPtr>& controllerSkeletons() const { return controllerSkeletons_; }
    const Models& models() const { return models_; }
    const QString& version() const { return version_; }
    const QMap<QString, AttributePtr>& attributes() const { return attributes_; }
    const XmlElementCopy& settingViewStructure() const { return settingViewStructure_; }
    const Services& skillServices() const { return skillServices_; }
    const QString& helpPath() const { return helpPath_; }
    const QString& helpTitle() const { return helpTitle_; }

    // The model of an id as the kind the models layer registered (nothing
    // when missing or of another kind).
    template <class T>
    std::shared_ptr<T> modelAs(const QString& modelID) const {
        return std::dynamic_pointer_cast<T>(models_.value(modelID));
    }

private:
    void readStructure(XmlElement structure);

    QList<ControllerSkeletonPtr> controllerSkeletons_;
    Models models_;
    QString version_;
    QMap<QString, AttributePtr> attributes_;
    XmlElementCopy settingViewStructure_;
    Services skillServices_;
    QString helpPath_;
    QString helpTitle_;
};

using SkillPtr = std::shared_ptr<Skill>;

}  // namespace tavrel
