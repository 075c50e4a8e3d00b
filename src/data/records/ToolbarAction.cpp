/*
 * Reads toolbar actions from XML in two forms that share readCommon and differ in the custom flag
 * and the source of the label.
 */
#include "data/records/ToolbarAction.h"

#include <QHash>

#include "data/util/Util.h"

namespace tavrel {

// The match respects case, so "email" gives NoInput, as does an empty text.
int ToolbarAction::inputTypeFromText(const QString& text) {
    if (text == QLatin1String("Simple")) return SimpleInput;
    if (text == QLatin1String("Email")) return EmailInput;
    return NoInput;
}

void ToolbarAction::readCommon(XmlElement element) {
    action_ = element.attribute("action");
    actionID_ = element.attribute("id");
    needConfirmation_ = Util::boolValue(element.attribute("confirmation"));
    inputType_ = inputTypeFromText(element.attribute("inputType"));
    inputDescription_ = element.attribute("inputDescription");
}

std::shared_ptr<ToolbarAction> ToolbarAction::initAsCustomActionWithXMLElement(XmlElement element) {
    auto a = std::make_shared<ToolbarAction>();
    a->readCommon(element);
    a->isCustom_ = true;
    a->label_ = element.attribute("label");
    return a;
}

std::shared_ptr<ToolbarAction> ToolbarAction::initAsStandardActionWithXMLElement(XmlElement element) {
    auto a = std::make_shared<ToolbarAction>();
    a->readCommon(element);
    a->isCustom_ = false;
    // Needs the action name, so readCommon must have run first.
    a->label_ = Util::getToolbarActionLabelForAction(a->action_);
    return a;
}

// Covers the action name only, like isEqual; adding another field would give equal actions
// different hashes.
size_t ToolbarAction::hash() const { return qHash(action_); }

}  // namespace tavrel
