/*
 * Shows help pages as an accordion with at most one page open. Pages enter through setHelpEntities
 * or addHelpEntity, which watch an entity, store it and request its text when it has none; the
 * arriving text goes to the entity, whose observer makes the view rebuild its rows. Row and page
 * numbers differ by pageOffset(), as two extra rows may stand in front, and selected_ holds a row
 * number. reloadData builds the widgets, fillSection sets their content and height, and
 * selectSection moves the open row without a rebuild. viewDidAppear picks the starting row from
 * the pages set by then.
 */
#include "ui/screens/HelpView.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "data/net/ResourceHandler.h"

namespace tavrel {

namespace {

// The product's web site, the link row of the dashboard's help.
const QString kHomePageTitle = QStringLiteral("Tavrel on the web");
const QString kHomePageAddress = QStringLiteral("https://www.tavrel.example/");

constexpr int kStandardRowHeight = 44;
constexpr int kTitleTop = 5;
constexpr int kTextTop = 45;

// Hands out a reference to one function-local static, so a replacement made through setLinkOpener
// applies to all help views in the process. It is built on first use and therefore does not depend
// on static initialisation order.
std::function<bool(const QString&)>& linkOpener() {
    static std::function<bool(const QString&)> opener = [](const QString& url) {
        return QDesktopServices::openUrl(QUrl(url));
    };
    return opener;
}

}  // namespace

void HelpView::setLinkOpener(std::function<bool(const QString&)> opener) {
    // An empty function puts the browser opener back; stored as it is, it would throw
    // std::bad_function_call at the next tap on the link row.
    linkOpener() = opener ? std::move(opener) : [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
}

HelpView::HelpView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("helpView"));
    resize(320, 450);
    feedback_ = HelpEntity::initWithPath(QString(), QStringLiteral("Send Feedback"));
    feedback_->setHelpID(kFeedbackHelpID);
    link_ = LinkHelpEntity::initWithPath(kHomePageAddress, kHomePageTitle);
    link_->setHelpID(kLinkHelpID);
    done_ = new QAction(QStringLiteral("Done"), this);
    connect(done_, &QAction::triggered, this, [this] { closeHelp(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    table_ = new QScrollArea(this);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWidgetResizable(true);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("helpRows"));
    // The grouped table's pin-striped ground.
    rows_->setStyleSheet(QStringLiteral(
        "#helpRows { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(197, 204, 212),"
        " stop:0.5 rgb(203, 210, 218), stop:1 rgb(197, 204, 212)); }"
        "QWidget#helpSection { background: white; border: 1px solid rgb(171, 171, 171); border-radius: 9px; }"
        "QLabel { background: transparent; border: none; }"
        "QTextEdit { background: transparent; border: none; color: rgb(40, 40, 40); font-size: 14px; }"));
    // The layout has to be on rows_ before setWidget() hands it to the scroll area, which then
    // owns rows_; that is why rows_ is created without a parent.
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(10, 10, 10, 10);
    rowsLayout_->setSpacing(10);
    table_->setWidget(rows_);
    column->addWidget(table_);
    selected_ = 0;
    reloadData();
}

// Entities are shared and can outlive the view, for instance in a pending fetch, so their
// observers are taken off here.
HelpView::~HelpView() { stopObserving(); }

int HelpView::numberOfSections() const { return int(entities_.size()) + pageOffset(); }

// Turns a row number into its entity. With the home link shown, rows 0 and 1 are the link and
// feedback entities and row 3 is entities_[1]; without it, row and page numbers are equal. Out of
// range gives null.
HelpEntityPtr HelpView::entityAt(int section) const {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    if (showHomeLink_) {
        if (section == 0) return link_;
        if (section == 1) return feedback_;
    }
    return entities_.value(section - pageOffset());
}

// A lone page gets the taller text. Exactly one section means one page without the link rows,
// since those alone already make two.
int HelpView::textHeight() const { return numberOfSections() == 1 ? 300 : 180; }

int HelpView::rowHeight(int section) const {
    // An open row is the text plus 45 above and 5 below: 350 for a lone page, 230 among several.
    // Closed rows, and the link and feedback rows, stay at 44.
    return section == selected_ && section >= pageOffset() ? textHeight() + kTextTop + 5 : kStandardRowHeight;
}

// Registers at most one observer per entity, keyed by its address; the stored token is needed to
// remove it later. A null entity is ignored.
void HelpView::observe(const HelpEntityPtr& entity) {
    if (!entity || observed_.count(entity.get())) return;
    // Each page is watched until its first text arrives.
    HelpEntity* raw = entity.get();
    // The entity may deliver its text after this view is gone; the QPointer is null by then and
    // the callback returns.
    QPointer<HelpView> self(this);
    observed_[raw] = entity->addHelpTextObserver([self, raw](const QString&) {
        if (!self) return;
        auto it = self->observed_.find(raw);
        if (it != self->observed_.end()) {
            raw->removeHelpTextObserver(it->second);
            self->observed_.erase(it);
        }
        self->reloadData();
    });
}

// The map holds bare pointers, so the entities are reached through entities_. Call this before
// entities_ is cleared, as setHelpEntities does, or the observers would stay registered.
void HelpView::stopObserving() {
    for (const HelpEntityPtr& e : std::as_const(entities_))
        if (auto it = observed_.find(e.get()); it != observed_.end()) e->removeHelpTextObserver(it->second);
    observed_.clear();
}

void HelpView::addHelpEntity(const HelpEntityPtr& entity) {
    if (!entity) return;
    // Watching and storing come before the fetch, so that a text delivered during the fetch call
    // itself would still reach the observer and find the page in the list.
    observe(entity);
    entities_.append(entity);
    // A page without a path has nothing to fetch and is shown with whatever text it has.
    if (entity->helpText().isEmpty() && !entity->helpPath().isEmpty()) {
        ResourceComponent component;
        component.keep = entity;
        // The text is written to the entity, not to the view. The lambda shares ownership, so the
        // text still has a place to go if the view is closed meanwhile.
        component.setText = [entity](const QString& text) { entity->setHelpText(text); };
        ResourceHandler::fetchResourceByPath(entity->helpPath(), QStringLiteral("text"), component);
    }
    reloadData();
}

void HelpView::setHelpEntities(const QList<HelpEntityPtr>& entities) {
    stopObserving();
    entities_.clear();
    for (const HelpEntityPtr& e : entities) addHelpEntity(e);
    // addHelpEntity has rebuilt the rows for the pages it took; with an empty list it never ran,
    // and this call is what removes the old rows.
    reloadData();
}

void HelpView::setShowsHomeLink(bool show) {
    // Switching this shifts the page rows by two while selected_ keeps its number; viewDidAppear
    // chooses the open row anew.
    showHomeLink_ = show;
    reloadData();
}

// Rebuilds all rows from the entities. Old boxes are hidden at once, but deleteLater() destroys
// them after control is back in the event loop, so a box still handling an event is not deleted
// under it.
void HelpView::reloadData() {
    for (const Section& s : std::as_const(sections_)) {
        rowsLayout_->removeWidget(s.box);
        s.box->hide();
        s.box->deleteLater();
    }
    // The boxes have left the layout by now, so the loop below takes out the stretch of the last
    // build; otherwise stretches would pile up with each rebuild.
    sections_.clear();
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
    const int n = numberOfSections();
    for (int i = 0; i < n; ++i) {
        Section s;
        s.box = new QWidget(rows_);
        s.box->setObjectName(QStringLiteral("helpSection"));
        s.box->setAttribute(Qt::WA_StyledBackground);
        s.box->installEventFilter(this);
        s.title = new QLabel(s.box);
        s.title->setProperty("tavrelTag", kTitleTag);
        s.title->setTextFormat(Qt::PlainText);
        s.title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: rgb(20, 20, 20);"));
        s.disclosure = new QLabel(QStringLiteral("\u203A"), s.box);
        s.disclosure->setAlignment(Qt::AlignCenter);
        s.disclosure->setStyleSheet(QStringLiteral(
            "color: white; background: rgb(56, 117, 215); border-radius: 11px; font-weight: bold; font-size: 18px;"));
        s.text = new QTextEdit(s.box);
        s.text->setProperty("tavrelTag", kTextTag);
        s.text->setReadOnly(true);
        s.text->setFrameShape(QFrame::NoFrame);
        s.text->viewport()->installEventFilter(this);
        rowsLayout_->addWidget(s.box);
        s.box->show();
        sections_.append(s);
        // fillSection looks the row up in sections_, so the append has to come first.
        fillSection(i);
    }
    // Takes up the spare height, which keeps short lists at the top.
    rowsLayout_->addStretch(1);
}

void HelpView::fillSection(int section) {
    if (section < 0 || section >= sections_.size()) return;
    const Section& s = sections_.at(section);
    const HelpEntityPtr entity = entityAt(section);
    // The link and feedback rows never open.
    const bool open = section == selected_ && section >= pageOffset();
    const int width = 300;
    s.box->setFixedHeight(rowHeight(section));
    s.title->setText(entity ? entity->helpTitle() : QString());
    s.title->setGeometry(5 + 5, kTitleTop, 180 + 60, 30);
    // Centred in a closed row: (44 - 22) / 2 puts it 11 from the top. The 22 pixel square with its
    // 11 pixel corner radius appears as a circle.
    s.disclosure->setGeometry(width - 34, (kStandardRowHeight - 22) / 2, 22, 22);
    s.disclosure->setVisible(!open);
    s.text->setGeometry(5, kTextTop, width - 40 + 30, textHeight());
    // Setting the text resets the cursor and the scroll position, so an unchanged text is left
    // alone and the reader keeps their place.
    if (s.text->toPlainText() != (entity ? entity->helpText() : QString()))
        s.text->setPlainText(entity ? entity->helpText() : QString());
    s.text->setVisible(open);
    if (open && entity && isVisible()) {
        if (caller_) caller_->setTitleText(entity->helpTitle());
        // Set by viewDidAppear and used up by the first page opened while visible; later refills
        // do not move the text back to its start.
        if (freshView_) {
            scrollToSection(section, true);
            s.text->verticalScrollBar()->setValue(0);
            freshView_ = false;
        }
    }
}

// Brings a row's lower edge 10 pixels above the viewport's bottom, or centres it. Row 2 under two
// closed rows starts at 118; opened at 230 high its centre is 232, so a viewport of 450 scrolls to
// 232 - 225 = 7. Negative results become 0.
void HelpView::scrollToSection(int section, bool bottom) {
    if (section < 0 || section >= sections_.size()) return;
    // Row heights may just have changed; without this the geometry read below would still be the
    // old one.
    rows_->layout()->activate();
    QWidget* box = sections_.at(section).box;
    const int viewport = table_->viewport()->height();
    const int y = bottom ? box->geometry().bottom() - viewport + 10 : box->geometry().center().y() - viewport / 2;
    table_->verticalScrollBar()->setValue(std::max(0, y));
}

// Labels pass mouse events they do not use up to their box, so a release on the title or the arrow
// counts as a tap on the row.
bool HelpView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < sections_.size(); ++i) {
            const Section& s = sections_.at(i);
            // Inside an open page's text, a touch scrolls the text only.
            if (watched == s.box && !(s.text->isVisible() && s.text->geometry().contains(
                                                                  static_cast<QMouseEvent*>(event)->position().toPoint()))) {
                selectSection(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QLabel* HelpView::titleLabel(int section) const {
    return section >= 0 && section < sections_.size() ? sections_.at(section).title : nullptr;
}

QTextEdit* HelpView::textView(int section) const {
    return section >= 0 && section < sections_.size() ? sections_.at(section).text : nullptr;
}

// The link and feedback rows act and return with selected_ untouched, so an open page stays open.
// For a page, the old row is refilled closed and the new one open; choosing the open page again
// does not close it.
void HelpView::selectSection(int section) {
    if (section < 0 || section >= numberOfSections()) return;
    if (showHomeLink_ && section == 0) {
        linkOpener()(link_->helpPath());
        return;
    }
    if (showHomeLink_ && section == 1) {
        TavrelBrain::getUserFeedback();
        return;
    }
    const int old = selected_;
    selected_ = section;
    if (old >= 0) fillSection(old);
    fillSection(selected_);
    scrollToSection(selected_, false);
    // Left out when the choice came by voice; respondToVoiceCommand sets the flag around its call.
    if (!isVoiceCommand_) TavrelBrain::viewHeaderChanged(this);
    const HelpEntityPtr entity = entityAt(selected_);
    if (entity && !entity->helpText().isEmpty()) TavrelBrain::lazyFetchDidFinished(this);
}

void HelpView::viewDidAppear() {
    TavrelBrain::contextChanged();
    // A lone page opens at once; with several, or with the link rows in front, all start closed.
    // freshView_ has to be set before reloadData, because fillSection reads it there.
    selected_ = numberOfSections() == 1 ? 0 : -1;
    freshView_ = true;
    reloadData();
    TavrelBrain::layoutDidFinished(this);
    if (selected_ >= 0) selectSection(selected_);
}

void HelpView::viewWillDisappear() { TavrelBrain::contextChanged(); }

void HelpView::closeHelp() {
    if (caller_) caller_->hideHelp();
}

// Offers the page titles in entities_ order, then "Done". The link and feedback rows are not
// offered, and a lone page, being open already, offers "Done" alone.
bool HelpView::getViewAcousticCommands(QVariantMap& commands) {
    QStringList list;
    if (numberOfSections() > 1)
        for (const HelpEntityPtr& e : std::as_const(entities_)) list << e->helpTitle();
    list << QStringLiteral("Done");
    commands.insert(QStringLiteral("commands"), list);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    return true;
}

bool HelpView::respondToVoiceCommand(const QString& command, int index) {
    if (command == QLatin1String("Done")) {
        closeHelp();
        return true;
    }
    // The index counts pages, not rows: with the link rows shown, index 1 selects section 3.
    if (numberOfSections() <= 1 || index < 0 || index >= entities_.size()) return false;
    isVoiceCommand_ = true;
    selectSection(index + pageOffset());
    isVoiceCommand_ = false;
    return true;
}

std::optional<QStringList> HelpView::getCurrentReadableContent() {
    // With no page open, or one without text, the answer is an empty list rather than nullopt.
    const HelpEntityPtr entity = selected_ >= pageOffset() ? entityAt(selected_) : nullptr;
    if (!entity || entity->helpText().isEmpty()) return QStringList();
    return QStringList{entity->helpText()};
}

std::optional<QString> HelpView::getCurrentContentDescription() {
    if (selected_ < pageOffset()) return std::nullopt;
    const HelpEntityPtr entity = entityAt(selected_);
    if (!entity) return std::nullopt;
    return entity->helpTitle();
}

}  // namespace tavrel
