#pragma once
// The application's one window: the phone's 320 x 480 points, fixed size.
// Overlays and the navigation view are its children; "the window's subviews"
// are its direct child widgets, top-most last.
//
//   kit::Window w;  w.setContentView(nav->view());  w.show();
//   kit::findChildByTag(&w, 999);
#include <QWidget>

namespace tavrel::kit {

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    // The view that fills the window under every overlay (the navigation
    // controller's or the login screen's). The previous one is hidden, not deleted.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }
    // The direct children that are shown, bottom to top.
    QList<QWidget*> subviews() const;

private:
    QWidget* content_ = nullptr;
};

}  // namespace tavrel::kit
