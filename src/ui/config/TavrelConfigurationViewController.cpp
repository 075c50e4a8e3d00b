/*
 * Shows the list of entries and one settings page side by side on a sliding strip, and changes the
 * bar's title and buttons with each move. A tap goes through selectRow() to the session, and an
 * entry with a page gets its current values and slides in. A save goes to the session and leaves
 * the page open until the model's change comes back as modelChanged(); a cancel closes it
 * directly. pageOpen_ holds from the start of the opening slide to the end of the closing one, and
 * pageClosing_ marks that closing slide.
 */
#include "ui/config/TavrelConfigurationViewController.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Log.h"
#include "core/Settings.h"
#include "data/net/NetHooks.h"
#include "data/session/TavrelSession.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
// One opener for the whole process, shared by all instances and empty until setUrlOpener() fills
// it.
TavrelConfigurationViewController::UrlOpener& urlOpener() {
    static TavrelConfigurationViewController::UrlOpener opener;
    return opener;
}
void openUrl(const QUrl& url) {
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}
const QString kTitle = QStringLiteral("Configurations");
constexpr int kSlideMs = 300;
}  // namespace

TavrelConfigurationViewController::TavrelConfigurationViewController(QWidget* parent)
    : QWidget(parent) {
    QString error;
    ConfigurationStructure structure = ConfigurationStructure::loadResource(&error);
    // A failed load still gives a structure, only an empty one, so the screen is built without
    // rows and the reason goes to the log.
    if (!error.isEmpty()) logWarning("TavrelConfigurationViewController", QStringLiteral("no configuration: %1").arg(error));
    session_ = std::make_unique<ConfigurationSession>(std::move(structure));
    build();
}

TavrelConfigurationViewController::TavrelConfigurationViewController(ConfigurationStructure structure, QWidget* parent,
                                                                     HttpClient* client)
    : QWidget(parent), session_(std::make_unique<ConfigurationSession>(std::move(structure), client)) {
    build();
}

// Stops following the model before the members are torn down, so that no announcement arrives
// halfway through.
TavrelConfigurationViewController::~TavrelConfigurationViewController() { session_->setObserving(false); }

// Needs session_ to be in place, which is why both constructors create it first. Each page is made
// here once, hidden, and reused every time its entry is opened.
void TavrelConfigurationViewController::build() {
    setObjectName(QStringLiteral("configuration"));
    // The strip holds the table in its left half and the pages in its right half; moving the strip
    // is what slides between them.
    strip_ = new QWidget(this);
    table_ = new kit::TableView(kit::TableView::Grouped, strip_);
    table_->setObjectName(QStringLiteral("configurationList"));
    table_->setDataSource(this);
    table_->setDelegate(this);
    for (const ConfigurationGroup& group : session_->structure().groups()) {
        for (const ConfigurationEntry& entry : group.entries) {
            if (!entry.hasPage()) continue;
            auto* page = new TavrelSettingView(entry.settingsView.element(), strip_);
            page->setTavrelController(this);
            page->hide();
            // The key is the entry's address in the session's structure. selectedEntry() returns
            // the same address, so a page is found without comparing names, and the structure must
            // not be replaced while the pages exist.
            pages_.insert(&entry, page);
        }
    }
    done_ = new QAction(QStringLiteral("Done"), this);
    connect(done_, &QAction::triggered, this, [this] { cancelConfiguration(); });
    // With no page open, as after an action that runs at once, openPage() is null and the
    // announcement has no effect here. The index passed on is the same -1 that selectRow() gives
    // to setSelectedItem().
    connect(session_.get(), &ConfigurationSession::modelChanged, this, [this] {
        // The model took the save: the page closes.
        if (TavrelSettingView* page = openPage()) page->didChangeItemAtIndex(-1);
    });
    table_->reloadData();
}

void TavrelConfigurationViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStrip();
}

