/*
 * Maps each list layout name to a function that builds the matching view for a layout element and
 * a parent, and gives the screen controllers their makers for the help and comment views. Nothing
 * is built here; the functions run when a screen needs a view.
 */
#include "ui/lists/ListRegistration.h"

#include "ui/lists/CommentView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/LetteredList.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/screens/LayoutManager.h"

namespace tavrel {

void registerListLayouts() {
    // Set before the first registration, so a repeated call returns without registering a name
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    LayoutManager::registerLayoutType(QStringLiteral("grouped_list_with_addCell"),
                                      [](XmlElement l, QWidget* p) -> TavrelBaseView* {
                                          return new GroupedListWithAddCellView(l, p);
                                      });
    LayoutManager::registerLayoutType(QStringLiteral("four_view_list_with_loadMore"),
                                      [](XmlElement l, QWidget* p) -> TavrelBaseView* {
                                          return new FourViewListWithLoadMore(l, p);
                                      });
    LayoutManager::registerLayoutType(QStringLiteral("two_view_list_with_loadMore"),
                                      [](XmlElement l, QWidget* p) -> TavrelBaseView* {
                                          return new TwoViewListWithLoadMore(l, p);
                                      });
    // The lambda gives the new HelpView its base type; makeCommentView is passed as it is.
    TavrelViewController::setHelpViewMaker([](QWidget* parent) -> TavrelHelpView* { return new HelpView(parent); });
    TavrelViewController::setCommentViewMaker(makeCommentView);
}

}  // namespace tavrel
