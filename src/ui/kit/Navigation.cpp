/*
 * Keeps a stack of screens and shows the top one between a title bar and a toolbar, sliding views
 * sideways on push and pop. The stack methods change stack_ first and then call transition(),
 * which runs the appear and disappear hooks, places the incoming view in content_, rebuilds both
 * bars through refreshBars() and slides or finishes at once. Bar items are plain models: the bars
 * draw them as buttons, send clicks to trigger() and lay out again on changed(). Controllers,
 * items and views are held in QPointers, so list readers filter out the ones that have died. The
 * navigation view must be loaded before bar_, toolbar_ or content_ is used, hence the bare view()
 * calls.
 */
#include "ui/kit/Navigation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

namespace {
constexpr int kSlideMs = 300;

// The dark edge line goes on the side that faces the content: the bottom row for the title bar,
// the top row for the toolbar.
void paintBar(QWidget* w, const QColor& tint, bool top) {
    QPainter p(w);
    QLinearGradient g(0, 0, 0, w->height());
    g.setColorAt(0, tint.lighter(135));
    g.setColorAt(0.5, tint);
    g.setColorAt(1, tint.darker(125));
    p.fillRect(w->rect(), g);
    p.setPen(tint.darker(170));
    if (top) p.drawLine(0, w->height() - 1, w->width(), w->height() - 1);
    else p.drawLine(0, 0, w->width(), 0);
}

// An explicit width wins, then the picture, then the title. A picture 50 wide is capped at 36 and
// gives 52, one of unknown size gives 30 + 16 = 46, and a title measuring 40 gives 60.
int itemWidth(const BarItem* item, const QFontMetrics& fm) {
    if (item->width() > 0) return item->width();
    if (!item->imageName().isEmpty()) {
        const QSize s = Artwork::naturalSize(item->imageName());
        return (s.isValid() ? qMin(s.width(), 36) : 30) + 16;
    }
    return fm.horizontalAdvance(item->title()) + 20;
}

// Copies the item's present state onto its button, so it can be called again after a change. A
// picture suppresses the title text, and a Done item keeps its own blue whatever the tint.
void styleItemButton(Button* b, BarItem* item, const QColor& tint) {
    b->setImageName(item->imageName());
    b->setText(item->imageName().isEmpty() ? item->title() : QString());
    b->setEnabled(item->isEnabled());
    b->setAccessibleName(item->accessibleName());
    b->setBackgroundColor(item->kind() == BarItem::Done ? QColor(40, 90, 200) : tint.darker(115));
    b->setFocusPolicy(Qt::TabFocus);
}
}  // namespace

// ---- BarItem

BarItem::BarItem(const QString& imageName, QObject* parent) : QObject(parent), image_(imageName) {}

// The factories write the fields directly, so no changed() is emitted while an item is being
// built.
BarItem* BarItem::withTitle(const QString& title, Kind kind, QObject* parent) {
    auto* i = new BarItem(parent);
    i->kind_ = kind;
    i->title_ = title;
    return i;
}

BarItem* BarItem::flexibleSpace(QObject* parent) {
    auto* i = new BarItem(parent);
    i->kind_ = FlexibleSpace;
    return i;
}

BarItem* BarItem::fixedSpace(int width, QObject* parent) {
    auto* i = new BarItem(parent);
    i->kind_ = FixedSpace;
    i->width_ = width;
    return i;
}

// The item keeps just a QPointer to the view. Toolbar::setItems() makes the view a child of the
// toolbar, which then deletes it under Qt's parent rule unless it is moved elsewhere.
BarItem* BarItem::withCustomView(QWidget* view, QObject* parent) {
    auto* i = new BarItem(parent);
    i->kind_ = CustomView;
    i->custom_ = view;
    return i;
}

// These setters emit changed() even when the value is the same, so a slot on changed() that calls
// one of them on the same item would recurse.
void BarItem::setKind(Kind k) { kind_ = k; emit changed(); }
void BarItem::setTitle(const QString& t) { title_ = t; emit changed(); }
void BarItem::setImageName(const QString& name) { image_ = name; emit changed(); }
void BarItem::setEnabled(bool on) { enabled_ = on; emit changed(); }
void BarItem::setWidth(int w) { width_ = w; emit changed(); }

