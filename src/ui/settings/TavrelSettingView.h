#pragma once
#include <QAction>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/records/SkillDefinitions.h"
#include "data/records/TavrelItem.h"
#include "ui/forms/FormField.h"
#include "ui/kit/ActionSheet.h"
#include "ui/kit/TableView.h"
#include "ui/screens/TavrelBaseView.h"
#include "ui/settings/ListeningHold.h"
#include "ui/settings/SettingsPresets.h"

namespace tavrel {

class TavrelSettingView;

// What a settings form asks of the screen that shows it.
class TavrelSettingsControllerDelegate {
public:
    virtual ~TavrelSettingsControllerDelegate() = default;
    virtual QList<DataSourceItemPtr> getDataSourceByID(const QString& dataSourceID) = 0;
    virtual void didSelectService(const QString& serviceID) = 0;
    virtual void didSelectDefaultOption() = 0;
    virtual void cancelSettings() = 0;
    virtual void saveNewItem(const TavrelItemPtr& item) = 0;
    virtual void saveUpdatedItem(const TavrelItemPtr& item, int index) = 0;
    virtual AttributePtr tavrelViewAttributeStructureForID(TavrelSettingView* view, const QString& attributeID) = 0;
};

// The sheet of a settings page's presets: one button per preset, then
// "Cancel".
class TavrelDefaultsActionSheet : public kit::ActionSheet {
    Q_OBJECT
public:
    TavrelDefaultsActionSheet(const SettingsPresets& presets, QWidget* parent = nullptr);
    const SettingsPresets& presets() const { return presets_; }

private:
    SettingsPresets presets_;
};

// The form in which one item's settings are edited: a grouped table of the
// page's sections, one form field per row. Values reach the item when a
// field loses focus (or "Done" makes it give focus up); "Done" saves the
// item as a new one or as an update, "Cancel" leaves it.
class TavrelSettingView : public QWidget,
                          public TavrelSecondaryView,
                          public FormFieldDelegate,
                          public kit::TableDataSource,
                          public kit::TableDelegate {
    Q_OBJECT
public:
    static constexpr int kFieldTag = 7937;
    // The phone's keyboard, in points: how much of a 480-point screen it covers.
    static constexpr int kKeyboardHeight = 216;

    // The "settingsView" element (null: a form without a page yet).
    explicit TavrelSettingView(XmlElement settings = XmlElement(), QWidget* parent = nullptr);
    ~TavrelSettingView() override;

    void buildViewWithXML(XmlElement settings);

    void setTavrelController(TavrelSettingsControllerDelegate* controller) { controller_ = controller; }
    TavrelSettingsControllerDelegate* tavrelController() const { return controller_; }
    // The item is copied.
    void setTavrelItem(const TavrelItemPtr& item);
    const TavrelItemPtr& tavrelItem() const { return item_; }
    void setTavrelItemIndex(int index) { itemIndex_ = index; }
    int tavrelItemIndex() const { return itemIndex_; }
    const SettingsSkeletonPtr& skeleton() const { return skeleton_; }
    const SettingsPresets& presets() const { return presets_; }
    FormFieldContainer& formFieldContainer() { return container_; }
    kit::TableView* table() const { return table_; }
    TavrelDefaultsActionSheet* actionSheet() const { return sheet_; }
    // The row of the field being edited (none before the first focus).
    std::optional<kit::IndexPath> selectedCellPath() const { return selectedCellPath_; }

    // Edits an existing item: "Done" saves it as an update.
    void setSelectedItem(const TavrelItemPtr& item, int index);
    // Starts a new item (the controller has set an empty one): the page's
    // presets first when it has any, else the form at once.
    void displayActionSheetFromView(QWidget* host);
    // Fills the new item from a service form's chosen result.
    void fillItemUsingServiceID(const QString& serviceID, const QMap<QString, QString>& values);
    // The sheet answered (also what a tap on one of its buttons does).
    void actionSheetWillDismissWithButtonIndex(int index);

    // How the next "Done" saves: YES as an update, NO as a new item. Shared
    // by every settings form, like the frame the form was last shown with.
    static bool isEditingMode();
    static QRect originalFrame();

    // Bar buttons and actions.
    QAction* doneButton() const { return done_; }
    QAction* cancelButton() const { return cancel_; }
    void saveUpdatedItem();
    void cancelSettings();
    // The edited item changed under the form.
    void didChangeItemAtIndex(int index);
    void layoutTavrelItems();

    // TavrelSecondaryView.
    QWidget* widget() override { return this; }
    void viewDidAppear() override;
    void viewWillDisappear() override;
    QAction* leftBarButton() override { return cancel_; }
    QAction* rightBarButton() override { return done_; }

    // FormFieldDelegate.
    std::optional<QList<DataSourceItemPtr>> getDataSourceByID(const QString& dataSourceID) override;
    bool fieldGotFoucssed(FormField* field) override;
    bool fieldOnReturn(FormField* field) override;
    bool fieldDataChanged(FormField* field) override;
    bool fieldLoseFocussed(FormField* field) override;

    // kit::TableDataSource and kit::TableDelegate.
    int numberOfSections(kit::TableView*) override;
    int numberOfRows(kit::TableView*, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    QWidget* viewForHeader(kit::TableView*, int section) override;
    // 44, or more when a long section title takes a second line.
    int heightForHeader(kit::TableView* table, int section) override;

    // The keyboard (a text control taking focus stands for it on a desktop).
    void keyboardDidShow(int keyboardHeight = kKeyboardHeight);
    void keyboardWillHide();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFormFieldContainer();
    std::optional<kit::IndexPath> generateIndexPathFromCurrentFocusedFormField() const;
    void setSelectedCellPath(std::optional<kit::IndexPath> path);
    void scrollToSelectedRow();
    void resignCurrentField();
    void storeValueOf(FormField* field);
    void restoreFrame();
    void observeKeyboard(bool on);
    void focusChanged(QWidget* old, QWidget* now);

    TavrelSettingsControllerDelegate* controller_ = nullptr;  // not owned
    TavrelItemPtr item_;
    SettingsSkeletonPtr skeleton_;
    SettingsPresets presets_;
    QPointer<TavrelDefaultsActionSheet> sheet_;
    ListeningHold sheetHold_{this};
    QAction* done_ = nullptr;
    QAction* cancel_ = nullptr;
    std::optional<kit::IndexPath> selectedCellPath_;
    int itemIndex_ = 0;
    FormFieldContainer container_;
    QList<QPointer<FormField>> fields_;  // owned, in row order
    kit::TableView* table_ = nullptr;
    QWidget* holder_ = nullptr;  // keeps the fields no cell shows
    QMetaObject::Connection focusConnection_;
    bool keyboardUp_ = false;
};

}  // namespace tavrel
