/*
 * Shows an item's text one page at a time under a header box, with the page number in a footer. A
 * paginator splits the text to fit the body box and reports back page by page, and those reports
 * fill the text views and the page label. At most three text views exist, reused by page number
 * modulo 3 for the current page and its neighbours. A vertical swipe on the body turns the page:
 * the old page is captured, the new one put in place, and the capture curls away over it. A
 * subclass adds a picture.
 */
#include "ui/pagers/HeaderBodySingleItemView.h"

#include <QLabel>
#include <QTextLayout>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "platform/audio/AudioManager.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

using namespace pagers;

namespace {

const QString kFontName = QStringLiteral("Helvetica");

// Plain text format keeps any markup in an item's data as typed characters. The caller gives only
// the horizontal alignment; vertical centring is added here.
QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment, int size, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(paginationFont(kFontName, size));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The old text page curling away over the new one: the part not yet turned
// stays flat, a fold shows its back, and the new page shows through.
class CurlOverlay : public QWidget {
public:
    CurlOverlay(QWidget* parent) : QWidget(parent) {
        // Lets presses pass through the overlay to the body box beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    // Takes its size from the parent at each turn, so a body box resized since the last turn is
    // still covered. The raise puts it above the text pages.
    void begin(const QPixmap& old, bool up) {
        old_ = old;
        up_ = up;
        progress_ = 0;
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }
    void setProgress(double p) {
        progress_ = p;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (old_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        // The fold line runs from the bottom edge to the right edge (up) or
        // from the top edge to the right edge (down), moving across the page.
        const double t = std::clamp(progress_, 0.0, 1.0) * 1.6;
        // In a 300x400 box, progress 0.5 gives t = 0.8, so ax = 60 and, turning up, by = 80: the
        // fold line runs from (60, 400) to (300, 80). Once t passes 1 these points leave the page,
        // which is why the polygon below clamps them.
        const double ax = w * (1 - t), ay = up_ ? h : 0;                // on the bottom or top edge
        const double bx = w, by = up_ ? h * (1 - t) : h * t;             // on the right edge
        QPolygonF flat;
        if (up_)
            flat << QPointF(0, 0) << QPointF(w, 0) << QPointF(bx, std::max(0.0, by)) << QPointF(std::max(0.0, ax), ay)
                 << QPointF(0, h);
        else
            flat << QPointF(0, h) << QPointF(w, h) << QPointF(bx, std::min(h, by)) << QPointF(std::max(0.0, ax), ay)
                 << QPointF(0, 0);
        QPainterPath clip;
        clip.addPolygon(flat);
        painter.setClipPath(clip);
        painter.drawPixmap(0, 0, old_);
        // The clip must go before the fold is drawn: on an upward turn its third corner lies
        // beyond the fold line, at about (292, 324) in the example above, and would be cut off.
        painter.setClipping(false);
        // The page's back: a light triangle folded over the flat part.
        if (t > 0 && t < 1.6) {
            // Drawn only strictly between the two ends, so neither the first nor the last position
            // of a turn shows a fold.
            QPolygonF fold;
            fold << QPointF(ax, ay) << QPointF(bx, by) << QPointF(ax + (bx - ax) * 0.5 - (by - ay) * 0.35,
                                                                  ay + (by - ay) * 0.5 + (bx - ax) * 0.35 * (up_ ? 1 : -1));
            QLinearGradient g(QPointF(ax, ay), QPointF(bx, by));
            g.setColorAt(0, QColor(250, 250, 250));
            g.setColorAt(1, QColor(190, 190, 190));
            painter.setPen(QPen(QColor(150, 150, 150), 0.5));
            painter.setBrush(g);
            painter.drawPolygon(fold);
        }
    }

private:
    QPixmap old_;
    bool up_ = true;
    double progress_ = 0;
};

// The item's picture, fitted into a rounded box.
class IconBox : public QWidget {
public:
    // The translucent background lets whatever lies behind show around the picture and at its
    // rounded corners.
    explicit IconBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }
    QImage image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // A 400x300 picture in an 80x80 box becomes 80x60 with 10 free above and below. The clip
        // follows that rectangle, so the picture's corners are rounded even when it does not fill
        // the box.
        const QSizeF s = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF r((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
        QPainterPath clip;
        clip.addRoundedRect(r, 10, 10);
        p.setClipPath(clip);
        p.drawImage(r, image_);
    }

private:
    QImage image_;
};

}  // namespace

const QColor HeaderBodySingleItemView::kHeaderColor = QColor::fromRgbF(0.43f, 0.52f, 0.64f);
const QColor HeaderBodySingleItemView::kBodyColor = QColor::fromRgbF(0.87f, 0.87f, 0.87f);
const QColor HeaderBodySingleItemView::kFooterColor = QColor(214, 221, 232);

// ---------------------------------------------------------------- text page

TavrelTextView::TavrelTextView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(kit::toRect(frame));
    // Presses must reach the body box, whose event filter follows the swipe.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    font_ = paginationFont(kFontName, HeaderBodySingleItemView::kFontSize);
}

void TavrelTextView::setText(const QString& text) {
    text_ = text;
    // The text is painted by hand, so the accessible name is what exposes it to assistive tools.
    setAccessibleName(text);
    update();
}

void TavrelTextView::setFont(const QFont& font) {
    font_ = font;
    update();
}

void TavrelTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), HeaderBodySingleItemView::kBodyColor);
    p.setPen(Qt::black);
    p.setFont(font_);
    // Laid out as the paginator measured it: whole lines, words kept whole;
    // the space after the full stop that ended the page before is not shown.
    QString text = text_;
    while (text.startsWith(QLatin1Char(' '))) text.remove(0, 1);
    // QTextLayout lays out a single paragraph and breaks at a line separator, not at a newline
    // character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font_);
    QTextOption option;
    // Breaks fall between words; a word is split only when it does not fit on a line by itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // Each line needs its width before its height and the start of the next line are known.
    // createLine returns an invalid line once the text is used up, which also ends the loop at
    // once for empty text.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
}

