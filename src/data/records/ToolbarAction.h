#pragma once
#include <QString>
#include <memory>

#include "core/Xml.h"

namespace tavrel {

// An action on an item: a server-defined "customAction" of an item or a
// "barItem" of a layout toolbar, or one of the views' built-in actions.
class ToolbarAction {
public:
    enum InputType { NoInput = 0, SimpleInput = 1, EmailInput = 2 };

    ToolbarAction() = default;

    // Both read "action", "id", "confirmation" (boolean text), "inputType"
    // ("Simple" 1, "Email" 2, else 0) and "inputDescription". A custom action
    // takes its label from "label"; a standard one from its action name.
    static std::shared_ptr<ToolbarAction> initAsCustomActionWithXMLElement(XmlElement element);
    static std::shared_ptr<ToolbarAction> initAsStandardActionWithXMLElement(XmlElement element);

    bool isCustom() const { return isCustom_; }
    const QString& actionID() const { return actionID_; }
    const QString& action() const { return action_; }
    const QString& label() const { return label_; }
    bool needConfirmation() const { return needConfirmation_; }
    int inputType() const { return inputType_; }
    const QString& inputDescription() const { return inputDescription_; }

    void setIsCustom(bool v) { isCustom_ = v; }
    void setActionID(const QString& v) { actionID_ = v; }
    void setAction(const QString& v) { action_ = v; }
    void setLabel(const QString& v) { label_ = v; }
    void setNeedConfirmation(bool v) { needConfirmation_ = v; }
    void setInputType(int v) { inputType_ = v; }
    void setInputDescription(const QString& v) { inputDescription_ = v; }

    // Equal when the actions carry the same action name.
    bool isEqual(const ToolbarAction& other) const { return action_ == other.action_; }
    bool operator==(const ToolbarAction& other) const { return isEqual(other); }
    size_t hash() const;

    static int inputTypeFromText(const QString& text);

private:
    void readCommon(XmlElement element);

    bool isCustom_ = false;
    QString actionID_;
    QString action_;
    QString label_;
    bool needConfirmation_ = false;
    int inputType_ = NoInput;
    QString inputDescription_;
};

using ToolbarActionPtr = std::shared_ptr<ToolbarAction>;

}  // namespace tavrel
