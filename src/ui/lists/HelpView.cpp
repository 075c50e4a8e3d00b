/*
 * Shows help pages as an accordion with at most one page open, and reports to TavrelBrain when
 * there is text to read. Pages enter through addHelpEntity() or setHelpEntities() and get their
 * text from fetchText(); an arriving text runs the callback set by observe(), which reloads the
 * table. Taps and spoken page titles both end in selectSection(), which moves selected_ and
 * reloads, and the table callbacks then work out from selected_ which row is open. selected_
 * counts sections, so it includes the two leading rows, while entities_ holds pages alone.
 */
#include "ui/lists/HelpView.h"

#include <QDesktopServices>
#include <QLabel>
#include <QResizeEvent>
#include <QTextEdit>
#include <QUrl>

#include "brain/core/TavrelBrain.h"
#include "core/Settings.h"
#include "data/net/ResourceHandler.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
// One opener for the whole process, built on first use and returned by reference so that
// setUrlOpener() can replace it.
std::function<void(const QUrl&)>& urlOpener() {
    static std::function<void(const QUrl&)> opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}
}  // namespace

// Reaches existing views too, since the opener is looked up at each use. It must be callable:
// invoking an empty std::function throws.
void HelpView::setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener() = std::move(opener); }

HelpView::HelpView(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, 320, 450);
    setObjectName(QStringLiteral("helpView"));
    table_ = new kit::TableView(kit::TableView::Grouped, this);
    table_->setObjectName(QStringLiteral("helpTable"));
    table_->setGeometry(rect());
    table_->setDataSource(this);
    table_->setDelegate(this);
    // Owned by the actions_ member and freed with it, so whoever takes it from rightBarButton()
    // must not delete it.
    doneButton_ = new QAction(QStringLiteral("Done"), &actions_);
    connect(doneButton_, &QAction::triggered, this, [this] { closeHelp(); });
    // Has no path, as there is nothing to fetch: selectSection() recognises this row by its
    // position.
    feedbackEntity_ = HelpEntity::initWithPath(QString(), QStringLiteral("Send Feedback"));
    feedbackEntity_->setHelpID(kFeedbackHelpID);
    linkEntity_ = LinkHelpEntity::initWithPath(DeploymentSettings::instance().string(QStringLiteral("web/url")),
                                               QStringLiteral("Tavrel on the web"));
    linkEntity_->setHelpID(kLinkHelpID);
}

HelpView::~HelpView() {
    // Pages are shared and can outlive the view, so its observers come off first. The table is not
    // left to QWidget's destructor, which runs after entities_ and the overrides the table calls
    // are gone.
    stopObserving();
    delete table_;  // it asks its source while it goes
    table_ = nullptr;
}

void HelpView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    table_->setGeometry(rect());
}

int HelpView::numberOfSections() const { return int(entities_.size()) + leadingRows(); }

// One section means a single page without leading rows, as those alone make two. The open row is
// then 350 high, otherwise 230.
int HelpView::textHeight() const { return numberOfSections() == 1 ? 300 : 180; }

HelpEntityPtr HelpView::entityForSection(int section) const {
    if (section < 0) return nullptr;
    if (showHomeLink_) {
        if (section == 0) return linkEntity_;
        if (section == 1) return feedbackEntity_;
    }
    // With the leading rows shown, section 2 is page 0. QList::value() gives null past the end, so
    // callers test the pointer and not the range.
    return entities_.value(section - leadingRows());
}

// ---------------------------------------------------------------- pages

