#pragma once
#include <QAction>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/config/ConfigurationSession.h"
#include "ui/kit/TableView.h"
#include "ui/settings/TavrelSettingView.h"

class QPushButton;
class QUrl;

namespace tavrel {

// What the configuration screen asks of the dashboard that shows it.
class TavrelConfigurationControllerDelegate {
public:
    virtual ~TavrelConfigurationControllerDelegate() = default;
    virtual void setTitleBarItem(const QString& title) = 0;
    virtual void setLeftBarButtonItem(QAction* item) = 0;
    virtual void setRightBarButtonItem(QAction* item) = 0;
    virtual void hideConfiguration(bool animated) = 0;
    // The toolbar is dimmed and takes no touches while a page is open.
    virtual void setToolbarEnabled(bool enabled) = 0;
};

// The assistant's own settings: a grouped list of entries from the resource
// "tavrel_conf_struct", each opening a settings page that slides in from the
// right or acting at once, and a footer with the versions and two links.
class TavrelConfigurationViewController : public QWidget,
                                          public TavrelSettingsControllerDelegate,
                                          public kit::TableDataSource,
                                          public kit::TableDelegate {
    Q_OBJECT
public:
    static constexpr int kFooterHeight = 142;

    // The application's structure resource, or the given one.
    explicit TavrelConfigurationViewController(QWidget* parent = nullptr);
    TavrelConfigurationViewController(ConfigurationStructure structure, QWidget* parent, HttpClient* client = nullptr);
    ~TavrelConfigurationViewController() override;

    void setTavrelController(TavrelConfigurationControllerDelegate* controller) { controller_ = controller; }
    void setControllerTitle(const QString& title) { controllerTitle_ = title; }
    const QString& controllerTitle() const { return controllerTitle_; }

    ConfigurationSession& session() { return *session_; }
    ConfigurationModel* model() const { return session_->model(); }
    kit::TableView* table() const { return table_; }
    QAction* doneBarButton() const { return done_; }
    // The page of an entry (null for an entry without one).
    TavrelSettingView* pageOf(const ConfigurationEntry* entry) const { return pages_.value(entry); }
    const ConfigurationEntry* selectedConfigurationItem() const { return session_->selectedEntry(); }
    bool isPageOpen() const { return pageOpen_; }
    TavrelSettingView* openPage() const;
    QLabel* clientVerLabel() const { return clientVer_; }
    QLabel* patchLabel() const { return patch_; }

    void viewDidAppear();
    void viewWillDisappear();
    void cancelConfiguration();
    // A row tapped.
    void selectRow(int group, int row);
    void showSettings(const ConfigurationEntry* entry);
    void hideSettings(const ConfigurationEntry* entry);
    void openTwPage();
    void openFBPage();
    // How a link is opened (the desktop's browser unless replaced; tests
    // record instead).
    using UrlOpener = std::function<void(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    // TavrelSettingsControllerDelegate.
    QList<DataSourceItemPtr> getDataSourceByID(const QString& dataSourceID) override;
    void didSelectService(const QString&) override {}
    void didSelectDefaultOption() override {}
    void cancelSettings() override;
    void saveNewItem(const TavrelItemPtr&) override {}
    void saveUpdatedItem(const TavrelItemPtr& item, int index) override;
    AttributePtr tavrelViewAttributeStructureForID(TavrelSettingView* view, const QString& attributeID) override;

    // kit::TableDataSource and kit::TableDelegate.
    int numberOfSections(kit::TableView*) override;
    int numberOfRows(kit::TableView*, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    QString titleForHeader(kit::TableView*, int section) override;
    QWidget* viewForFooter(kit::TableView*, int section) override;
    int heightForFooter(kit::TableView*, int section) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* makeFooter();
    void placeStrip();
    void finishShowSettingsAnimation();
    void finishHideSettingsAnimation();

    TavrelConfigurationControllerDelegate* controller_ = nullptr;  // not owned
    QString controllerTitle_;
    std::unique_ptr<ConfigurationSession> session_;
    QHash<const ConfigurationEntry*, TavrelSettingView*> pages_;
    QWidget* strip_ = nullptr;  // the list and, right of it, the open page
    kit::TableView* table_ = nullptr;
    QAction* done_ = nullptr;
    QPointer<QLabel> clientVer_;
    QPointer<QLabel> patch_;
    bool pageOpen_ = false;
    bool pageClosing_ = false;  // the closing slide is under way
};

}  // namespace tavrel