// Lays everything out for the current size. At a width of 360 the strip is 720 wide, with the
// table at 0 and the pages at 360 inside it; the strip rests at 0 to show the list and at -360 to
// show a page.
void TavrelConfigurationViewController::placeStrip() {
    const int w = width(), h = height();
    kit::stopAnimation(strip_, "pos");
    strip_->setGeometry(pageOpen_ ? -w : 0, 0, 2 * w, h);
    table_->setGeometry(0, 0, w, h);
    for (TavrelSettingView* page : pages_) page->setGeometry(w, 0, w, h);
}

// Null while the list is showing. During the closing slide it still returns the page, because
// pageOpen_ falls only at the end of that slide.
TavrelSettingView* TavrelConfigurationViewController::openPage() const {
    return pageOpen_ ? pages_.value(session_->selectedEntry()) : nullptr;
}

// ---------------------------------------------------------------- showing

void TavrelConfigurationViewController::viewDidAppear() {
    placeStrip();
    if (controller_) {
        controller_->setTitleBarItem(kTitle);
        controller_->setRightBarButtonItem(done_);
        controller_->setLeftBarButtonItem(nullptr);
    }
    // The session ignores a second call in a row, so appearing twice does not register two
    // observers.
    session_->setObserving(true);
    table_->reloadData();
}

void TavrelConfigurationViewController::viewWillDisappear() {
    // Closes the page at once. hideSettings() updates the page and the bar and starts the slide,
    // which is then cut short and its last step run by hand. If the page was already closing,
    // hideSettings() returns early and only the last step remains.
    if (pageOpen_) {
        hideSettings(session_->selectedEntry());
        // Leaving does not wait for the slide.
        kit::stopAnimation(strip_, "pos");
        finishHideSettingsAnimation();
    }
    strip_->move(0, 0);
    session_->setObserving(false);
}

void TavrelConfigurationViewController::cancelConfiguration() {
    if (controller_) controller_->hideConfiguration(true);
}

// ---------------------------------------------------------------- entries

void TavrelConfigurationViewController::selectRow(int group, int row) {
    // Taps are refused until the closing slide has ended. Otherwise the session would select
    // another entry while a page is open, and openPage() would return the wrong page.
    if (pageOpen_) return;
    const ConfigurationSession::Selection s = session_->select(group, row);
    if (s == ConfigurationSession::Selection::OpenPage) {
        const ConfigurationEntry* entry = session_->selectedEntry();
        if (TavrelSettingView* page = pages_.value(entry)) {
            // The values go in before the page is shown, so it has them by the time its
            // viewDidAppear() runs. pageItem() makes a new item each time, so edits left over from
            // an earlier visit do not return.
            page->setSelectedItem(session_->pageItem(), -1);
            showSettings(entry);
        }
    }
    // Reached for actions and for positions outside the groups as well, so no row stays
    // highlighted.
    table_->deselectRow({group, row});
}

void TavrelConfigurationViewController::showSettings(const ConfigurationEntry* entry) {
    TavrelSettingView* page = pages_.value(entry);
    if (!page) return;
    const int w = width();
    // Placed just right of the visible area, ready for the strip to move left by one width.
    page->setGeometry(w, 0, w, height());
    page->show();
    // Set before the slide starts, so that a further tap is refused and a resize places the strip
    // at the page.
    pageOpen_ = true;
    // The bar has no buttons during the slide; finishShowSettingsAnimation() puts in the page's
    // own. The toolbar stays disabled until hideSettings() enables it again.
    if (controller_) {
        controller_->setLeftBarButtonItem(nullptr);
        controller_->setRightBarButtonItem(nullptr);
        controller_->setTitleBarItem(entry->getItemName());
        controller_->setToolbarEnabled(false);
    }
    page->viewDidAppear();
    kit::animate(strip_, "pos", QPoint(-w, 0), kSlideMs, [this] { finishShowSettingsAnimation(); });
}

// Can run after the page has begun to close, or has closed already. The tests then keep the page's
// buttons from coming back to the bar.
void TavrelConfigurationViewController::finishShowSettingsAnimation() {
    TavrelSettingView* page = openPage();
    if (!page || !controller_ || pageClosing_) return;
    controller_->setRightBarButtonItem(page->doneButton());
    controller_->setLeftBarButtonItem(page->cancelButton());
}