RoundedBox::RoundedBox(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    // Without this the corners outside the rounded shape could be filled with a background.
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

// ---------------------------------------------------------------- page

HeaderBodySingleItemView::HeaderBodySingleItemView(const QRectF& frame, QWidget* parent,
                                                   std::shared_ptr<const TextMeasure> measure)
    : TavrelItemView(kit::toRect(frame), parent), paginator_(std::make_unique<UIPaginator>(std::move(measure))) {
    headerView_ = new RoundedBox(kHeaderColor, this);
    headerView_->setObjectName(QStringLiteral("headerView"));
    bodyView_ = new RoundedBox(kBodyColor, this);
    bodyView_->setObjectName(QStringLiteral("bodyView"));
    bodyView_->setAccessibleName(QStringLiteral("Item text"));
    bodyView_->setAttribute(Qt::WA_AcceptTouchEvents);
    // The body box's mouse events are watched from here, see eventFilter.
    bodyView_->installEventFilter(this);
    // A child of the body box, so it covers the text pages but neither the header nor the footer.
    curl_ = new CurlOverlay(bodyView_);
    // The footer sits on the screen's dark background.
    pageNumberLabel_ = makeLabel(this, Qt::AlignLeft, 12, kFooterColor);
    pageNumberLabel_->setObjectName(QStringLiteral("pageNumberLabel"));
    infoLabel_ = makeLabel(this, Qt::AlignRight, 12, kFooterColor);
    infoLabel_->setObjectName(QStringLiteral("infoLabel"));
    hiddenItemIndexLabel_ = makeLabel(this, Qt::AlignRight, 12, Qt::black);
    hiddenItemIndexLabel_->hide();
    // Must run before the preferences are handed over, since it computes the text rectangle they
    // carry as the window size.
    layoutParts();
    paginator_->setDelegate(this);
    paginator_->setPaginationPrefrenses(preferences());
}

// The delegate is removed before cancelling, so the paginator cannot call back into a view being
// destroyed. An animation stopped before its end does not emit finished, so turnFinished is not
// run from here.
HeaderBodySingleItemView::~HeaderBodySingleItemView() {
    paginator_->setDelegate(nullptr);
    paginator_->cancel();
    if (turnAnimation_) turnAnimation_->stop();
}

// The window size is the text rectangle inside the body box, not the box itself, so pageRect_ has
// to be current.
QVariantMap HeaderBodySingleItemView::preferences() const {
    return {{QString::fromLatin1(UIPaginator::kWindowSize), pageRect_.size()},
            {QString::fromLatin1(UIPaginator::kFontSize), kFontSize},
            {QString::fromLatin1(UIPaginator::kFontName), kFontName}};
}

void HeaderBodySingleItemView::layoutParts() {
    const SingleItemFrames f = framesFor(QRectF(0, 0, width(), height()));
    headerView_->setGeometry(kit::toRect(f.header));
    bodyView_->setGeometry(kit::toRect(f.body));
    // A little taller than the footer's 15 points, so descenders are not cut.
    pageNumberLabel_->setGeometry(kit::toRect(f.pageNumberLabel.adjusted(0, -1, 0, 3)));
    infoLabel_->setGeometry(kit::toRect(f.infoLabel.adjusted(0, -1, 0, 3)));
    hiddenItemIndexLabel_->setGeometry(kit::toRect(f.hiddenItemIndexLabel));
    // Header lines follow the header box.
    const QList<QLabel*> lines = headerLabels();
    for (int k = 0; k < lines.size(); ++k)
        lines[k]->setGeometry(kit::toRect(headerLineFrame(f.header.size(), k, int(lines.size()))));
    const QSizeF body = f.body.size();
    // Splitting again is costly and returns to the first page, so it is tied to a real change of
    // the body's size. The first layout only records the size, as the constructor passes the
    // preferences itself.
    if (body != bodySize_) {
        const bool first = bodySize_.isEmpty();
        bodySize_ = body;
        pageRect_ = textPageRect(body);
        for (TavrelTextView* v : std::as_const(pagesViews_)) v->setGeometry(kit::toRect(pageRect_));
        // A new window for the text: the pages held are split again.
        if (!first) paginator_->repaginateWithPreferences(preferences());
    }
}

void HeaderBodySingleItemView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    layoutParts();
}