// The last resort is the picture's name up to its first dot: "SpeakerIcon_small.png" is read out
// as "SpeakerIcon_small".
QString BarItem::accessibleName() const {
    if (!accessibleName_.isEmpty()) return accessibleName_;
    if (!title_.isEmpty()) return title_;
    return QString(image_).section(QLatin1Char('.'), 0, 0);
}

// The first match wins. Items start with tag 0, so searching for 0 finds the first untagged one.
BarItem* findBarItemByTag(const QList<BarItem*>& items, int t) {
    for (BarItem* i : items)
        if (i && i->tag() == t) return i;
    return nullptr;
}

// ---- Toolbar

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Toolbar"));
    resize(kScreenWidth, kBarHeight);
}

void Toolbar::setItems(const QList<BarItem*>& items) {
    // A click on one of these buttons may be what led here, so they are deleted later, once
    // control is back in the event loop, and hidden now so that they don't linger beside the new
    // ones.
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it)
        if (it.value()) it.value()->deleteLater(), it.value()->hide();
    buttons_.clear();
    for (const QPointer<BarItem>& old : items_)
        if (old) {
            // An item no longer shown must stop triggering layouts here. Its custom view is hidden
            // only while it is still a child of this toolbar, since another parent may have taken
            // it.
            disconnect(old, nullptr, this, nullptr);
            if (old->customView() && old->customView()->parentWidget() == this) old->customView()->hide();
        }
    items_.clear();
    for (BarItem* item : items) {
        if (!item) continue;
        items_ << item;
        connect(item, &BarItem::changed, this, &Toolbar::relayout);
        // Queued, so that the layout runs after the item's destructor is done; its QPointer then
        // reads null and items() leaves it out.
        connect(item, &QObject::destroyed, this, &Toolbar::relayout, Qt::QueuedConnection);
        if (item->kind() == BarItem::CustomView) {
            if (QWidget* v = item->customView()) {
                v->setParent(this);
                // setParent() hides a widget, so it has to be shown again.
                v->show();
            }
        } else if (item->kind() != BarItem::FlexibleSpace && item->kind() != BarItem::FixedSpace) {
            auto* b = new Button(this);
            // The click goes through trigger(), which also checks that the item is enabled. With
            // the item as receiver, the connection ends when the item dies.
            connect(b, &QAbstractButton::clicked, item, &BarItem::trigger);
            buttons_.insert(item, b);
            b->show();
        }
    }
    relayout();
}

QList<BarItem*> Toolbar::items() const {
    QList<BarItem*> out;
    for (const auto& i : items_)
        if (i) out << i;
    return out;
}

Button* Toolbar::buttonFor(const BarItem* item) const { return buttons_.value(item); }

void Toolbar::setTintColor(const QColor& c) {
    tint_ = c;
    // The layout pass also restyles the buttons, which take their colour from the tint; update()
    // repaints the bar behind them.
    relayout();
    update();
}

void Toolbar::paintEvent(QPaintEvent*) { paintBar(this, tint_, false); }

void Toolbar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

