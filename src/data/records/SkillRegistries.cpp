/*
 * Turns "tavrelModel" and "service" elements into objects, through a registered builder if there
 * is one and otherwise as plain definitions. Builders sit in function-local statics guarded by one
 * mutex, which is held while they are stored, cleared or copied out, but not while they run. Model
 * kinds are checked against a fixed list both when registering and when creating. Registering a
 * builder affects later creations; objects already made stay as they are.
 */
#include "data/records/SkillRegistries.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "core/Log.h"
#include "data/records/TavrelValidator.h"
#include "data/util/Util.h"

namespace tavrel {
namespace {

// Created on first use, so registering from another file's static initialiser does not depend on
// initialisation order.
QMutex& registryMutex() {
    static QMutex m;
    return m;
}
// Returns a reference to shared state, so callers hold registryMutex() for as long as they use it.
QHash<QString, SkillModelRegistry::Builder>& modelBuilders() {
    static QHash<QString, SkillModelRegistry::Builder> builders;
    return builders;
}
ServiceFormRegistry::Builder& serviceBuilder() {
    static ServiceFormRegistry::Builder builder;
    return builder;
}

}  // namespace

std::shared_ptr<TavrelModelDefinition> TavrelModelDefinition::initWithXMLElement(XmlElement element) {
    auto m = std::make_shared<TavrelModelDefinition>();
    m->type_ = element.attribute("type");
    m->modelID_ = element.attribute("id");
    // A model is deletable unless the element says otherwise, so an absent attribute must not go
    // through boolValue as an empty text.
    m->isDeletable_ = element.hasAttribute("isDeletable") ? Util::boolValue(element.attribute("isDeletable")) : true;
    m->fetchingListDelay_ = element.attribute("fetchingListDelay");
    for (const XmlElement& a : element.children("attribute")) {
        AttributePtr attribute = Attribute::initWithXMLElement(a);
        if (attribute->attributeID().isEmpty()) continue;  // could never be looked up
        // Runs before the declared validators are read, so those are appended behind the defaults.
        TavrelValidatorFactory::generateDefaultValidatorsForAttribute(*attribute);
        m->attributes_.insert(attribute->attributeID(), attribute);
        // If several attributes are marked as identifier, the last one in the document is kept.
        if (attribute->isIdentifier()) m->itemIdentifierId_ = attribute->attributeID();
    }
    // Validators name their attribute by id, so this pass has to follow the loop that fills
    // attributes_.
    const XmlElement validators = element.firstChild("tavrelValidators");
    for (const XmlElement& v : validators.children("validator")) {
        TavrelValidatorPtr validator = TavrelValidatorFactory::generateValidatorFromStructure(v);
        if (!validator) continue;
        const AttributePtr owner = m->attributes_.value(validator->attributeRefrence());
        // A validator naming an attribute this model does not define is dropped without a log
        // line.
        if (owner) owner->validators().append(validator);
    }
    return m;
}

const QStringList& SkillModelRegistry::knownKinds() {
    static const QStringList kinds = {QStringLiteral("TavrelModel"), QStringLiteral("ItemModel"),
                                      QStringLiteral("SourceModel"), QStringLiteral("SkillModel"),
                                      QStringLiteral("UserModel")};
    return kinds;
}

bool SkillModelRegistry::registerKind(const QString& kind, Builder builder) {
    if (!isKnownKind(kind)) {
        logWarning("Skill", QStringLiteral("refusing to register the unknown model kind \"%1\"").arg(kind));
        return false;
    }
    QMutexLocker lock(&registryMutex());
    // Registering a kind again replaces its earlier builder. An empty builder is accepted and acts
    // like none, because create() tests it before calling.
    modelBuilders().insert(kind, std::move(builder));
    return true;
}

void SkillModelRegistry::unregisterAll() {
    QMutexLocker lock(&registryMutex());
    modelBuilders().clear();
}

std::shared_ptr<SkillModelObject> SkillModelRegistry::create(const QString& kind, XmlElement element) {
    if (!isKnownKind(kind)) {
        logWarning("Skill", QStringLiteral("skipping a model of unknown type \"%1\"").arg(kind));
        return nullptr;
    }
    // The builder is copied under the lock and called after its release. QMutex is not recursive
    // by default, so a builder that used the registry itself would otherwise deadlock, and the
    // copy stays valid if unregisterAll() runs meanwhile.
    Builder builder;
    {
        QMutexLocker lock(&registryMutex());
        builder = modelBuilders().value(kind);
    }
    if (builder) return builder(element);
    return TavrelModelDefinition::initWithXMLElement(element);
}

std::shared_ptr<ServiceDefinition> ServiceDefinition::initWithXMLElement(XmlElement element) {
    auto s = std::make_shared<ServiceDefinition>();
    // A missing id is not rejected here; Skill::readStructure drops such a service after checking
    // getServiceID().
    s->serviceID_ = element.attribute("serviceID");
    s->requestLabel_ = element.attribute("requestLabel");
    s->servicePath_ = element.attribute("servicePath");
    s->resultRefID_ = element.attribute("resultRefID");
    s->resultQualifier_ = element.attribute("resultQualifier");
    for (const XmlElement& p : element.children("param")) s->serviceParams_.append(XmlElementCopy(p));
    return s;
}

const QString& ServiceFormRegistry::formKind() {
    static const QString kind = QStringLiteral("ServiceView");
    return kind;
}

void ServiceFormRegistry::registerForm(Builder builder) {
    QMutexLocker lock(&registryMutex());
    serviceBuilder() = std::move(builder);
}

void ServiceFormRegistry::unregisterAll() {
    QMutexLocker lock(&registryMutex());
    serviceBuilder() = nullptr;
}

std::shared_ptr<SkillServiceObject> ServiceFormRegistry::create(XmlElement element) {
    // Copied out under the lock for the same reason as in SkillModelRegistry::create.
    Builder builder;
    {
        QMutexLocker lock(&registryMutex());
        builder = serviceBuilder();
    }
    if (builder) return builder(element);
    return ServiceDefinition::initWithXMLElement(element);
}

}  // namespace tavrel
