/*
 * Keeps one content view filling a black, fixed-size window beneath its other children, and lists
 * the children that aren't hidden.
 */
#include "ui/kit/Window.h"

#include "ui/kit/Kit.h"

namespace tavrel::kit {

Window::Window(QWidget* parent) : QWidget(parent) {
    setFixedSize(kScreenWidth, kScreenHeight);
    setWindowTitle(QStringLiteral("Tavrel"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

void Window::setContentView(QWidget* view) {
    if (content_ == view) return;
    if (content_ && content_->parentWidget() == this) content_->hide();
    content_ = view;
    if (!view) return;
    if (view->parentWidget() != this) view->setParent(this);
    view->setGeometry(rect());
    view->show();
    view->lower();
}

QList<QWidget*> Window::subviews() const {
    QList<QWidget*> out;
    // Qt moves a widget within children() on raise() and lower(), so this order is the stacking
    // order. isVisible() would be false for every child until the window is shown.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && !w->isWindow()) out << w;
    return out;
}

}  // namespace tavrel::kit
