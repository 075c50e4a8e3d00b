/*
 * Shows a comments model as a table in which one selected row serves as reading position, reply
 * target and delete target. The model reports through dataChanged(), which reloads the table and
 * then notifies the brain; the table pulls cells, heights and edit permission back from the view.
 * Buttons and swipes only send synthetic commands, while the execute methods change the model.
 * Reading takes a list starting at the selected row, and the reader's callbacks move the selection
 * along as it goes.
 */
#include "ui/lists/CommentView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <climits>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "ui/kit/Kit.h"
#include "ui/screens/TavrelViewController.h"

namespace tavrel {

namespace {
// These keys link the synthetic commands, the "commandKeys" list, the toolbar action lookup and
// the custom action check, so they must be the same everywhere.
const QString kAddComments = QStringLiteral("add_comments");
const QString kDelete = QStringLiteral("delete");

QLabel* makeLabel(QWidget* parent, qreal points, bool bold, const QColor& color) {
    auto* l = new QLabel(parent);
    // Shows comment text literally; with automatic detection, text that looks like HTML would be
    // drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(kit::font(points, bold));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Does nothing when there is no voice controller, so callers needn't check for one.
void say(const QString& sentence, int priority, bool continueAfter) {
    if (auto* vic = TavrelBrain::getVIC()) vic->readUnInterruptedSentence(sentence, nullptr, priority, continueAfter, false);
}
}  // namespace

// ---------------------------------------------------------------- row

CommentCellView::CommentCellView() : kit::TableViewCell(kit::TableViewCell::Default, QString::fromLatin1(kIdentifier)) {
    resize(kit::kScreenWidth, 60);
    iconView_ = new ListIconView(contentView());
    titleLabel_ = makeLabel(contentView(), 11, true, QColor(30, 40, 60));
    infoLabel_ = makeLabel(contentView(), 9, false, QColor(40, 80, 200));
    infoLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    descriptionLabel_ = makeLabel(contentView(), CommentView::kBodyFontPoints, false, QColor(50, 50, 50));
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The base class paints after this class's gradient, so its background is made transparent to
    // let the gradient show.
    setBackgroundColor(Qt::transparent);
}

void CommentCellView::setHighlighted(bool on) {
    highlighted_ = on;
    update();
}

void CommentCellView::resizeEvent(QResizeEvent* event) {
    kit::TableViewCell::resizeEvent(event);
    // At a content width of 320 the title runs from 50 to 220, the info from 220 to 314, and the
    // text is 265 wide. rowHeightForBody() measures with the same margin of 55, so change both
    // together or wrapped text may be cut off.
    const int w = contentView()->width(), h = contentView()->height();
    iconView_->setGeometry(6, 8, 36, 36);
    titleLabel_->setGeometry(50, 6, w - 150, 18);
    infoLabel_->setGeometry(w - 100, 6, 94, 18);
    descriptionLabel_->setGeometry(50, 28, w - 55, std::max(0, h - 30));
}

// The inner block ends this painter before the base class paints, because Qt allows only one
// active painter on a widget at a time.
void CommentCellView::paintEvent(QPaintEvent* event) {
    {
        // The two backgrounds: the selected comment's is blue, the others' paper white.
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        if (highlighted_) {
            g.setColorAt(0, QColor(214, 226, 246));
            g.setColorAt(1, QColor(186, 204, 236));
        } else {
            g.setColorAt(0, QColor(255, 255, 255));
            g.setColorAt(1, QColor(240, 242, 246));
        }
        p.fillRect(rect(), g);
    }
    kit::TableViewCell::paintEvent(event);
}

// ---------------------------------------------------------------- view

CommentView::CommentView(const QRect& frame, QWidget* parent) : TavrelItemView(frame, parent) {
    setObjectName(QStringLiteral("commentView"));
    body_ = new kit::TableView(kit::TableView::Plain, this);
    body_->setObjectName(QStringLiteral("comments"));
    body_->setGeometry(rect());
    // Setting the source loads nothing; the rows appear when dataChanged() calls reloadData().
    body_->setDataSource(this);
    body_->setDelegate(this);
    doneButton_ = new QAction(QStringLiteral("Done"), &actions_);
    connect(doneButton_, &QAction::triggered, this, [this] { close(); });
    composeButton_ = new QAction(QStringLiteral("Write"), &actions_);
    composeButton_->setToolTip(QStringLiteral("Write a comment"));
    connect(composeButton_, &QAction::triggered, this, [this] { issueWriteCommentCommand(); });
}

// The model is shared and may have another listener by now, so it is cleared only if it is still
// this view. The table is deleted by hand because Qt would otherwise delete it in the base
// destructor, after this class's members and overrides are gone.
CommentView::~CommentView() {
    if (model_ && model_->eventListener() == this) model_->setEventListener(nullptr);
    delete body_;  // it asks its source while it goes
    body_ = nullptr;
}

void CommentView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    body_->setGeometry(rect());
}

// Null is accepted and just detaches the view. The table isn't reloaded here, and the list isn't
// requested until viewDidAppear().
void CommentView::setCommentModel(std::shared_ptr<CommentsModel> model) {
    if (model_ && model_->eventListener() == this) model_->setEventListener(nullptr);
    model_ = std::move(model);
    if (model_) model_->setEventListener(this);
}

int CommentView::commentCount() const {
    return model_ && model_->tavrelItems() ? int(model_->tavrelItems()->count()) : 0;
}

TavrelItemPtr CommentView::comment(int index) const {
    return model_ && model_->tavrelItems() ? model_->tavrelItems()->objectAtIndex(index) : nullptr;
}

bool CommentView::isDeletable(int index) const {
    TavrelItemPtr c = comment(index);
    // Either of the two lowest bits is enough: flags of 1, 2 or 3 allow deleting, 4 doesn't.
    return c && (c->flags() & 3);
}

void CommentView::viewDidAppear() {
    TavrelBrain::commandsChanged(this);
    if (model_) model_->getCommentList();
}

void CommentView::dataChanged() {
    // The reload comes first so that the table already matches the model when the brain is told.
    body_->reloadData();
    TavrelBrain::viewHeaderChanged(this);
    TavrelBrain::layoutDidFinished(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

void CommentView::close() {
    if (done_) done_(this);
}

// ---------------------------------------------------------------- rows

kit::TableViewCell* CommentView::cellForRow(kit::TableView* t, kit::IndexPath path) {
    auto* cell = dynamic_cast<CommentCellView*>(t->dequeueReusableCell(QString::fromLatin1(CommentCellView::kIdentifier)));
    if (!cell) cell = new CommentCellView;
    TavrelItemPtr c = comment(path.row);
    if (c) {
        cell->setTitle(c->valueText(QStringLiteral("comment_person")));
        cell->setInfo(c->valueText(QStringLiteral("comment_date")));
        cell->setDescription(c->valueText(QStringLiteral("comment_body")));
        cell->iconView()->showIconAtPath(c->valueText(QStringLiteral("comment_avatar_url")));
        cell->setAccessibleName(c->valueText(QStringLiteral("comment_person")));
    }
    // Set on every pass, off as well as on, since a reused cell still has the highlight of its
    // former row.
    cell->setHighlighted(path.row == selectedRowIndex_);
    return cell;
}

int CommentView::rowHeightForBody(const QString& body) const {
    QFont font = kit::font(kBodyFontPoints);
    const QFontMetrics metrics(font);
    // The huge height leaves wrapping limited by width alone, and the width is kept at 1 or more
    // for a very narrow view. An empty body is measured as one blank, so it still gets a line's
    // height. In a view 320 wide, text wraps at 265; if it needs 32, the row is 82.
    const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(1, width() - 55), INT_MAX / 2),
                                              Qt::TextWordWrap, body.isEmpty() ? QStringLiteral(" ") : body);
    return 50 + needed.height();
}

int CommentView::heightForRow(kit::TableView*, kit::IndexPath path) {
    TavrelItemPtr c = comment(path.row);
    return rowHeightForBody(c ? c->valueText(QStringLiteral("comment_body")) : QStringLiteral(" "));
}

void CommentView::setRowHighlighted(int row, bool on) {
    if (auto* cell = dynamic_cast<CommentCellView*>(body_->cellForRow({0, row}))) cell->setHighlighted(on);
}

// An index out of range leaves the selection as it was: with three comments, -1 and 3 are ignored.
// The old row's highlight must go before the index is overwritten, or that row would stay lit.
void CommentView::selectItemAtIndex(int index) {
    if (index < 0 || index >= commentCount()) return;
    setRowHighlighted(selectedRowIndex_, false);
    selectedRowIndex_ = index;
    setRowHighlighted(index, true);
    body_->scrollToRow({0, index});
}

void CommentView::didSelectRow(kit::TableView* t, kit::IndexPath path) {
    // Must come before the notification below, because getCurrentReadableContent() starts at the
    // selected row.
    selectItemAtIndex(path.row);
    // Cuts the current reading short; it starts again at the chosen comment.
    say(QStringLiteral("."), 0, true);
    // The view draws its own highlight, so the table's selection isn't kept.
    t->deselectRow(path);
    TavrelBrain::lazyFetchDidFinished(this);
}

bool CommentView::canEditRow(kit::TableView*, kit::IndexPath path) { return isDeletable(path.row); }

void CommentView::commitDelete(kit::TableView*, kit::IndexPath path) {
    // The delete command carries no row; executeDeleteActionOnSelectedItem() acts on the selected
    // one, so the swiped row has to be selected first. No row is removed from the table here.
    selectItemAtIndex(path.row);
    say(QStringLiteral("."), 0, false);
    issueDeleteCommentCommand();
}

// ---------------------------------------------------------------- commands

void CommentView::issueWriteCommentCommand() {
    auto command = VoiceCommand::synthetic(kAddComments, QStringLiteral("write a comment"), 99,
                                           VoiceCommandSubTypeViewAction);
    TavrelBrain::respondToStimulus(AcousticStimulus(command, 0));
}

void CommentView::issueDeleteCommentCommand() {
    auto command = VoiceCommand::synthetic(kDelete, QStringLiteral("delete the comment"), 99,
                                           VoiceCommandSubTypeViewAction);
    TavrelBrain::respondToStimulus(AcousticStimulus(command, 0));
}

std::optional<std::shared_ptr<const ViewToolbarAction>> CommentView::getToolbarActionAssignedToCommand(
    const QString& key) {
    if (key == kAddComments) {
        auto a = std::make_shared<ViewToolbarAction>();
        a->action = kAddComments;
        a->label = QStringLiteral("write a comment");
        a->inputType = 1;
        a->inputDescription = QStringLiteral("please write a comment");
        return std::shared_ptr<const ViewToolbarAction>(a);
    }
    if (key == kDelete) {
        auto a = std::make_shared<ViewToolbarAction>();
        a->action = kDelete;
        a->label = QStringLiteral("delete the comment");
        return std::shared_ptr<const ViewToolbarAction>(a);
    }
    // An unknown key gives an optional that does hold a value, a null pointer, so has_value() is
    // true and the pointer itself must be tested.
    return std::shared_ptr<const ViewToolbarAction>();
}

// The reply target is the row selected when this runs, not when the command was issued. Other keys
// change nothing, yet the result is still true.
bool CommentView::executeCustomActionOnSelectedItem(const QString& actionKey, const QString& data) {
    // A new comment is always a reply to the selected one.
    if (actionKey == kAddComments && model_) model_->addComment(data, selectedRowIndex_);
    return true;
}

bool CommentView::executeDeleteActionOnSelectedItem() {
    // Checked again here because a spoken delete doesn't pass through the table's canEditRow().
    // With no model or no such comment, the refusal is spoken too.
    if (isDeletable(selectedRowIndex_) && model_)
        model_->deleteCommentAtIndex(selectedRowIndex_);
    else
        say(QStringLiteral("you can't delete this comment"), 1, false);
    return true;
}

bool CommentView::getViewAcousticCommands(QVariantMap& commands) {
    commands.insert(QStringLiteral("commands"), QStringList{QStringLiteral("Done")});
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    return true;
}

bool CommentView::getViewCustomCommand(QVariantMap& commands) {
    commands.insert(QStringLiteral("commands"),
                    QStringList{QStringLiteral("Write a Comment"), QStringLiteral("delete the comment")});
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    // Matched by position with "commands" above: the first phrase goes with kAddComments, the
    // second with kDelete. Keep both lists in the same order.
    commands.insert(QStringLiteral("commandKeys"), QStringList{kAddComments, kDelete});
    return true;
}

// Goes by position alone: 0 is "Done", the single entry in getViewAcousticCommands(). The spoken
// text is ignored.
bool CommentView::respondToVoiceCommand(const QString&, int index) {
    if (index == 0) close();
    return true;
}

// ---------------------------------------------------------------- reading

std::optional<QString> CommentView::getCurrentContentDescription() {
    return commentCount() > 0 ? QStringLiteral("the available comments are:")
                              : QStringLiteral("there is no comments available");
}

std::optional<QStringList> CommentView::getCurrentReadableContent() {
    // Frozen here because the selection moves during reading, while the reader counts from the
    // start of this list. With five comments and row 2 selected, the list holds rows 2, 3 and 4.
    offset_ = selectedRowIndex_;
    QStringList content;
    for (int i = offset_, n = commentCount(); i < n; ++i) {
        TavrelItemPtr c = comment(i);
        if (!c) continue;
        // Starting with a blank means a comment without author or body still adds an entry, so
        // later entries stay in step with their rows. Author "Ann" and body "Hi" give " Ann said,
        // Hi".
        QString text = QStringLiteral(" ");
        const QString author = c->valueText(QStringLiteral("comment_person"));
        const QString body = c->valueText(QStringLiteral("comment_body"));
        if (!author.isEmpty()) text += QStringLiteral("%1 said, ").arg(author);
        if (!body.isEmpty()) text += body;
        content << text;
    }
    return content;
}

bool CommentView::didStartReadingItemAtIndex(int index) {
    // Turns the reader's position into a row: with offset_ at 2, item 1 is row 3. A reply or
    // delete during reading therefore applies to the comment being read.
    selectItemAtIndex(index + offset_);
    return true;
}

bool CommentView::didFinishReadingItemAtIndex(int) {
    // Only the highlight goes; selectedRowIndex_ stays, so a reply or delete after reading still
    // applies to the last comment read.
    setRowHighlighted(selectedRowIndex_, false);
    return true;
}

// ---------------------------------------------------------------- the screen's side

TavrelSecondaryView* makeCommentView(const CommentViewRequest& request, TavrelViewController* controller) {
    auto model = std::make_shared<CommentsModel>();
    model->setParentItem(request.parentItem);
    model->setQueryPath(request.queryPath);
    model->setParentSelectionPath(request.parentSelectionPath);
    // Without a controller the view has no parent, and the caller must then see to its deletion.
    // The model is kept alive by the view's shared pointer.
    auto* view = new CommentView(QRect(0, 0, 320, 480), controller ? controller->view() : nullptr);
    view->setCommentModel(model);
    // Becomes null if the controller is destroyed first, in which case "Done" does nothing.
    QPointer<TavrelViewController> owner(controller);
    view->setEventHandler([owner](CommentView*) {
        if (owner) owner->switchBackToMainView();
    });
    return view;
}

}  // namespace tavrel
