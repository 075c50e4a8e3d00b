#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Xml.h"
#include "data/util/XmlElementCopy.h"

namespace tavrel {

// A screen of a skill, from a "controller" element. The layout, settings and
// toolbar elements are kept as copies for the views that interpret them.
class ControllerSkeleton {
public:
    static std::shared_ptr<ControllerSkeleton> initWithXMLElement(XmlElement element);

    const QString& modelID() const { return modelID_; }
    const QString& title() const { return title_; }
    const QString& contentDescription() const { return contentDescription_; }
    bool refreshDisabled() const { return refreshDisabled_; }
    const XmlElementCopy& layoutViewStructure() const { return layoutViewStructure_; }
    const XmlElementCopy& settingViewStructure() const { return settingViewStructure_; }
    const XmlElementCopy& toolbarStructure() const { return toolbarStructure_; }
    const QString& helpPath() const { return helpPath_; }
    const QString& helpTitle() const { return helpTitle_; }

private:
    QString modelID_;
    QString title_;
    QString contentDescription_;
    bool refreshDisabled_ = false;
    XmlElementCopy layoutViewStructure_;
    XmlElementCopy settingViewStructure_;
    XmlElementCopy toolbarStructure_;
    QString helpPath_;
    QString helpTitle_;
};

// A settings page, from a "settingsView" element: titled sections listing
// attribute ids, and optional presets ("options").
class SettingsSkeleton {
public:
    static std::shared_ptr<SettingsSkeleton> initWithXMLElement(XmlElement element);

    int getNumberOfSections() const { return int(sections_.size()); }
    // Empty when the position is not below the number of sections.
    QString getTitleOfSection(int section) const { return sections_.value(section); }
    int getNumberOfRowsInSection(int section) const { return int(sectionAttributeMapping_.value(section).size()); }
    // Null when the section has no list or the row is not below its length.
    QString getAttributeIDOfSection(int section, int row) const;
    bool hasDefaultOptions() const { return !optionsStructure_.isNull(); }

    const QString& headerTitle() const { return headerTitle_; }
    const QStringList& sections() const { return sections_; }
    const QMap<int, QStringList>& sectionAttributeMapping() const { return sectionAttributeMapping_; }
    const XmlElementCopy& optionsStructure() const { return optionsStructure_; }

private:
    QString headerTitle_;
    QStringList sections_;
    QMap<int, QStringList> sectionAttributeMapping_;
    XmlElementCopy optionsStructure_;
};

// A preset of field values, from an "option" element.
class OptionDefault {
public:
    static std::shared_ptr<OptionDefault> initWithXMLElement(XmlElement element);
    static std::shared_ptr<OptionDefault> optionWithXMLElement(XmlElement element) { return initWithXMLElement(element); }

    const QString& label() const { return label_; }
    const QString& serviceRefID() const { return serviceRefID_; }
    const QMap<QString, QString>& defaultsValues() const { return defaultsValues_; }

private:
    QString label_;
    QString serviceRefID_;
    QMap<QString, QString> defaultsValues_;
};

// One choice of a picker, from a "dataItem" element; nothing without an id.
class DataSourceItem {
public:
    DataSourceItem() = default;
    DataSourceItem(const QString& id, const QString& label) : itemID_(id), label_(label) {}
    static std::shared_ptr<DataSourceItem> initWithXMLElement(XmlElement element);

    const QString& itemID() const { return itemID_; }
    const QString& label() const { return label_; }

private:
    QString itemID_;
    QString label_;
};

using ControllerSkeletonPtr = std::shared_ptr<ControllerSkeleton>;
using SettingsSkeletonPtr = std::shared_ptr<SettingsSkeleton>;
using OptionDefaultPtr = std::shared_ptr<OptionDefault>;
using DataSourceItemPtr = std::shared_ptr<DataSourceItem>;

}  // namespace tavrel