// Every label in the header box counts as a header line, so a label added there for another
// purpose would be laid out and removed with them.
QList<QLabel*> HeaderBodySingleItemView::headerLabels() const {
    QList<QLabel*> out;
    for (QObject* child : headerView_->children())
        if (auto* l = qobject_cast<QLabel*>(child)) out << l;
    return out;
}

// Replaces all header lines. The full line is kept as accessible name and tooltip, since the text
// shown may be shortened.
void HeaderBodySingleItemView::setHeaderData(const QStringList& lines) {
    headerDataArray_ = lines;
    for (QLabel* l : headerLabels()) {
        l->hide();
        l->deleteLater();
        // Detaching takes the old label out of the header's children immediately; otherwise
        // headerLabels would count it among the new lines until the deferred deletion.
        l->setParent(nullptr);
    }
    const int n = int(lines.size());
    for (int k = 0; k < n; ++k) {
        QLabel* label = makeLabel(headerView_, Qt::AlignLeft, 14, Qt::white);
        const QRect frame = kit::toRect(headerLineFrame(headerView_->size(), k, n));
        // A line with room for more than one row of text (a joke's question
        // alone in the box) wraps; whatever does not fit ends with "…".
        const int rows = std::max(1, frame.height() / QFontMetrics(label->font()).lineSpacing());
        // A frame 60 high with a line spacing of 17 has room for 3 rows and wraps. A frame lower
        // than one row still counts as 1 and does not wrap.
        label->setWordWrap(rows > 1);
        label->setText(kit::elideLines(lines[k], label->font(), frame.width(), rows));
        label->setAccessibleName(lines[k]);
        label->setToolTip(lines[k]);
        label->setGeometry(frame);
        label->show();
    }
}

void HeaderBodySingleItemView::setInfoText(const QString& text) { infoLabel_->setText(text); }

QString HeaderBodySingleItemView::infoText() const { return infoLabel_->text(); }

void HeaderBodySingleItemView::setItemIndexShown(int index) {
    setItemIndex(index);
    hiddenItemIndexLabel_->setText(QStringLiteral("Index %1").arg(index));
}

// A null string, unlike an empty one, blanks the existing pages right away. With other text the
// old pages stay until the paginator reports new ones. The text goes to the paginator in each
// case.
void HeaderBodySingleItemView::setBodyText(const QString& text) {
    if (text.isNull())
        for (TavrelTextView* v : std::as_const(pagesViews_)) v->setText(QStringLiteral(""));
    paginator_->submitText(text);
}

// ---------------------------------------------------------------- splitting

void HeaderBodySingleItemView::splitCompletePage(int page, int total) {
    // Called for each page as it is split off. Only a page that is on screen or just before it is
    // loaded, together with its predecessor; later pages wait for a turn or for splitCompleted.
    splitting_ = true;
    if (page == currentShowingPage_ || page == currentShowingPage_ - 1) {
        loadBodyViewWithPage(page);
        loadBodyViewWithPage(page - 1);
    }
    // The first page of a split takes the view back to page 0, whichever page was showing.
    if (page == 0) {
        hideLoadingInBodyView();
        showPageNumder(0);
    }
    // Stored after the loads above, which were therefore checked against the count held before
    // this call. The question mark in the label tells that the total may still grow;
    // splitCompleted drops it.
    numPages_ = total;
    pageNumberLabel_->setText(QStringLiteral("Page %1/%2?").arg(currentShowingPage_ + 1).arg(numPages_));
}

