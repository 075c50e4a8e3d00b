#pragma once
#include <QAction>
#include <QList>
#include <QPointer>

#include "brain/core/BrainViewProtocol.h"
#include "ui/kit/TableView.h"
#include "ui/screens/TavrelViewController.h"

class QTextEdit;

namespace tavrel {

// A screen's help: an accordion of help pages, one section per page with a
// row showing its title; the open page's row grows and shows the page's
// text, which the assistant then reads. Pages are fetched by their help path
// through the resource fetcher. The dashboard's help has two rows in front:
// the product's web site (the deployment setting "web/url", opened in the
// desktop's browser) and "Send Feedback". "Done" closes the help.
class HelpView : public QWidget,
                 public TavrelHelpView,
                 public BrainViewProtocol,
                 public kit::TableDataSource,
                 public kit::TableDelegate {
    Q_OBJECT
public:
    static constexpr int kLinkHelpID = 9990;
    static constexpr int kFeedbackHelpID = 9991;
    static constexpr int kTitleTag = 111;
    static constexpr int kTextTag = 121;

    explicit HelpView(QWidget* parent = nullptr);
    ~HelpView() override;

    // Adds a page and fetches its text.
    void addHelpEntity(const HelpEntityPtr& entity);
    const QList<HelpEntityPtr>& helpEntities() const { return entities_; }
    bool showHomeLink() const { return showHomeLink_; }
    int selectedHelpEntity() const { return selected_; }
    kit::TableView* table() const { return table_; }
    HelpEntityPtr linkEntity() const { return linkEntity_; }
    // The text area's height: 300 with a single page, 180 otherwise.
    int textHeight() const;
    // The open page's row height (text + 50); other rows the table's standard.
    int openRowHeight() const { return textHeight() + 50; }
    void closeHelp();
    // Opens a section, as a tap on its row does.
    void selectSection(int section);
    // Where the link row goes (tests replace the desktop's browser).
    static void setUrlOpener(std::function<void(const QUrl&)> opener);

    // TavrelHelpView / TavrelSecondaryView
    QWidget* widget() override { return this; }
    // Replaces the pages; a page whose text has not arrived yet is fetched.
    void setHelpEntities(const QList<HelpEntityPtr>& entities) override;
    int numberOfSections() const override;
    void setShowsHomeLink(bool show) override { showHomeLink_ = show; }
    void setCaller(TavrelViewController* caller) override { caller_ = caller; }
    void viewDidAppear() override;
    void viewWillDisappear() override;
    QAction* rightBarButton() override { return doneButton_; }

    // BrainViewProtocol
    bool getViewAcousticCommands(QVariantMap& commands) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;
    bool hasSuperview() const override { return parentWidget() != nullptr && isVisible(); }
    BrainViewKind brainViewKind() const override { return BrainViewKind::HelpView; }

    // kit::TableDataSource / TableDelegate
    int numberOfSections(kit::TableView*) override { return numberOfSections(); }
    int numberOfRows(kit::TableView*, int) override { return 1; }
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    int heightForRow(kit::TableView* table, kit::IndexPath path) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page a section shows (null for the link and feedback rows).
    HelpEntityPtr entityForSection(int section) const;
    int leadingRows() const { return showHomeLink_ ? 2 : 0; }
    void observe(const HelpEntityPtr& entity);
    void stopObserving();
    void fetchText(const HelpEntityPtr& entity);
    QString openText() const;

    kit::TableView* table_;
    QList<HelpEntityPtr> entities_;
    QList<std::pair<std::weak_ptr<HelpEntity>, int>> observations_;
    QPointer<TavrelViewController> caller_;
    QObject actions_;  // owns the bar buttons
    QAction* doneButton_;
    int selected_ = 0;
    bool showHomeLink_ = false;
    bool freshView_ = false;
    bool voiceCommand_ = false;
    std::shared_ptr<LinkHelpEntity> linkEntity_;
    HelpEntityPtr feedbackEntity_;
};

}  // namespace tavrel
