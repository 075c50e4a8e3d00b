#pragma once
// Screens and the navigation between them: view controllers, the
// navigation controller with its title bar (title, back button, left and
// right items, a custom title view) and its toolbar (bar items with flexible
// space).
//
//   class MyScreen : public kit::ViewController {
//       void loadView() override { setView(new MyView); }      // optional
//       void viewWillAppear(bool animated) override { ... }
//   };
//   auto* nav = new kit::NavigationController(root);   // root is not owned
//   window->setContentView(nav->view());
//   nav->pushViewController(screen, true);               // slides in from the right
//   nav->popViewControllerAnimated(true);                 // virtual: override to add behaviour
//   nav->popToRootViewControllerAnimated(false);
//   auto* speak = new kit::BarItem("SpeakerIcon_small.png", owner);  speak->setTag(2000);
//   screen->setToolbarItems({kit::BarItem::flexibleSpace(screen), speak});
//   connect(speak, &kit::BarItem::triggered, ...);
//   nav->toolbar()->buttonFor(speak)->click();            // what a tap does
//   kit::findBarItemByTag(nav->toolbar()->items(), 2000);
//
// Controllers and bar items are owned by whoever made them (QObject parent);
// the navigation controller only shows them. A controller's view belongs to
// the controller and is deleted with it.
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavrel::kit {

class Button;
class Label;
class NavigationController;

class BarItem : public QObject {
    Q_OBJECT
public:
    enum Kind { Plain, Bordered, Done, FlexibleSpace, FixedSpace, CustomView };
    explicit BarItem(QObject* parent = nullptr) : QObject(parent) {}
    // An item showing a picture of the artwork.
    BarItem(const QString& imageName, QObject* parent);
    static BarItem* withTitle(const QString& title, Kind kind, QObject* parent);
    static BarItem* flexibleSpace(QObject* parent);
    static BarItem* fixedSpace(int width, QObject* parent);
    static BarItem* withCustomView(QWidget* view, QObject* parent);

    Kind kind() const { return kind_; }
    void setKind(Kind k);
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QString imageName() const { return image_; }
    void setImageName(const QString& name);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    int width() const { return width_; }  // 0: from the content
    void setWidth(int w);
    QWidget* customView() const { return custom_; }
    QString accessibleName() const;
    void setAccessibleName(const QString& n) { accessibleName_ = n; emit changed(); }

    // What a tap does.
    void trigger() { if (enabled_) emit triggered(); }

signals:
    void changed();
    void triggered();

private:
    Kind kind_ = Plain;
    QString title_, image_, accessibleName_;
    int tag_ = 0;
    bool enabled_ = true;
    int width_ = 0;
    QPointer<QWidget> custom_;
};

BarItem* findBarItemByTag(const QList<BarItem*>& items, int tag);

// A row of bar items; flexible spaces share the room that is left.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);
    void setItems(const QList<BarItem*>& items);
    QList<BarItem*> items() const;
    // The button showing `item` (null for spaces and custom views).
    Button* buttonFor(const BarItem* item) const;
    void setTintColor(const QColor& c);
    QColor tintColor() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void relayout();
    QList<QPointer<BarItem>> items_;
    QHash<const BarItem*, QPointer<Button>> buttons_;
    QColor tint_{63, 117, 186};
};

// What a controller shows in the title bar.
struct NavigationItem {
    QPointer<QWidget> titleView;  // in place of the title text
    QPointer<BarItem> leftItem;   // in place of the back button
    QPointer<BarItem> rightItem;
    bool hidesBackButton = false;
    QString backTitle;  // what the next screen's back button says (default: the title)
};

class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The controller's view, made on first use (loadView, then viewDidLoad).
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(QWidget* v);  // the controller owns it

    QString title() const { return title_; }
    void setTitle(const QString& t);
    NavigationItem& navigationItem() { return navItem_; }
    void navigationItemChanged() { emit titleChanged(); }
    QList<BarItem*> toolbarItems() const;
    void setToolbarItems(const QList<BarItem*>& items);
    NavigationController* navigationController() const { return nav_; }

    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

signals:
    void titleChanged();
    void toolbarItemsChanged();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}

private:
    friend class NavigationController;
    QPointer<QWidget> view_;
    QString title_;
    NavigationItem navItem_;
    QList<QPointer<BarItem>> toolbarItems_;
    NavigationController* nav_ = nullptr;
};

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);
    // Shows the controller's title (or title view), items and a back button
    // titled after `previous` when there is one.
    void showController(ViewController* top, ViewController* previous);
    Button* backButton() const { return back_; }
    Label* titleLabel() const { return title_; }
    Button* buttonFor(const BarItem* item) const;
    void setTintColor(const QColor& c);

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void relayout();
    Button* makeItemButton(BarItem* item);
    Button* back_;
    Label* title_;
    QPointer<QWidget> titleView_;
    QPointer<Button> left_, right_;
    QPointer<BarItem> leftItem_, rightItem_;
    QColor tint_{63, 117, 186};
};

class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);
    ~NavigationController() override;

    void setRootViewController(ViewController* root);
    virtual void pushViewController(ViewController* vc, bool animated);
    // Null at the root.
    virtual ViewController* popViewControllerAnimated(bool animated);
    // The popped controllers, bottom to top.
    virtual QList<ViewController*> popToRootViewControllerAnimated(bool animated);
    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    ViewController* rootViewController() const;
    bool isTransitioning() const { return transitions_ > 0; }

    NavigationBar* navigationBar() const { return bar_; }
    Toolbar* toolbar() const { return toolbar_; }
    void setToolbarHidden(bool hidden);
    void setNavigationBarHidden(bool hidden);
    void setTintColor(const QColor& c);
    // Where the controllers' views go, in the navigation view's coordinates.
    QRect contentRect() const;

signals:
    // A controller has come on top (after its slide, if any).
    void didShowViewController(tavrel::kit::ViewController* vc);

protected:
    void loadView() override;

private:
    void transition(ViewController* from, ViewController* to, int direction, bool animated);
    void refreshBars();
    void relayout();
    QList<QPointer<ViewController>> stack_;
    NavigationBar* bar_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    QWidget* content_ = nullptr;
    bool toolbarHidden_ = false, barHidden_ = false;
    int transitions_ = 0;
    friend class NavigationViewWidget;
};

}  // namespace tavrel::kit