// The total is stored first because loadBodyViewWithPage checks against it. Neighbours that do not
// exist are ignored there: on page 0 of 1, both -1 and 1 are passed over.
void HeaderBodySingleItemView::splitCompleted(int total) {
    splitting_ = false;
    numPages_ = total;
    // The neighbours were shown with the unsplit rest while splitting.
    for (int p = currentShowingPage_ - 1; p <= currentShowingPage_ + 1; ++p) loadBodyViewWithPage(p);
    pageNumberLabel_->setText(pageNumberText());
}

// Pages are counted from 0 inside and from 1 on screen: index 2 of 5 reads "Page 3/5".
QString HeaderBodySingleItemView::pageNumberText() const {
    return QStringLiteral("Page %1/%2").arg(currentShowingPage_ + 1).arg(numPages_);
}

QString HeaderBodySingleItemView::pageNumberLabelText() const { return pageNumberLabel_->text(); }

void HeaderBodySingleItemView::setCurrentShowingPage(int page) {
    if (page == currentShowingPage_) return;
    currentShowingPage_ = page;
    pageNumberLabel_->setText(pageNumberText());
}

// Brings a page to the front with its neighbours ready behind it. A page outside the current count
// is ignored and the view stays as it is.
void HeaderBodySingleItemView::showPageNumder(int page) {
    if (page < 0 || page >= numPages_) return;
    bodyView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Three pages in a row have three different remainders, so none overwrites another: 3, 4 and 5
    // use views 0, 1 and 2. Moving on to page 5 gives view 0, which held page 3, the text of page
    // 6.
    loadBodyViewWithPage(page - 1);
    loadBodyViewWithPage(page);
    loadBodyViewWithPage(page + 1);
    // The page goes above its neighbours first, then the overlay above the page; in the other
    // order the page would hide the curl.
    if (TavrelTextView* v = pagesViews_.value(page % 3)) v->raise();
    curl_->raise();
    setCurrentShowingPage(page);
    // During a turn the touches stay off until turnFinished turns them on again.
    if (!turning_) bodyView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// Creates the view for a page on first use and afterwards only replaces its text. The text is
// fetched on every call, since a new split can change what a page holds.
void HeaderBodySingleItemView::loadBodyViewWithPage(int page) {
    if (page < 0 || page >= numPages_) return;
    const int key = page % 3;
    TavrelTextView* view = pagesViews_.value(key);
    if (!view) {
        view = new TavrelTextView(pageRect_, bodyView_);
        view->setFont(paginationFont(kFontName, kFontSize));
        pagesViews_.insert(key, view);
        // New children are stacked on top, so the view is moved under the overlay.
        view->stackUnder(curl_);
        view->show();
        // A neighbour made after the page on screen must not cover it.
        if (page != currentShowingPage_)
            if (TavrelTextView* front = frontTextPage(); front && front != view) view->stackUnder(front);
    }
    view->setText(paginator_->getTextOfPage(page));
}

// Null until the view for the current page has been made.
TavrelTextView* HeaderBodySingleItemView::frontTextPage() const { return pagesViews_.value(currentShowingPage_ % 3); }

// ---------------------------------------------------------------- turning

void HeaderBodySingleItemView::bodyViewUpSwipe() {
    // A finger moving up goes forward; on the last page, index 2 of 3, nothing happens.
    if (currentShowingPage_ < numPages_ - 1) turn(+1);
}

void HeaderBodySingleItemView::bodyViewDownSwipe() {
    // A finger moving down goes back; on page 0 nothing happens.
    if (currentShowingPage_ > 0) turn(-1);
}

void HeaderBodySingleItemView::turn(int step) {
    // One turn at a time: the body box ignores touches while a page turns.
    if (turning_) return;
    turning_ = true;
    bodyView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Captured before showPageNumder changes the body box; afterwards the old page could no longer
    // be drawn. The delegate is likewise told while the old page number is still current.
    const QPixmap old = bodyView_->grab();
    if (delegate()) delegate()->tavrelItemViewWillChangePageFrom(this, currentShowingPage_);
    showPageNumder(currentShowingPage_ + step);
    AudioManager::playSound(QStringLiteral("page_turn"));
    auto* curl = static_cast<CurlOverlay*>(curl_);
    const int ms = kit::scaledDuration(kTurnMs);
    // When the scaled duration is zero there is no animation to end the turn, so it is finished
    // here and the overlay is never shown.
    if (ms <= 0) {
        turnFinished();
        return;
    }
    curl->begin(old, step > 0);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    // The overlay is the context object, so the connection ends if it is destroyed first.
    connect(animation, &QVariantAnimation::valueChanged, curl, [curl](const QVariant& v) { curl->setProgress(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] { turnFinished(); });
    turnAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The turn is over before the delegate hears of it, so a delegate that asks for another page from
// this callback is not turned away by the check in turn.
void HeaderBodySingleItemView::turnFinished() {
    curl_->hide();
    turning_ = false;
    bodyView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (delegate()) delegate()->tavrelItemViewContentPageChangedTo(this, currentShowingPage_);
}

// ---------------------------------------------------------------- appearance

void HeaderBodySingleItemView::viewWillAppear() { paginator_->start(); }

// The counterpart of viewWillAppear: a split still running is cancelled when the view leaves the
// screen.
void HeaderBodySingleItemView::viewWillDisappear() { paginator_->cancel(); }

// ---------------------------------------------------------------- touches

bool HeaderBodySingleItemView::eventFilter(QObject* watched, QEvent* event) {
    // Events are only observed: they go on to the base class, whose answer decides whether they
    // are consumed. Moves count only while the left button is held.
    if (watched == bodyView_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: touchesBegan(static_cast<QMouseEvent*>(event)->position()); break;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)
                touchesMoved(static_cast<QMouseEvent*>(event)->position());
            break;
        case QEvent::MouseButtonRelease: touchesEnded(); break;
        default: break;
        }
    }
    return TavrelItemView::eventFilter(watched, event);
}

// The position (0, 0) doubles as "no swipe in progress" for the methods below.
void HeaderBodySingleItemView::touchesBegan(QPointF position) { startTouchPosition_ = position; }

void HeaderBodySingleItemView::touchesMoved(QPointF position) {
    // A move outside the box is ignored but keeps the start, so a swipe that comes back inside can
    // still complete.
    if (!QRectF(QPointF(0, 0), QSizeF(bodyView_->size())).contains(position)) return;
    if (startTouchPosition_ == QPointF(0, 0)) return;
    const double dy = position.y() - startTouchPosition_.y();
    if (std::abs(dy) < kSwipeDistance) return;
    const bool fingerMovedDown = startTouchPosition_.y() < position.y();
    // Cleared before the page turns, so one press turns one page at most however far the finger
    // goes on. From y = 300 to y = 100 the difference is -200; if that reaches kSwipeDistance, it
    // is an up swipe and the next page comes.
    startTouchPosition_ = QPointF(0, 0);
    if (fingerMovedDown)
        bodyViewDownSwipe();
    else
        bodyViewUpSwipe();
}

void HeaderBodySingleItemView::touchesEnded() { startTouchPosition_ = QPointF(0, 0); }

void HeaderBodySingleItemView::touchesCancelled() { startTouchPosition_ = QPointF(0, 0); }

// ---------------------------------------------------------------- with icon

ImageBodySingleItemView::ImageBodySingleItemView(const QRectF& frame, QWidget* parent,
                                                 std::shared_ptr<const TextMeasure> measure)
    : HeaderBodySingleItemView(frame, parent, std::move(measure)) {
    iconView_ = new IconBox(this);
    iconView_->setObjectName(QStringLiteral("iconView"));
    iconView_->setAccessibleName(QStringLiteral("Item picture"));
    layoutParts();
    iconView_->setGeometry(kit::toRect(imageItemIconFrame(QRectF(0, 0, width(), height()))));
}

// The picture's frame is set apart from layoutParts, so it has to follow each resize here. The
// null check covers a call before the icon box exists.
void ImageBodySingleItemView::resizeEvent(QResizeEvent* event) {
    HeaderBodySingleItemView::resizeEvent(event);
    if (iconView_) iconView_->setGeometry(kit::toRect(imageItemIconFrame(QRectF(0, 0, width(), height()))));
}

// The cast relies on the constructor having made iconView_ an IconBox. A null image leaves the box
// empty.
void ImageBodySingleItemView::setIcon(const QImage& image) { static_cast<IconBox*>(iconView_)->setImage(image); }

QImage ImageBodySingleItemView::icon() const { return static_cast<IconBox*>(iconView_)->image(); }

}  // namespace tavrel
