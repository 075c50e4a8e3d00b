/*
 * Draws the dimming panel with its rounded box, and wraps both as the question view that is shown
 * and hidden on demand. OptionsView asks for its window at each show() and hands it to the panel,
 * which becomes a child of that window and can be destroyed with it, so the view holds the panel
 * through a QPointer and checks it before use. The panel keeps presses to itself, and can cut
 * holes in its own mask over widgets marked to stay live, following them through an event filter.
 */
#include "ui/dialog/OptionsView.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/Stacking.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace geo = dialoggeometry;

PanelBox::PanelBox(Look look, QWidget* parent) : QWidget(parent), look_(look) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of one point leaves room for the 1.5-wide border, which is stroked centred on the
    // path and would be clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    if (look_ == Look::Plain) {
        p.fillPath(path, QColor(0, 0, 0, 178));
        return;
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(52, 62, 84));
    fill.setColorAt(0.12, QColor(24, 30, 44));
    fill.setColorAt(1, QColor(14, 18, 28));
    p.fillPath(path, fill);
    // A faint sheen behind the title.
    QPainterPath sheen;
    sheen.addRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, 40), 9, 9);
    p.fillPath(sheen, QColor(255, 255, 255, 18));
    p.setPen(QPen(QColor(200, 210, 230, 200), 1.5));
    p.drawPath(path);
}

OptionsPanel::OptionsPanel(int tag, PanelBox::Look look, QWidget* parent)
    : QWidget(parent), box_(new PanelBox(look, this)), questionLabel_(new QLabel(box_)) {
    setProperty("tavrelTag", tag);
    setObjectName(tag == overlaytag::kDialog ? QStringLiteral("dialog") : QStringLiteral("optionsView"));
    setGeometry(0, 0, 320, 480);
    setAttribute(Qt::WA_TranslucentBackground);
    box_->setGeometry(geo::optionsBoxFrame().toRect());
    box_->lower();
    questionLabel_->setGeometry(geo::optionsQuestionFrame().toRect());
    questionLabel_->setWordWrap(true);
    questionLabel_->setAlignment(Qt::AlignCenter);
    questionLabel_->setTextFormat(Qt::PlainText);
    questionLabel_->setFont(geo::questionFont());
    questionLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    questionLabel_->setText(QStringLiteral("Avaliable Commands:"));
    questionLabel_->setObjectName(QStringLiteral("questionLabel"));
    hide();
}

void OptionsPanel::showOn(QWidget* window) {
    placeOverlay(this, window);
}

// Letting widgets through lasts for one showing: hiding removes the event filters and the mask, so
// it has to be asked for again next time.
void OptionsPanel::hidePanel() {
    hide();
    setLetsLiveWidgetsThrough(false);
}

// Dropping the old watch list first keeps a widget from being listed twice. The widgets are
// gathered from the parent at this moment, so call this after showOn(), and again if marked
// widgets are added later.
void OptionsPanel::setLetsLiveWidgetsThrough(bool through) {
    stopWatching();
    letThrough_ = through;
    if (through && parentWidget()) {
        for (QWidget* w : parentWidget()->findChildren<QWidget*>())
            if (w->property(kit::kStaysLiveProperty).toBool()) {
                w->installEventFilter(this);
                watched_.append(w);
            }
    }
    updateLiveMask();
}

void OptionsPanel::stopWatching() {
    for (const QPointer<QWidget>& w : std::as_const(watched_))
        if (w) w->removeEventFilter(this);
    watched_.clear();
}

void OptionsPanel::updateLiveMask() {
    QWidget* window = parentWidget();
    if (!letThrough_ || !window) {
        clearMask();
        return;
    }
    // A mask takes the cut-out areas away from both painting and mouse input, so a live widget
    // there appears undimmed and gets its own presses.
    QRegion region(rect());
    for (const QPointer<QWidget>& w : std::as_const(watched_)) {
        if (!w || !w->isVisible()) continue;
        // The hole is found in window coordinates and then shifted into the panel's: on a panel at
        // (0, 0), a widget at (20, 400) is cut out at (20, 400).
        const QRect onWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        region -= onWindow.translated(-pos());
    }
    setMask(region);
}

bool OptionsPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateLiveMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 175));
}

// Touches on the panel stay on the panel: nothing beneath reacts. Presses
// on the box and its labels come here too (they take none themselves).
void OptionsPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (touched_) touched_();
}

OptionsView::OptionsView(std::function<QWidget*()> window, const QString& question, DialogDelegate* delegate)
    : window_(std::move(window)), panel_(new OptionsPanel(overlaytag::kOptions, PanelBox::Look::Plain)),
      delegate_(delegate) {
    panel_->questionLabel()->setText(question);
    panel_->questionLabel()->setAccessibleName(QStringLiteral("Question"));
}

// The panel has no parent until it is first shown, so it is deleted here; the pointer is already
// null if a window took it along.
OptionsView::~OptionsView() { delete panel_.data(); }

void OptionsView::show() {
    if (!panel_) return;
    QWidget* window = panelTargetWindow(window_ ? window_() : nullptr);
    // Without a window nothing is placed, and isShown() keeps its earlier answer.
    if (!window) return;
    panel_->showOn(window);
    isShown_ = true;
}

void OptionsView::hide() {
    if (panel_) panel_->hidePanel();
    isShown_ = false;
}

void OptionsView::setQuestionText(const QString& text) {
    if (panel_) panel_->questionLabel()->setText(text);
}

}  // namespace tavrel
