/*
 * Maps layout type names to functions that build the view, held in one table shared by the whole
 * process. The lookups first call registerBuiltInLayouts(), so the grids are available without any
 * setup, while other types must be registered before a layout asks for them. Settings views go
 * through a separate, single maker that has a default.
 */
#include "ui/screens/LayoutManager.h"

#include <QMap>

#include "core/Log.h"
#include "ui/screens/IconGridViews.h"
#include "ui/settings/TavrelSettingView.h"

namespace tavrel {

namespace {
// A static inside the function is built on first use, so registering works even while other static
// objects are still being initialized.
QMap<QString, LayoutManager::ViewMaker>& makers() {
    static QMap<QString, LayoutManager::ViewMaker> table;
    return table;
}
LayoutManager::SettingViewMaker& settingMaker() {
    static LayoutManager::SettingViewMaker maker;
    return maker;
}
}  // namespace

const QStringList& LayoutManager::layoutTypes() {
    static const QStringList types = {
        QStringLiteral("spaced_grid"),
        QStringLiteral("grouped_list_with_addCell"),
        QStringLiteral("four_view_list_with_loadMore"),
        QStringLiteral("two_view_list_with_loadMore"),
        QStringLiteral("headerBody_singleItem"),
        QStringLiteral("headerBody_singleItemDetail"),
        QStringLiteral("imageBody_singleItem"),
        QStringLiteral("full_grid"),
    };
    return types;
}

void LayoutManager::registerLayoutType(const QString& type, ViewMaker maker) { makers().insert(type, std::move(maker)); }

bool LayoutManager::isSupported(const QString& type) {
    registerBuiltInLayouts();
    return makers().contains(type);
}

TavrelBaseView* LayoutManager::generateViewFromLayoutStructure(XmlElement layout, QWidget* parent, QString* error) {
    registerBuiltInLayouts();
    const QString type = layout.attribute("type");
    auto it = makers().constFind(type);
    // An empty std::function under a known type is refused as well, since calling it would throw.
    if (it == makers().constEnd() || !*it) {
        const QString reason = QStringLiteral("Unsupported layout type %1").arg(type);
        log("LayoutManager", reason);
        if (error) *error = reason;
        return nullptr;
    }
    return (*it)(layout, parent);
}

void LayoutManager::setSettingViewMaker(SettingViewMaker maker) { settingMaker() = std::move(maker); }

TavrelSecondaryView* LayoutManager::generateViewFromSettingStructure(XmlElement settings, QWidget* parent) {
    if (settingMaker()) return settingMaker()(settings, parent);
    return new TavrelSettingView(settings, parent);
}

void LayoutManager::registerBuiltInLayouts() {
    static bool done = false;
    if (done) return;
    done = true;
    // A maker registered earlier for this type stays in place. Registering later also wins,
    // because insert() replaces the entry.
    if (!makers().contains(QStringLiteral("spaced_grid")))
        registerLayoutType(QStringLiteral("spaced_grid"),
                           [](XmlElement l, QWidget* p) -> TavrelBaseView* { return new SpacedGridView(l, p); });
    if (!makers().contains(QStringLiteral("full_grid")))
        registerLayoutType(QStringLiteral("full_grid"),
                           [](XmlElement l, QWidget* p) -> TavrelBaseView* { return new FullGridView(l, p); });
}

}  // namespace tavrel
