#pragma once
#include <QObject>
#include <memory>

#include "data/models/ConfigurationModel.h"
#include "data/records/TavrelItem.h"
#include "ui/config/ConfigurationStructure.h"

namespace tavrel {

class HttpClient;

// The configuration screen's dealings with its model, apart from widgets:
// which entry is selected, the values a page opens with, saving a page, and
// the model's change announcement that closes the open page (a save the
// model refuses announces nothing, so the page stays with its values).
class ConfigurationSession : public QObject {
    Q_OBJECT
public:
    enum class Selection { Nothing, OpenPage, ActedAtOnce };

    explicit ConfigurationSession(ConfigurationStructure structure, HttpClient* client = nullptr);
    ~ConfigurationSession() override;

    const ConfigurationStructure& structure() const { return structure_; }
    // Null when the structure has no "settingsModel".
    ConfigurationModel* model() const { return model_.get(); }

    // A row was tapped: an entry with a page becomes the selected one (the
    // page is to open with pageItem()); one without acts at once.
    Selection select(int group, int row);
    const ConfigurationEntry* selectedEntry() const { return selected_; }
    // A new item holding the model's current values of the selected page.
    TavrelItemPtr pageItem() const;
    // Hands the page's values to the model; the page stays open until the
    // model announces the change.
    void save(const TavrelItem& item);
    bool isSaving() const { return saving_; }

    // The model's change announcements are followed only while the screen
    // is shown.
    void setObserving(bool on);
    bool isObserving() const { return observing_; }

    AttributePtr attribute(const QString& attributeID) const;
    QList<DataSourceItemPtr> dataSource(const QString& dataSourceID) const;

signals:
    // The model announced a change: the open page is to close.
    void modelChanged();

private:
    ConfigurationStructure structure_;
    std::unique_ptr<ConfigurationModel> model_;
    const ConfigurationEntry* selected_ = nullptr;
    bool saving_ = false;
    bool observing_ = false;
};

}  // namespace tavrel
