/*
 * Shows the tutorial as a dimmed overlay with one picture per page and turns the pages. The list
 * of picture files is read once during construction, and its size bounds all later paging. The
 * current page number lives in the inner view, so the picture on screen and the text read aloud
 * follow the same number. Page changes go through showPage(), which updates number, picture and
 * buttons together. Showing and hiding notify the delegate, and the assistant is told after a page
 * is in place.
 */
#include "ui/screens/TutorialViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "brain/core/TavrelBrain.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "ui/screens/ScreenRules.h"
#include "ui/screens/TavrelNavigationController.h"

namespace tavrel {

namespace {
QString tutorialFolder() { return DeploymentSettings::resourcePath(QStringLiteral("Tutorial")); }
}  // namespace

TutorialView::TutorialView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tutorialView"));
    setAccessibleName(QStringLiteral("Tutorial"));
}

void TutorialView::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QStringList TutorialView::getTutorialImages() { return screens::tutorialPictures(tutorialFolder()); }

QStringList TutorialView::getTutorailContentByPage(int page) {
    return screens::tutorialContentForPage(DeploymentSettings::resourcePath(QStringLiteral("TutorialContent.plist")),
                                           page);
}

// Looks the text up by the stored page number, so showPage() has to run before the assistant is
// told that new content is ready.
std::optional<QStringList> TutorialView::getCurrentReadableContent() { return getTutorailContentByPage(cPageNum_); }

void TutorialView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(22, 36, 60));
    // The picture is stretched to the whole widget whatever its proportions. A file that failed to
    // load gives a null image, and the dark fill stays.
    if (!picture_.isNull()) p.drawImage(QRectF(rect()), picture_);
}

TutorialViewController::TutorialViewController(TavrelNavigationController* delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate) {
    setObjectName(QStringLiteral("tutorial"));
    // Created before the buttons, because later siblings are stacked on top and the picture would
    // otherwise cover them.
    view_ = new TutorialView(this);
    const QString style = QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 14px; padding: 6px 14px;"
        " border: 1px solid rgba(255, 255, 255, 120); border-radius: 8px; background: rgba(63, 117, 186, 220); }");
    prevBtn_ = new QPushButton(QStringLiteral("Previous"), this);
    nextBtn_ = new QPushButton(QStringLiteral("Next"), this);
    closeBtn_ = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {prevBtn_, nextBtn_, closeBtn_}) {
        b->setStyleSheet(style);
        b->setAccessibleName(b->text());
    }
    connect(prevBtn_, &QPushButton::clicked, this, [this] { prevPage(); });
    connect(nextBtn_, &QPushButton::clicked, this, [this] { nextPage(); });
    connect(closeBtn_, &QPushButton::clicked, this, [this] { close(); });
    // Needs the view and all three buttons to exist, since it ends in showPage().
    viewDidLoad();
    hide();
}

void TutorialViewController::viewDidLoad() {
    imageList_ = view_->getTutorialImages();
    numPages_ = int(imageList_.size());
    showPage(1);
}

void TutorialViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect().adjusted(10, 10, -10, -10));
    const int y = height() - 54;
    prevBtn_->setGeometry(22, y, 100, 34);
    // Next and Close share one rectangle, so they would overlap if both were visible. At width 600
    // it starts at 478 and ends 22 pixels from the right edge.
    nextBtn_->setGeometry(width() - 122, y, 100, 34);
    closeBtn_->setGeometry(width() - 122, y, 100, 34);
}

void TutorialViewController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 170));
}

void TutorialViewController::showPage(int page) {
    view_->setCPageNum(page);
    // Pages count from 1 and the list from 0, so page 3 takes entry 2. Outside the range, as with
    // page 1 of an empty list, the old picture stays but the number and buttons are still updated.
    if (page >= 1 && page <= numPages_)
        view_->setPicture(QImage(tutorialFolder() + QLatin1Char('/') + imageList_.at(page - 1)));
    const screens::TutorialButtons b = screens::tutorialButtonsForPage(page, numPages_);
    prevBtn_->setVisible(b.previous);
    nextBtn_->setVisible(b.next);
    closeBtn_->setVisible(b.close);
}

void TutorialViewController::showInView(QWidget* view) {
    if (!view) return;
    if (numPages_ == 0) {
        log("Tutorial", QStringLiteral("no tutorial pictures"));
        return;
    }
    if (delegate_) delegate_->tutorialWillAppear();
    showPage(view_->cPageNum());
    // Changing the parent hides a widget, so show() has to come after this; raise() then lifts the
    // overlay above its new siblings. The assistant is called last, when hasSuperview() can answer
    // true, as it depends on visibility.
    if (parentWidget() != view) setParent(view);
    setGeometry(view->rect());
    show();
    raise();
    TavrelBrain::layoutDidFinished(view_);
    TavrelBrain::lazyFetchDidFinished(view_);
}

// Hides first, so isShown() is already false when the delegate is called. The page number is kept.
void TutorialViewController::hideView() {
    hide();
    if (delegate_) delegate_->tutorialWillDisappear();
}

void TutorialViewController::nextPage() {
    const int p = view_->cPageNum();
    // No wrapping round: with 3 pages, a call on page 3 changes nothing and the assistant is not
    // told.
    if (p >= numPages_) return;
    showPage(p + 1);
    TavrelBrain::lazyFetchDidFinished(view_);
}

void TutorialViewController::prevPage() {
    const int p = view_->cPageNum();
    if (p - 1 <= 0) return;
    showPage(p - 1);
    TavrelBrain::lazyFetchDidFinished(view_);
}

// Going back to page 1 makes the next showInView() start from the beginning, which hideView()
// alone would not do.
void TutorialViewController::close() {
    hideView();
    showPage(1);
}

}  // namespace tavrel
