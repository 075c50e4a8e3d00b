#pragma once
#include <QString>
#include <memory>

#include "brain/core/BrainViewProtocol.h"
#include "data/records/Attribute.h"
#include "data/records/TavrelIndexedDictionary.h"
#include "data/records/TavrelItem.h"

class QAction;
class QWidget;

namespace tavrel {

class TavrelBaseView;

// What a layout view asks of its screen controller. The screen controller
// answers from its model; a controller without a model answers 0 and nothing.
class TavrelViewControllerDelegate {
public:
    virtual ~TavrelViewControllerDelegate() = default;

    virtual TavrelItemPtr tavrelItemForIndex(int index) = 0;
    virtual void fetchFullTavrelItemForIndex(int index) = 0;
    virtual AttributePtr attributeStructureForID(const QString& attributeID) = 0;
    virtual int numberOfItemsToShow() = 0;
    virtual int numberOfEnabledItemsToShow() = 0;
    virtual std::shared_ptr<TavrelIndexedDictionary> itemsToShowIndexedBy(const QString& attributeID,
                                                                          const QString& value) = 0;
    virtual int totalTavrelItems() = 0;
    virtual TavrelItemPtr parentItem() = 0;

    virtual void loadData() = 0;
    virtual void loadMore() = 0;
    virtual void refresh() = 0;
    virtual void resetModel() = 0;
    virtual bool isModelHasBeenReset() = 0;
    virtual QString getSearchQuery() = 0;
    virtual void setSearchQuery(const QString& query) = 0;
    virtual void didSearch(const QString& query) = 0;

    virtual void selectItem(const TavrelItemPtr& item) = 0;
    virtual void selectItemAtIndex(int index) = 0;
    virtual void addItemAtLastIndex() = 0;
    virtual void shareItemAtIndex(int index) = 0;
    virtual void deleteItemAtIndex(int index) = 0;
    // `data` null: the action carries nothing.
    virtual void executeCustomAction(const QString& action, int index, const QString& data) = 0;
    virtual bool isDeleteEnabled() = 0;
    virtual bool isHelpEnabled() = 0;
    virtual QString getContentDescription() = 0;
    virtual void updateTitle() = 0;
    virtual void showHelp() = 0;
    virtual void showCommentViewOnItemAtIndex(int index) = 0;
};

// Views other than the main one that a screen switches to (help, settings,
// service and comment views): the appearance callbacks and the navigation
// bar buttons they want while they are up. Everything is optional.
class TavrelSecondaryView {
public:
    virtual ~TavrelSecondaryView() = default;
    virtual QWidget* widget() = 0;
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual QAction* leftBarButton() { return nullptr; }
    virtual QAction* rightBarButton() { return nullptr; }
};

// Every layout view: the paged views (TavrelView) and the lists. The screen
// controller drives it through this; optional operations have bodies that
// do nothing and say so where the controller must know.
class TavrelBaseView : public BrainViewProtocol, public TavrelSecondaryView {
public:
    virtual TavrelViewControllerDelegate* tavrelController() const = 0;
    virtual void setTavrelController(TavrelViewControllerDelegate* controller) = 0;
    virtual void finalizeInit() = 0;
    virtual void layoutTavrelItems() = 0;
    virtual void refresh() = 0;
    virtual void cleanUp() = 0;

    // Model events.
    virtual void didChangeItemAtIndex(int index) = 0;
    virtual void didDeleteItemAtIndex(int index) = 0;
    virtual void didErrorItemAtIndex(int index, const QString& message) = 0;
    virtual void didCancelItemRequestAtIndex(int index) = 0;
    virtual void totalItemsChangedTo(int total) = 0;
    // False when the view does not follow the selection.
    virtual bool selectedItemIndexChangedTo(int /*index*/) { return false; }

    // Queries.
    virtual int getCurrentShowingItemIndex() = 0;
    virtual QString getItemNameAtIndex(int index) = 0;
    // The selection path of the item on screen (null in views without one).
    virtual QString getSelectionPathForCurrentItem() { return {}; }
    virtual QString getValueForComponentID(const QString& componentID, const TavrelItem* item) = 0;
    virtual QString getLabelValueForComponentID(const QString& componentID, const TavrelItem* item) = 0;
    virtual void selectItemByIndex(int index) = 0;

    // Toolbar.
    virtual void performToolBarShare() = 0;
    virtual void performToolBarDelete() = 0;
    virtual void performToolBarCustomAction(const QString& actionKey) = 0;

    // Speaking.
    virtual void setAllowedToSpeak(bool allowed) = 0;
    virtual bool getAllowedToSpeak() const = 0;
    virtual void speakContent() = 0;

    // Editing (views that can edit answer true from supportsEditing).
    virtual bool supportsEditing() const { return false; }
    virtual bool isEditing() const { return false; }
    virtual void setEditing(bool /*editing*/, bool /*animated*/) {}
    // The search bar: emptied and put away when the screen goes.
    virtual void clearSearch() {}
    // The menu button for the toolbar and the built-in views button for the
    // navigation bar (null when the layout has none).
    virtual QAction* barItem() { return nullptr; }
    virtual QAction* buildInViewsBarItem() { return nullptr; }
};

}  // namespace tavrel