// The first pass measures and counts flexible spaces, the second places. On a bar 320 wide, a
// flexible space and a 46 wide button use 12 + 46 + 6 = 64, leaving 256 for the space; the button
// lands at x = 268 and ends at 314, the right margin.
void Toolbar::relayout() {
    const QList<BarItem*> list = items();
    const int margin = 6, gap = 6;
    int used = 2 * margin, flex = 0;
    QList<int> widths;
    for (BarItem* i : list) {
        int w = 0;
        switch (i->kind()) {
            case BarItem::FlexibleSpace: ++flex; break;
            case BarItem::FixedSpace: w = i->width(); break;
            case BarItem::CustomView: w = i->customView() ? i->customView()->width() : 0; break;
            default: w = itemWidth(i, fontMetrics()); break;
        }
        widths << w;
        used += w;
    }
    if (list.size() > 1) used += gap * (list.size() - 1);
    // When the items need more than the bar has, spare is 0: nothing shrinks and the row runs past
    // the right edge.
    const int spare = qMax(0, width() - used);
    // Without flexible space the items are spread over the bar.
    const int extraGap = flex == 0 && list.size() > 1 ? spare / (list.size() - 1) : 0;
    int x = margin;
    for (int k = 0; k < list.size(); ++k) {
        BarItem* i = list[k];
        int w = widths[k];
        // flex is at least 1 here, because the first pass counted this very item. The division
        // drops any remainder, which stays empty at the right end.
        if (i->kind() == BarItem::FlexibleSpace) w = spare / flex;
        const QRect r(x, (height() - 32) / 2, w, 32);
        if (Button* b = buttonFor(i)) {
            styleItemButton(b, i, tint_);
            b->setGeometry(r);
        } else if (i->kind() == BarItem::CustomView && i->customView()) {
            // A custom view keeps its own size and is just centred vertically, so it should have
            // its size before the layout runs.
            QWidget* v = i->customView();
            v->move(x, (height() - v->height()) / 2);
        }
        // Without flexible space, two 46 wide buttons on a 320 wide bar leave 320 - 110 = 210
        // spare, so the second starts at 6 + 46 + 6 + 210 = 268.
        x += w + gap + extraGap;
    }
}

// ---- ViewController

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    // A Qt parent may have deleted the view already; the QPointer is null then and nothing is
    // deleted twice.
    if (view_) delete view_.data();
}

// view_ is set before viewDidLoad() runs, so that hook may call view(). loadView() must not do so
// before its setView(), or it would recurse. If the view is destroyed from outside, the next call
// loads a new one and viewDidLoad() runs again.
QWidget* ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(new QWidget);
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* v) {
    if (view_ == v) return;
    // Deleted later, because the old view may still be handling an event.
    if (view_) view_->deleteLater();
    view_ = v;
}

void ViewController::loadView() { setView(new QWidget); }

void ViewController::setTitle(const QString& t) {
    title_ = t;
    emit titleChanged();
}

QList<BarItem*> ViewController::toolbarItems() const {
    QList<BarItem*> out;
    for (const auto& i : toolbarItems_)
        if (i) out << i;
    return out;
}

// The toolbar is not touched here. The navigation controller listens to the signal for its top
// controller, and the items of the others are read when they come on top.
void ViewController::setToolbarItems(const QList<BarItem*>& items) {
    toolbarItems_.clear();
    for (BarItem* i : items) toolbarItems_ << i;
    emit toolbarItemsChanged();
}

// ---- NavigationBar

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Navigation bar"));
    resize(kScreenWidth, kBarHeight);
    back_ = new Button(this);
    back_->setAccessibleName(tr("Back"));
    back_->setFocusPolicy(Qt::TabFocus);
    back_->hide();
    connect(back_, &QAbstractButton::clicked, this, &NavigationBar::backRequested);
    title_ = new Label(this);
    title_->setFont(kit::font(13, true));
    title_->setAlignment(Qt::AlignCenter);
    title_->setTextColor(Qt::white);
}

Button* NavigationBar::makeItemButton(BarItem* item) {
    auto* b = new Button(this);
    connect(b, &QAbstractButton::clicked, item, &BarItem::trigger);
    // The button is the context object, so this connection goes away with the button and the
    // lambda never sees a deleted one.
    connect(item, &BarItem::changed, b, [this, b, item] {
        styleItemButton(b, item, tint_);
        relayout();
    });
    styleItemButton(b, item, tint_);
    b->show();
    return b;
}

