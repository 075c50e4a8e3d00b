#pragma once
#include <QList>
#include <QMap>
#include <QString>

#include "core/Xml.h"
#include "data/records/SkillDefinitions.h"
#include "data/records/TavrelItem.h"

namespace tavrel {

// The presets of a settings page ("options"), apart from the sheet that
// offers them: what a chosen preset does to the new item, and how a service
// result fills it through the preset's "@" references.
class SettingsPresets {
public:
    // What the page's controller is to do after a choice.
    struct Outcome {
        enum Kind { Nothing, OpenService, ShowForm };
        Kind kind = Nothing;
        QString serviceID;
    };

    SettingsPresets() = default;
    // The "options" element: its "title", one preset per "option" child.
    explicit SettingsPresets(XmlElement options);

    const QString& title() const { return title_; }
    const QList<OptionDefaultPtr>& choices() const { return choices_; }
    // The sheet's buttons: every preset's label, then "Cancel".
    QStringList buttonTitles() const;
    int cancelButtonIndex() const { return int(choices_.size()); }

    // The sheet answered with a button. A preset that names a service fills
    // nothing itself (its values are references into the service's result);
    // any other copies its values into the item, which becomes a new one.
    Outcome choose(int buttonIndex, TavrelItem& item) const;

    // Fills the new item from a service's chosen result: each value of the
    // first preset naming that service, without its "@", names the result's
    // field to copy. A field the result lacks gives the key no value.
    // The item becomes a new one (no id). Answers whether a preset named
    // the service.
    bool fillItemUsingServiceID(const QString& serviceID, const QMap<QString, QString>& values,
                                TavrelItem& item) const;

private:
    QString title_;
    QList<OptionDefaultPtr> choices_;
};

}  // namespace tavrel