// Starts the closing slide, once for each opening: a second call during the slide returns at the
// first test. An entry without a page, or a null one, finds nothing in pages_ and is ignored as
// well.
void TavrelConfigurationViewController::hideSettings(const ConfigurationEntry* entry) {
    TavrelSettingView* page = pages_.value(entry);
    if (!page || !pageOpen_ || pageClosing_) return;
    // pageOpen_ stays true beside it, since the page remains visible until the slide ends. Saves
    // are refused from here on.
    pageClosing_ = true;
    page->viewWillDisappear();
    if (controller_) {
        controller_->setLeftBarButtonItem(nullptr);
        // The page's "Done" goes with it: a second tap during the slide
        // would save the page again.
        controller_->setRightBarButtonItem(nullptr);
        controller_->setToolbarEnabled(true);
        controller_->setTitleBarItem(kTitle);
    }
    kit::animate(strip_, "pos", QPoint(0, 0), kSlideMs, [this] { finishHideSettingsAnimation(); });
}

// The last step of closing, called by the slide or directly by viewWillDisappear(). The first call
// clears pageOpen_, so a later one does nothing.
void TavrelConfigurationViewController::finishHideSettingsAnimation() {
    if (!pageOpen_) return;
    // Has to come before pageOpen_ is cleared, as openPage() returns null after that and the page
    // would never be hidden.
    if (TavrelSettingView* page = openPage()) page->hide();
    pageOpen_ = false;
    pageClosing_ = false;
    if (controller_) {
        // The screen's own "Done" returns only now, so the whole screen cannot be dismissed from
        // the bar in the middle of the slide.
        controller_->setLeftBarButtonItem(nullptr);
        controller_->setRightBarButtonItem(done_);
    }
}

// ---------------------------------------------------------------- the pages' controller

QList<DataSourceItemPtr> TavrelConfigurationViewController::getDataSourceByID(const QString& dataSourceID) {
    return session_->dataSource(dataSourceID);
}

AttributePtr TavrelConfigurationViewController::tavrelViewAttributeStructureForID(TavrelSettingView*, const QString& attributeID) {
    return session_->attribute(attributeID);
}

// Closes without handing anything to the session, so the model keeps its values.
void TavrelConfigurationViewController::cancelSettings() { hideSettings(session_->selectedEntry()); }

void TavrelConfigurationViewController::saveUpdatedItem(const TavrelItemPtr& item, int) {
    // The page stays until the model announces the change; a closing page
    // has been saved (or cancelled) already.
    if (item && pageOpen_ && !pageClosing_) session_->save(*item);
}

// ---------------------------------------------------------------- table

int TavrelConfigurationViewController::numberOfSections(kit::TableView*) {
    return int(session_->structure().groups().size());
}

int TavrelConfigurationViewController::numberOfRows(kit::TableView*, int section) {
    // value() gives an empty group for a section out of range, which makes zero rows instead of an
    // invalid access.
    return int(session_->structure().groups().value(section).entries.size());
}

QString TavrelConfigurationViewController::titleForHeader(kit::TableView*, int section) {
    return session_->structure().groups().value(section).title;
}

kit::TableViewCell* TavrelConfigurationViewController::cellForRow(kit::TableView* table, kit::IndexPath path) {
    // A reused cell still carries the row it showed before, so the text, name, image and accessory
    // are all set anew below.
    kit::TableViewCell* cell = table->dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell) cell = new kit::TableViewCell(kit::TableViewCell::Default, QStringLiteral("Cell"));
    const ConfigurationEntry* entry = session_->structure().entry(path.section, path.row);
    if (!entry) return cell;
    cell->textLabel()->setText(entry->getItemName());
    cell->setAccessibleName(entry->getItemName());
    cell->imageView()->setImageName(entry->iconName);
    // The plain case is set explicitly too, or a reused cell could keep the arrow of an entry that
    // has a page.
    cell->setAccessoryType(entry->hasPage() ? kit::TableViewCell::DisclosureIndicator : kit::TableViewCell::NoAccessory);
    return cell;
}