void HelpView::observe(const HelpEntityPtr& entity) {
    // A strong reference inside the page's own observer would keep the page alive, hence the weak
    // one. The QPointer covers a view destroyed before the text comes.
    std::weak_ptr<HelpEntity> weak = entity;
    QPointer<HelpView> self(this);
    const int token = entity->addHelpTextObserver([self, weak](const QString&) {
        if (!self) return;
        // Each page is watched until its first text.
        HelpEntityPtr page = weak.lock();
        // The token is looked up in the list because addHelpTextObserver() returns it only after
        // this lambda has been made.
        for (int i = 0; i < self->observations_.size(); ++i)
            if (self->observations_[i].first.lock() == page) {
                if (page) page->removeHelpTextObserver(self->observations_[i].second);
                self->observations_.removeAt(i);
                break;
            }
        self->table_->reloadData();
        // The open page's text came after it was opened: it is read now.
        if (page && self->entityForSection(self->selected_) == page && self->isVisible())
            TavrelBrain::lazyFetchDidFinished(self.data());
    });
    observations_.append({weak, token});
}

void HelpView::stopObserving() {
    for (const auto& [weak, token] : observations_)
        if (HelpEntityPtr page = weak.lock()) page->removeHelpTextObserver(token);
    observations_.clear();
}

void HelpView::fetchText(const HelpEntityPtr& entity) {
    // A loaded page costs no new request, but one whose text is still on its way is requested
    // again.
    if (!entity || entity->helpPath().isEmpty() || !entity->helpText().isEmpty()) return;
    std::weak_ptr<HelpEntity> weak = entity;
    ResourceComponent component;
    component.setText = [weak](const QString& text) {
        if (HelpEntityPtr page = weak.lock()) page->setHelpText(text);
    };
    ResourceHandler::fetchResourceByPath(entity->helpPath(), QStringLiteral("text"), component);
}

void HelpView::addHelpEntity(const HelpEntityPtr& entity) {
    if (!entity) return;
    // Watched before the fetch, so that a text delivered at once is not missed.
    observe(entity);
    entities_.append(entity);
    fetchText(entity);
}

void HelpView::setHelpEntities(const QList<HelpEntityPtr>& entities) {
    stopObserving();
    entities_.clear();
    // Fetching waits for a second loop, so that an immediate answer, which reloads the table,
    // finds the whole list in place.
    for (const HelpEntityPtr& entity : entities) {
        if (!entity) continue;
        if (entity->helpText().isEmpty()) observe(entity);
        entities_.append(entity);
    }
    // Pages given by a screen arrive without their text.
    for (const HelpEntityPtr& entity : std::as_const(entities_)) fetchText(entity);
    // The selection is a position and survives the swap if it still fits: section 2 stays with
    // three sections and becomes -1, nothing open, with two.
    if (selected_ >= numberOfSections()) selected_ = -1;
    table_->reloadData();
}

// ---------------------------------------------------------------- life

void HelpView::viewDidAppear() {
    TavrelBrain::contextChanged();
    // A lone page opens by itself; among several sections none is open yet.
    selected_ = numberOfSections() == 1 ? 0 : -1;
    // Set before the reload, because cellForRow() clears it at the first open page it fills.
    freshView_ = true;
    table_->reloadData();
    TavrelBrain::layoutDidFinished(this);
    if (selected_ >= 0) selectSection(selected_);
}

void HelpView::viewWillDisappear() { TavrelBrain::contextChanged(); }

void HelpView::closeHelp() {
    if (caller_) caller_->hideHelp();
}

// ---------------------------------------------------------------- table

