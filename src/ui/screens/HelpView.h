#pragma once
#include <QAction>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "brain/core/BrainViewProtocol.h"
#include "ui/screens/TavrelViewController.h"

class QLabel;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;

namespace tavrel {

// A screen's help: its pages (title and a text fetched from the server) as
// an accordion of one-row sections; the open page shows its text, which the
// assistant reads. The dashboard's help puts two rows in front: a link to
// the product's web site and "Send Feedback". "Done" closes the help.
class HelpView : public QWidget, public TavrelHelpView, public BrainViewProtocol {
    Q_OBJECT
public:
    static constexpr int kLinkHelpID = 9990;
    static constexpr int kFeedbackHelpID = 9991;
    static constexpr int kTitleTag = 111;
    static constexpr int kTextTag = 121;

    explicit HelpView(QWidget* parent = nullptr);
    ~HelpView() override;

    // Opens an address in the browser (the link row); tests put their own.
    static void setLinkOpener(std::function<bool(const QString& url)> opener);
    // The maker the screen controllers take.
    static TavrelHelpView* make(QWidget* parent) { return new HelpView(parent); }

    // A page: its text is fetched unless it has one already.
    void addHelpEntity(const HelpEntityPtr& entity);
    const QList<HelpEntityPtr>& helpEntities() const { return entities_; }
    bool showsHomeLink() const { return showHomeLink_; }
    const HelpEntityPtr& feedbackEntity() const { return feedback_; }
    const HelpEntityPtr& linkEntity() const { return link_; }
    // The open section (-1: none).
    int selectedSection() const { return selected_; }
    // Height of a section's row as laid out now.
    int rowHeight(int section) const;
    // A tap on a section's row (also the detail button).
    void selectSection(int section);
    void closeHelp();
    // The section's title label and text view (tests).
    QLabel* titleLabel(int section) const;
    QTextEdit* textView(int section) const;

    // TavrelHelpView
    QWidget* widget() override { return this; }
    void setHelpEntities(const QList<HelpEntityPtr>& entities) override;
    int numberOfSections() const override;
    void setShowsHomeLink(bool show) override;
    void setCaller(TavrelViewController* caller) override { caller_ = caller; }
    void viewDidAppear() override;
    void viewWillDisappear() override;
    QAction* rightBarButton() override { return done_; }

    // BrainViewProtocol
    bool getViewAcousticCommands(QVariantMap& commands) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;
    bool hasSuperview() const override { return isVisible(); }
    BrainViewKind brainViewKind() const override { return BrainViewKind::HelpView; }

private:
    struct Section {
        QWidget* box = nullptr;
        QLabel* title = nullptr;
        QLabel* disclosure = nullptr;
        QTextEdit* text = nullptr;
    };
    HelpEntityPtr entityAt(int section) const;
    int pageOffset() const { return showHomeLink_ ? 2 : 0; }
    int textHeight() const;
    void observe(const HelpEntityPtr& entity);
    void stopObserving();
    void reloadData();
    void fillSection(int section);
    void scrollToSection(int section, bool bottom);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<HelpEntityPtr> entities_;
    std::map<HelpEntity*, HelpEntity::Token> observed_;
    HelpEntityPtr feedback_;
    HelpEntityPtr link_;
    QPointer<TavrelViewController> caller_;
    QAction* done_ = nullptr;
    QScrollArea* table_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<Section> sections_;
    bool showHomeLink_ = false;
    int selected_ = 0;
    bool freshView_ = false;
    bool isVoiceCommand_ = false;
};

}  // namespace tavrel
