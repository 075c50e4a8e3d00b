#pragma once
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <memory>

#include "brain/core/BrainViewProtocol.h"
#include "brain/core/VoiceListeners.h"
#include "data/models/CommentsModel.h"
#include "ui/kit/TableView.h"
#include "ui/lists/ListCells.h"
#include "ui/screens/TavrelBaseView.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/screens/TavrelViewController.h"

namespace tavrel {

class TavrelViewController;

// A comment's row: the author's picture, name and date over the text; the
// row grows with the text. The selected comment (the reply target and the
// reading position) is highlighted.
class CommentCellView : public kit::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "FourViewCell";
    CommentCellView();
    void setTitle(const QString& text) { titleLabel_->setText(text); }
    void setInfo(const QString& text) { infoLabel_->setText(text); }
    void setDescription(const QString& text) { descriptionLabel_->setText(text); }
    ListIconView* iconView() const { return iconView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ListIconView* iconView_;
    QLabel* titleLabel_;
    QLabel* infoLabel_;
    QLabel* descriptionLabel_;
    bool highlighted_ = false;
};

// The comments of one item: read aloud one after the other from the
// selected one, a reply to the selected comment written by the compose
// button or by voice, and a comment the server marks as deletable deleted
// by a swipe or by voice. Writing and deleting go through the coordinator
// as synthetic voice commands, so touch and voice take the same dialogue.
class CommentView : public TavrelItemView,
                    public TavrelSecondaryView,
                    public BrainViewProtocol,
                    public TalkingObjectProtocol,
                    public CommentsModelEventListener,
                    public kit::TableDataSource,
                    public kit::TableDelegate {
    Q_OBJECT
public:
    static constexpr int kBodyFontPoints = 10;

    explicit CommentView(const QRect& frame, QWidget* parent = nullptr);
    ~CommentView() override;

    void setCommentModel(std::shared_ptr<CommentsModel> model);
    CommentsModel* commentModel() const { return model_.get(); }
    // Told when "Done" closes the view.
    void setEventHandler(std::function<void(CommentView*)> done) { done_ = std::move(done); }
    kit::TableView* bodyView() const { return body_; }
    int selectedRowIndex() const { return selectedRowIndex_; }
    int commentCount() const;

    void close();
    void issueWriteCommentCommand();
    void issueDeleteCommentCommand();
    void selectItemAtIndex(int index);
    // 50 plus the height the text needs in the view's width less 55.
    int rowHeightForBody(const QString& body) const;

    // TavrelSecondaryView
    QWidget* widget() override { return this; }
    void viewDidAppear() override;
    QAction* leftBarButton() override { return composeButton_; }
    QAction* rightBarButton() override { return doneButton_; }

    // CommentsModelEventListener
    void dataChanged() override;

    // BrainViewProtocol
    bool getViewAcousticCommands(QVariantMap& commands) override;
    bool getViewCustomCommand(QVariantMap& commands) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    std::optional<std::shared_ptr<const ViewToolbarAction>> getToolbarActionAssignedToCommand(
        const QString& key) override;
    bool executeCustomActionOnSelectedItem(const QString& actionKey, const QString& data) override;
    bool executeDeleteActionOnSelectedItem() override;
    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;
    bool hasSuperview() const override { return parentWidget() != nullptr && isVisible(); }
    BrainViewKind brainViewKind() const override { return BrainViewKind::CommentView; }
    TalkingObjectProtocol* asTalkingObject() override { return this; }

    // TalkingObjectProtocol
    bool didStartReadingItemAtIndex(int index) override;
    bool didFinishReadingItemAtIndex(int index) override;

    // kit::TableDataSource / TableDelegate
    int numberOfRows(kit::TableView*, int) override { return commentCount(); }
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    bool canEditRow(kit::TableView* table, kit::IndexPath path) override;
    void commitDelete(kit::TableView* table, kit::IndexPath path) override;
    int heightForRow(kit::TableView* table, kit::IndexPath path) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TavrelItemPtr comment(int index) const;
    bool isDeletable(int index) const;
    void setRowHighlighted(int row, bool on);

    std::shared_ptr<CommentsModel> model_;
    std::function<void(CommentView*)> done_;
    kit::TableView* body_;
    QObject actions_;  // owns the bar buttons
    QAction* doneButton_;
    QAction* composeButton_;
    int selectedRowIndex_ = 0;
    int offset_ = 0;  // the selected comment when the content was last built
};

// The comment view a screen controller shows for an item: a new comments
// model for the item, and "Done" going back to the screen's main view.
TavrelSecondaryView* makeCommentView(const CommentViewRequest& request, TavrelViewController* controller);

}  // namespace tavrel