kit::TableViewCell* HelpView::cellForRow(kit::TableView* t, kit::IndexPath path) {
    kit::TableViewCell* cell = t->dequeueReusableCell(QStringLiteral("HelpCell"));
    QLabel* title = nullptr;
    QTextEdit* text = nullptr;
    if (cell) {
        // A reused cell still holds another row's content. Its two widgets are found by tag, and
        // everything that differs between rows is set again below.
        title = qobject_cast<QLabel*>(kit::findByTag(cell->contentView(), kTitleTag));
        text = qobject_cast<QTextEdit*>(kit::findByTag(cell->contentView(), kTextTag));
    } else {
        cell = new kit::TableViewCell(kit::TableViewCell::Default, QStringLiteral("HelpCell"));
        title = new QLabel(cell->contentView());
        title->setTextFormat(Qt::PlainText);
        title->setFont(kit::font(12, true));
        kit::setTag(title, kTitleTag);
        text = new QTextEdit(cell->contentView());
        text->setReadOnly(true);
        text->setFrameShape(QFrame::NoFrame);
        text->setFont(kit::font(10));
        kit::setTag(text, kTextTag);
    }
    HelpEntityPtr entity = entityForSection(path.section);
    // Only a page opens (never the link or feedback rows).
    const bool open = path.section == selected_ && path.section >= leadingRows();
    title->setGeometry(5, 5, 260, 30);
    title->setText(entity ? entity->helpTitle() : QString());
    // Starts at 45 and ends 5 above the bottom of the open row, since openRowHeight() adds 50 to
    // the text height.
    text->setGeometry(5, 45, std::max(0, cell->contentView()->width() - 40), textHeight());
    text->setPlainText(entity ? entity->helpText() : QString());
    text->setVisible(open);
    cell->setAccessoryType(open ? kit::TableViewCell::NoAccessory : kit::TableViewCell::DetailDisclosureButton);
    cell->setAccessibleName(title->text());
    if (open && entity) {
        // The screen's title follows the open page while the help is up.
        if (caller_ && isVisible()) caller_->setTitleText(entity->helpTitle());
        if (freshView_) {
            text->moveCursor(QTextCursor::Start);
            freshView_ = false;
        }
    }
    return cell;
}

int HelpView::heightForRow(kit::TableView*, kit::IndexPath path) {
    return path.section == selected_ && path.section >= leadingRows() ? openRowHeight() : -1;
}

void HelpView::didSelectRow(kit::TableView* t, kit::IndexPath path) {
    t->deselectRow(path);
    selectSection(path.section);
}

void HelpView::selectSection(int section) {
    // The leading rows act and return before selected_ changes, so an open page stays open.
    if (showHomeLink_ && section == 0) {
        urlOpener()(QUrl(linkEntity_->helpPath()));
        return;
    }
    if (showHomeLink_ && section == 1) {
        TavrelBrain::getUserFeedback();
        return;
    }
    // Only a page opens: nothing for a position outside them.
    if (!entityForSection(section)) return;
    // Must precede the reload, which asks for heights and cells by it. Choosing the open page
    // again leaves it open.
    selected_ = section;
    table_->reloadData();
    table_->scrollToRow({section, 0});
    if (!voiceCommand_) TavrelBrain::viewHeaderChanged(this);
    // A page still without text is reported later, by its observer.
    if (!openText().isEmpty()) TavrelBrain::lazyFetchDidFinished(this);
}

QString HelpView::openText() const {
    HelpEntityPtr entity = entityForSection(selected_);
    return entity ? entity->helpText() : QString();
}

// ---------------------------------------------------------------- voice

bool HelpView::getViewAcousticCommands(QVariantMap& commands) {
    QStringList list;
    // A single page is not offered by title. Otherwise the titles come first and in page order, so
    // a title's position is the index that respondToVoiceCommand() takes.
    if (numberOfSections() > 1)
        for (const HelpEntityPtr& entity : std::as_const(entities_)) list << entity->helpTitle();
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
    // The pages are indexed from 0 whatever rows come before them.
    if (numberOfSections() <= 1 || index < 0 || index >= entities_.size()) return true;
    // Raised just for this call, so that selectSection() does not report a header change for a
    // spoken choice. With the leading rows shown, index 1 opens section 3.
    voiceCommand_ = true;
    selectSection(index + leadingRows());
    voiceCommand_ = false;
    return true;
}

std::optional<QStringList> HelpView::getCurrentReadableContent() {
    const QString text = openText();
    return text.isEmpty() ? QStringList() : QStringList{text};
}

std::optional<QString> HelpView::getCurrentContentDescription() {
    // The leading rows have titles too; this test keeps them out, and -1 with them.
    if (selected_ < leadingRows()) return QString();
    HelpEntityPtr entity = entityForSection(selected_);
    return entity ? entity->helpTitle() : QString();
}

}  // namespace tavrel
