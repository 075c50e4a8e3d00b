#pragma once
#include <QImage>
#include <QStringList>
#include <QWidget>

#include "brain/core/BrainViewProtocol.h"
#include "brain/core/VoiceListeners.h"

class QPushButton;

namespace tavrel {

class TavrelNavigationController;

// The page on screen of the tutorial: its picture, and what the assistant
// reads for it. While it is up the coordinator takes it as the active view.
class TutorialView : public QWidget, public BrainViewProtocol, public TalkingObjectProtocol {
    Q_OBJECT
public:
    explicit TutorialView(QWidget* parent = nullptr);

    int cPageNum() const { return cPageNum_; }
    void setCPageNum(int page) { cPageNum_ = page; }
    void setPicture(const QImage& picture);

    // The picture files of the "Tutorial" resource folder, by name.
    static QStringList getTutorialImages();
    // The sentences of a page from "TutorialContent.plist" (read every time).
    static QStringList getTutorailContentByPage(int page);

    // BrainViewProtocol: the page's text under the header " . " (a pause),
    // and no commands of its own.
    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override { return QStringLiteral(" . "); }
    bool getViewCommand(QVariantMap&) override { return true; }
    bool getViewAcousticCommands(QVariantMap&) override { return true; }
    bool buildContextCommands() override { return true; }
    bool hasSuperview() const override { return isVisible(); }
    BrainViewKind brainViewKind() const override { return BrainViewKind::TutorialView; }
    TalkingObjectProtocol* asTalkingObject() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int cPageNum_ = 1;
    QImage picture_;
};

// The tutorial overlay: a picture per page with Previous, Next and Close.
// The navigation controller owns one and shows it over its own view; a
// tutorial without pictures is never shown, and one picture shows Close only.
class TutorialViewController : public QWidget {
    Q_OBJECT
public:
    TutorialViewController(TavrelNavigationController* delegate, QWidget* parent);

    void showInView(QWidget* view);
    void hideView();
    void nextPage();
    void prevPage();
    void close();

    bool hasPages() const { return numPages_ > 0; }
    int numPages() const { return numPages_; }
    const QStringList& imageList() const { return imageList_; }
    bool isShown() const { return isVisible(); }
    TutorialView* tutorialView() const { return view_; }
    QPushButton* prevButton() const { return prevBtn_; }
    QPushButton* nextButton() const { return nextBtn_; }
    QPushButton* closeButton() const { return closeBtn_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void viewDidLoad();
    void showPage(int page);

    TavrelNavigationController* delegate_;  // not owned
    int numPages_ = 0;
    QStringList imageList_;
    TutorialView* view_ = nullptr;
    QPushButton* prevBtn_ = nullptr;
    QPushButton* nextBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
};

}  // namespace tavrel