// Rebuilds the bar's contents from scratch for the new top controller. A title view or an item is
// optional, and a left item takes the place of the back button.
void NavigationBar::showController(ViewController* top, ViewController* previous) {
    if (titleView_ && titleView_->parentWidget() == this) titleView_->hide();
    delete left_.data();
    delete right_.data();
    titleView_ = nullptr;
    leftItem_ = rightItem_ = nullptr;
    title_->setText(top ? top->title() : QString());
    title_->setAccessibleName(title_->text());
    if (!top) {
        back_->hide();
        relayout();
        return;
    }
    NavigationItem& ni = top->navigationItem();
    if (ni.titleView) {
        titleView_ = ni.titleView;
        titleView_->setParent(this);
        titleView_->show();
    }
    if (ni.leftItem) {
        leftItem_ = ni.leftItem;
        left_ = makeItemButton(ni.leftItem);
    }
    if (ni.rightItem) {
        rightItem_ = ni.rightItem;
        right_ = makeItemButton(ni.rightItem);
    }
    const bool showBack = previous && !ni.hidesBackButton && !ni.leftItem;
    if (showBack) {
        // The label is the previous screen's backTitle, then its title, then "Back" when both are
        // empty or the text is wider than 90 pixels. The accessible name stays "Back" in each
        // case.
        QString t = previous->navigationItem().backTitle;
        if (t.isEmpty()) t = previous->title();
        if (t.isEmpty() || fontMetrics().horizontalAdvance(t) > 90) t = tr("Back");
        back_->setText(QStringLiteral("\u2039 ") + t);
        back_->setAccessibleName(tr("Back"));
        back_->setBackgroundColor(tint_.darker(115));
    }
    // Must come before relayout(), which reserves room on the left according to whether the back
    // button is hidden.
    back_->setVisible(showBack);
    relayout();
}

Button* NavigationBar::buttonFor(const BarItem* item) const {
    // The null check keeps a null argument from matching an empty slot.
    if (item && item == leftItem_) return left_;
    if (item && item == rightItem_) return right_;
    return nullptr;
}

void NavigationBar::setTintColor(const QColor& c) {
    tint_ = c;
    back_->setBackgroundColor(c.darker(115));
    update();
}

void NavigationBar::paintEvent(QPaintEvent*) { paintBar(this, tint_, true); }

void NavigationBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void NavigationBar::relayout() {
    const int h = 30, y = (height() - h) / 2;
    int leftEdge = 5, rightEdge = width() - 5;
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the window is not yet shown.
    QWidget* leftW = left_ ? static_cast<QWidget*>(left_.data()) : (!back_->isHidden() ? back_ : nullptr);
    if (leftW) {
        const int w = left_ ? itemWidth(leftItem_, fontMetrics()) : back_->fontMetrics().horizontalAdvance(back_->text()) + 18;
        leftW->setGeometry(leftEdge, y, w, h);
        leftEdge += w + 5;
    }
    if (right_) {
        const int w = itemWidth(rightItem_, fontMetrics());
        right_->setGeometry(rightEdge - w, y, w, h);
        rightEdge -= w + 5;
    }
    // The title stays centred on the bar, narrowed only as much as the side items need.
    const int half = qMax(0, qMin(width() / 2 - leftEdge, rightEdge - width() / 2));
    // With a back button 60 wide on a 320 wide bar, leftEdge is 70 and rightEdge 315. half is the
    // smaller of 90 and 155, so the title spans 70 to 250 and its centre stays at 160.
    const QRect middle(width() / 2 - half, 0, 2 * half, height());
    title_->setGeometry(middle);
    title_->setVisible(!titleView_);
    if (titleView_) {
        const QSize s = titleView_->size().boundedTo(QSize(middle.width(), height()));
        titleView_->setGeometry(QRect(QPoint(width() / 2 - s.width() / 2, (height() - s.height()) / 2), s));
    }
}

// ---- NavigationController

class NavigationViewWidget : public QWidget {
public:
    explicit NavigationViewWidget(NavigationController* nav) : nav_(nav) {
        resize(kScreenWidth, kScreenHeight);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (nav_) nav_->relayout();
    }

private:
    QPointer<NavigationController> nav_;
};

// With a root given, the view is loaded and the root appears inside this constructor. A subclass's
// loadView() is not reached from here, and didShowViewController is emitted before anyone can
// connect to it.
NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent) {
    if (root) setRootViewController(root);
}

