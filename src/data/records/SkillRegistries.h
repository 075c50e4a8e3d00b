#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/util/XmlElementCopy.h"

namespace tavrel {

// What a skill keeps for each "tavrelModel" element: the list model the
// models layer builds, or, until that layer has registered its kinds, the
// model's definition itself.
class SkillModelObject {
public:
    virtual ~SkillModelObject() = default;
    virtual QString getModelID() const = 0;
};

// A "tavrelModel" element read into plain data: kind, id, deletability,
// list delay, field definitions with their default and declared validators,
// and the identifier attribute. The models layer builds its models from it.
class TavrelModelDefinition : public SkillModelObject {
public:
    static std::shared_ptr<TavrelModelDefinition> initWithXMLElement(XmlElement element);

    QString getModelID() const override { return modelID_; }
    const QString& type() const { return type_; }
    const QString& modelID() const { return modelID_; }
    bool isDeletable() const { return isDeletable_; }
    const QString& fetchingListDelay() const { return fetchingListDelay_; }
    const QMap<QString, AttributePtr>& attributes() const { return attributes_; }
    const QString& itemIdentifierId() const { return itemIdentifierId_; }

private:
    QString type_;
    QString modelID_;
    bool isDeletable_ = true;
    QString fetchingListDelay_;
    QMap<QString, AttributePtr> attributes_;
    QString itemIdentifierId_;
};

// The model kinds data may name. Only these can be created from a skill
// structure; any other "type" is skipped and logged. The models layer
// registers a builder for each kind it implements; a listed kind without a
// builder yields its TavrelModelDefinition.
class SkillModelRegistry {
public:
    using Builder = std::function<std::shared_ptr<SkillModelObject>(XmlElement)>;

    // "TavrelModel", "ItemModel", "SourceModel", "SkillModel", "UserModel".
    static const QStringList& knownKinds();
    static bool isKnownKind(const QString& kind) { return knownKinds().contains(kind); }
    // False (and nothing registered) for a kind that is not listed.
    static bool registerKind(const QString& kind, Builder builder);
    static void unregisterAll();
    // Nothing for an unknown kind or when the builder gives nothing.
    static std::shared_ptr<SkillModelObject> create(const QString& kind, XmlElement element);
};

// What a skill keeps for each "service" element: the interface's form, or
// the service's definition while no form builder is registered.
class SkillServiceObject {
public:
    virtual ~SkillServiceObject() = default;
    virtual QString getServiceID() const = 0;
};

// A "service" element read into plain data.
class ServiceDefinition : public SkillServiceObject {
public:
    static std::shared_ptr<ServiceDefinition> initWithXMLElement(XmlElement element);

    QString getServiceID() const override { return serviceID_; }
    const QString& serviceID() const { return serviceID_; }
    const QString& requestLabel() const { return requestLabel_; }
    const QString& servicePath() const { return servicePath_; }
    const QString& resultRefID() const { return resultRefID_; }
    const QString& resultQualifier() const { return resultQualifier_; }
    // Copies of the "param" children, in document order.
    const QList<XmlElementCopy>& serviceParams() const { return serviceParams_; }

private:
    QString serviceID_;
    QString requestLabel_;
    QString servicePath_;
    QString resultRefID_;
    QString resultQualifier_;
    QList<XmlElementCopy> serviceParams_;
};

// The one kind of service form ("ServiceView"); the interface layer
// registers its builder.
class ServiceFormRegistry {
public:
    using Builder = std::function<std::shared_ptr<SkillServiceObject>(XmlElement)>;
    static const QString& formKind();
    static void registerForm(Builder builder);
    static void unregisterAll();
    static std::shared_ptr<SkillServiceObject> create(XmlElement element);
};

}  // namespace tavrel