void TavrelConfigurationViewController::didSelectRow(kit::TableView*, kit::IndexPath path) {
    selectRow(path.section, path.row);
}

// Only the last section has the footer: with three groups, section 2 gets kFooterHeight and
// sections 0 and 1 get -1. viewForFooter() must use the same test, or the height and the view
// would disagree.
int TavrelConfigurationViewController::heightForFooter(kit::TableView*, int section) {
    return section == numberOfSections(nullptr) - 1 ? kFooterHeight : -1;
}

QWidget* TavrelConfigurationViewController::viewForFooter(kit::TableView*, int section) {
    if (section != numberOfSections(nullptr) - 1) return nullptr;
    return makeFooter();
}

// Returns a new widget without a parent, so the caller has to take it over. Each call points
// clientVer_ and patch_ at the labels of the newest footer.
QWidget* TavrelConfigurationViewController::makeFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("followUsTableFooter"));
    footer->setFixedHeight(kFooterHeight);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 10, 20, 6);
    column->setSpacing(4);
    auto* follow = new QLabel(QStringLiteral("Follow Tavrel"), footer);
    follow->setAlignment(Qt::AlignCenter);
    follow->setFont(kit::font(15, true));
    follow->setStyleSheet(QStringLiteral("color: #4c566c; background: transparent;"));
    column->addWidget(follow);
    auto* links = new QHBoxLayout;
    links->setSpacing(10);
    // The footer is captured as the parent of each button, so the buttons are deleted along with
    // it.
    auto makeLink = [footer](const QString& text, const QString& icon, const QString& color) {
        auto* b = new QPushButton(text, footer);
        b->setIcon(kit::Artwork::icon(icon));
        b->setIconSize(QSize(20, 20));
        b->setAccessibleName(text);
        b->setFixedHeight(34);
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 6px; "
                                        "font-weight: bold; padding: 0 8px; }")
                             .arg(color));
        return b;
    };
    QPushButton* tw = makeLink(QStringLiteral("Twitter"), QStringLiteral("conf_twitter"), QStringLiteral("#1d9bf0"));
    QPushButton* fb = makeLink(QStringLiteral("Facebook"), QStringLiteral("conf_facebook"), QStringLiteral("#3b5998"));
    connect(tw, &QPushButton::clicked, this, [this] { openTwPage(); });
    connect(fb, &QPushButton::clicked, this, [this] { openFBPage(); });
    links->addWidget(tw);
    links->addWidget(fb);
    column->addLayout(links);
    clientVer_ = new QLabel(ConfigurationStructure::clientVersionLine(NetHooks::deviceInfo().clientVersion()), footer);
    // The server names a patch only when it announces one; otherwise the one
    // installed here ("patch.ver") is the patch this client runs.
    QString patch = TavrelSession::getPatchVersion();
    if (patch.isEmpty()) patch = TavrelSession::getClientPatchVersion();
    patch_ = new QLabel(ConfigurationStructure::patchVersionLine(patch), footer);
    clientVer_->setObjectName(QStringLiteral("clientVerLabel"));
    patch_->setObjectName(QStringLiteral("patchLabel"));
    for (QLabel* l : {clientVer_.data(), patch_.data()}) {
        // A label would otherwise guess the format from its text. This way a version such as
        // "<b>2</b>" appears exactly as written.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(kit::font(13));
        l->setStyleSheet(QStringLiteral("color: #4c566c; background: transparent;"));
        column->addWidget(l);
    }
    column->addStretch(1);
    return footer;
}

// Replaces the opener for every instance; an empty function brings back QDesktopServices.
void TavrelConfigurationViewController::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void TavrelConfigurationViewController::openTwPage() {
    // The address is read from the settings at each click, not stored when the footer is made.
    openUrl(QUrl(DeploymentSettings::instance().string(QStringLiteral("social/twitterPage"))));
}

void TavrelConfigurationViewController::openFBPage() {
    openUrl(QUrl(DeploymentSettings::instance().string(QStringLiteral("social/facebookPage"))));
}

}  // namespace tavrel
