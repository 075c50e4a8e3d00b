/*
 * Teaches the skill registry to build five kinds of model from an XML element, each under its
 * class name and all on the same HTTP client.
 */
#include "data/models/TavrelModel.h"
#include "data/models/UserModel.h"

namespace tavrel {

namespace {

template <class M>
SkillModelRegistry::Builder builderFor(HttpClient* client) {
    // Only the pointer is captured, so a client passed here has to outlive the builders that hold
    // it.
    return [client](XmlElement element) -> std::shared_ptr<SkillModelObject> {
        auto model = std::make_shared<M>(client);
        model->initWithXMLElement(element);
        return model;
    };
}

}  // namespace

void TavrelModel::registerKinds(HttpClient* client) {
    SkillModelRegistry::registerKind(QStringLiteral("TavrelModel"), builderFor<TavrelModel>(client));
    SkillModelRegistry::registerKind(QStringLiteral("ItemModel"), builderFor<ItemModel>(client));
    SkillModelRegistry::registerKind(QStringLiteral("SourceModel"), builderFor<SourceModel>(client));
    SkillModelRegistry::registerKind(QStringLiteral("SkillModel"), builderFor<SkillModel>(client));
    SkillModelRegistry::registerKind(QStringLiteral("UserModel"), builderFor<UserModel>(client));
}

}  // namespace tavrel
