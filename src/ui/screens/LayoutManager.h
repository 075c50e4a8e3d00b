#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "core/Xml.h"

class QWidget;

namespace tavrel {

class TavrelBaseView;
class TavrelSecondaryView;

// Turns a screen's "viewLayout" element into its view, by the element's
// "type". The eight layout types of the skill screens:
//
//   "spaced_grid"                   SpacedGridView
//   "full_grid"                     FullGridView
//   "grouped_list_with_addCell"     GroupedListWithAddCellView
//   "four_view_list_with_loadMore"  FourViewListWithLoadMore
//   "two_view_list_with_loadMore"   TwoViewListWithLoadMore
//   "headerBody_singleItem"         HeaderBodyView
//   "headerBody_singleItemDetail"   HeaderBodyItemsView
//   "imageBody_singleItem"          ImageBodyView
//
// The grids are registered here; the list and pager views register their
// type with registerLayoutType() from their own component (call it once at
// start, before the first skill is opened; registerBuiltInLayouts() is the
// place that calls every component's registration). A type with no maker is
// refused: generateViewFromLayoutStructure() gives null and the error text
// "Unsupported layout type <type>", and the navigation controller shows the
// "Error" dialog instead of the screen.
//
// The settings view of a screen is a TavrelSettingView, unless a maker set
// with setSettingViewMaker() makes another.
class LayoutManager {
public:
    using ViewMaker = std::function<TavrelBaseView*(XmlElement layout, QWidget* parent)>;
    using SettingViewMaker = std::function<TavrelSecondaryView*(XmlElement settings, QWidget* parent)>;

    static const QStringList& layoutTypes();  // the eight names above
    static void registerLayoutType(const QString& type, ViewMaker maker);
    static bool isSupported(const QString& type);
    // Null with `error` set for a type no view serves.
    static TavrelBaseView* generateViewFromLayoutStructure(XmlElement layout, QWidget* parent, QString* error = nullptr);

    static void setSettingViewMaker(SettingViewMaker maker);
    static TavrelSecondaryView* generateViewFromSettingStructure(XmlElement settings, QWidget* parent);

    // Registers the views this component builds (the grids). Idempotent.
    static void registerBuiltInLayouts();
};

}  // namespace tavrel