NavigationController::~NavigationController() {
    // The controllers' views live in our view; give them back before it goes.
    for (const auto& vc : stack_)
        if (vc && vc->view_ && vc->view_->parentWidget() == content_) {
            vc->view_->hide();
            vc->view_->setParent(nullptr);
        }
}

void NavigationController::loadView() {
    auto* v = new NavigationViewWidget(this);
    // Created before the bars, so the bars are stacked above it. The screens' views are its
    // children and are clipped to it as they slide.
    content_ = new QWidget(v);
    bar_ = new NavigationBar(v);
    toolbar_ = new Toolbar(v);
    // Goes through the virtual method, so a subclass's override also handles taps on the back
    // button.
    connect(bar_, &NavigationBar::backRequested, this, [this] { popViewControllerAnimated(true); });
    setView(v);
    relayout();
}

// At 320 by 480 with both bars shown this is 0, 44, 320 x 392; hiding the toolbar makes it 436
// high. Before the view is loaded the phone's screen size stands in.
QRect NavigationController::contentRect() const {
    const int top = barHidden_ ? 0 : kBarHeight;
    const int h = (view_ ? view_->height() : kScreenHeight) - top - (toolbarHidden_ ? 0 : kBarHeight);
    return QRect(0, top, view_ ? view_->width() : kScreenWidth, qMax(0, h));
}

void NavigationController::relayout() {
    if (!view_ || !content_) return;
    const int w = view_->width(), h = view_->height();
    bar_->setGeometry(0, 0, w, kBarHeight);
    bar_->setVisible(!barHidden_);
    toolbar_->setGeometry(0, h - kBarHeight, w, kBarHeight);
    toolbar_->setVisible(!toolbarHidden_);
    content_->setGeometry(contentRect());
    // While a slide runs the views are left alone, since setting their geometry would throw them
    // back to the origin halfway.
    for (const auto& vc : stack_)
        if (vc && vc->view_ && vc->view_->parentWidget() == content_ && !transitions_)
            vc->view_->setGeometry(content_->rect());
}

void NavigationController::setToolbarHidden(bool hidden) {
    view();
    toolbarHidden_ = hidden;
    relayout();
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    view();
    barHidden_ = hidden;
    relayout();
}

void NavigationController::setTintColor(const QColor& c) {
    view();
    bar_->setTintColor(c);
    toolbar_->setTintColor(c);
}

// Skips controllers that were destroyed while on the stack. The pop methods count this list, not
// stack_, to decide whether anything is left to pop.
QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& vc : stack_)
        if (vc) out << vc;
    return out;
}

ViewController* NavigationController::topViewController() const {
    for (auto it = stack_.crbegin(); it != stack_.crend(); ++it)
        if (*it) return *it;
    return nullptr;
}

ViewController* NavigationController::rootViewController() const {
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.first();
}

void NavigationController::setRootViewController(ViewController* root) {
    view();
    ViewController* old = topViewController();
    for (const auto& vc : stack_)
        if (vc) vc->nav_ = nullptr;
    stack_.clear();
    if (!root) return;
    root->nav_ = this;
    stack_ << root;
    // Direction 0 means no slide. old may be the same controller as root; transition() then treats
    // it as having no outgoing view, so it isn't hidden.
    transition(old, root, 0, false);
}

void NavigationController::pushViewController(ViewController* vc, bool animated) {
    if (!vc || viewControllers().contains(vc)) return;
    view();
    ViewController* from = topViewController();
    // Set before transition(), so the new screen can reach navigationController() from
    // viewWillAppear().
    vc->nav_ = this;
    stack_ << vc;
    transition(from, vc, +1, animated);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated) {
    const auto list = viewControllers();
    if (list.size() < 2) return nullptr;
    ViewController* top = list.last();
    // Must happen before transition(): refreshBars() reads the stack to find the new top, and the
    // outgoing view is hidden only if its controller is no longer on top.
    stack_.removeAll(top);
    transition(top, list[list.size() - 2], -1, animated);
    top->nav_ = nullptr;
    return top;
}

