/*
 * Reads a page's presets from XML and applies one to a new item, either directly or through a
 * service's result. The sheet's button numbers index choices_, so buttonTitles() and choose()
 * depend on the same order, with Cancel one past the last preset.
 */
#include "ui/settings/SettingsPresets.h"

namespace tavrel {

SettingsPresets::SettingsPresets(XmlElement options) {
    if (options.isNull()) return;
    title_ = options.attribute("title");
    for (const XmlElement& o : options.children("option"))
        if (OptionDefaultPtr choice = OptionDefault::optionWithXMLElement(o)) choices_.append(choice);
}

QStringList SettingsPresets::buttonTitles() const {
    QStringList titles;
    for (const OptionDefaultPtr& c : choices_) titles.append(c->label());
    titles.append(QStringLiteral("Cancel"));
    return titles;
}

SettingsPresets::Outcome SettingsPresets::choose(int buttonIndex, TavrelItem& item) const {
    // Cancel has the index choices_.size(), so it ends here with Outcome::Nothing and the item
    // untouched, as does a negative index.
    if (buttonIndex < 0 || buttonIndex >= choices_.size()) return {};
    const OptionDefaultPtr& choice = choices_.at(buttonIndex);
    if (!choice->serviceRefID().isEmpty()) return {Outcome::OpenService, choice->serviceRefID()};
    const auto& values = choice->defaultsValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) item.setValue(it.key(), it.value());
    item.setItemID(QString());
    return {Outcome::ShowForm, {}};
}

bool SettingsPresets::fillItemUsingServiceID(const QString& serviceID, const QMap<QString, QString>& values,
                                             TavrelItem& item) const {
    // Whatever is found, the item is a new one now.
    item.setItemID(QString());
    for (const OptionDefaultPtr& choice : choices_) {
        if (choice->serviceRefID() != serviceID) continue;
        const auto& refs = choice->defaultsValues();
        for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
            // A reference "@city" becomes "city" and is looked up in values under that name.
            QString name = it.value();
            name.remove(QLatin1Char('@'));
            const auto found = values.constFind(name);
            if (found != values.cend()) item.setValue(it.key(), found.value());
        }
        // Later presets naming the same service are not tried.
        return true;
    }
    return false;
}

}  // namespace tavrel