QList<ViewController*> NavigationController::popToRootViewControllerAnimated(bool animated) {
    const auto list = viewControllers();
    if (list.size() < 2) return {};
    QList<ViewController*> popped = list.mid(1);
    stack_ = {list.first()};
    ViewController* top = popped.last();
    // With A, B, C on the stack, C slides away to show A. B's view is just hidden, and B gets no
    // disappear calls.
    for (ViewController* vc : popped) {
        if (vc != top && vc->view_) vc->view_->hide();
    }
    transition(top, list.first(), -1, animated);
    for (ViewController* vc : popped) vc->nav_ = nullptr;
    return popped;
}

void NavigationController::refreshBars() {
    const auto list = viewControllers();
    ViewController* top = list.isEmpty() ? nullptr : list.last();
    bar_->showController(top, list.size() > 1 ? list[list.size() - 2] : nullptr);
    toolbar_->setItems(top ? top->toolbarItems() : QList<BarItem*>{});
    // Old connections are dropped before the top's are made; otherwise each refresh would add
    // another and one change would be handled several times.
    for (ViewController* vc : list) {
        disconnect(vc, &ViewController::toolbarItemsChanged, this, nullptr);
        disconnect(vc, &ViewController::titleChanged, this, nullptr);
    }
    if (top) {
        connect(top, &ViewController::toolbarItemsChanged, this, [this, top] {
            // A popped controller is no longer in the list above, so its connection can outlast
            // the pop; this check ignores its later item changes.
            if (topViewController() == top) toolbar_->setItems(top->toolbarItems());
        });
        connect(top, &ViewController::titleChanged, this, [this] { refreshBars(); });
    }
}

void NavigationController::transition(ViewController* from, ViewController* to, int direction, bool animated) {
    QWidget* toView = to ? to->view() : nullptr;
    // Reads view_ directly, so that a controller whose view was never loaded doesn't load it just
    // to leave.
    QWidget* fromView = from && from != to ? from->view_.data() : nullptr;
    if (fromView) from->viewWillDisappear(animated);
    if (toView) {
        // Called before refreshBars(), so a title or toolbar items set in this hook are on the
        // bars when the slide begins.
        to->viewWillAppear(animated);
        if (toView->parentWidget() != content_) toView->setParent(content_);
        toView->setGeometry(content_->rect());
        toView->show();
        toView->raise();
    }
    refreshBars();
    const int w = content_->width();
    auto finish = [this, from, to, fromView, animated, direction] {
        if (fromView && topViewController() != from) fromView->hide();
        if (fromView) fromView->move(0, 0);
        if (from && from != to) from->viewDidDisappear(animated);
        if (to) {
            if (to->view_) to->view_->move(0, 0);
            to->viewDidAppear(animated);
            emit didShowViewController(to);
        }
        (void)direction;
    };
    // These cases finish before the call returns, so with an animation scale of 0 the appear hooks
    // and didShowViewController have already run when a push or pop returns.
    if (!animated || direction == 0 || scaledDuration(kSlideMs) <= 0 || !toView) {
        finish();
        return;
    }
    ++transitions_;
    QPointer<NavigationController> self(this);
    QPointer<ViewController> fromGuard(from), toGuard(to);
    // With w = 320, a push starts the new view at x = 320 and sends the old one to -320; a pop
    // starts the uncovered view at -320 and sends the old one to 320.
    toView->move(direction * w, 0);
    if (fromView) animate(fromView, "pos", QPoint(-direction * w, 0), kSlideMs);
    // The end of the incoming view's slide closes the transition for both views. The navigation
    // controller may be gone by then, so self is checked before its members are touched.
    animate(toView, "pos", QPoint(0, 0), kSlideMs, [self, fromGuard, toGuard, finish] {
        if (!self) return;
        --self->transitions_;
        if (fromGuard || toGuard) finish();
    });
}

}  // namespace tavrel::kit
