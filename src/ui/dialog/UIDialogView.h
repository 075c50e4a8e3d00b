#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/dialog/KeyboardWatch.h"

class QLabel;
class QPushButton;

namespace tavrel {

class PanelBox;
class UIDialogView;

// Told before and after a form box leaves the screen, with the button that
// closed it (compare it with cancelButton() and confirmButton()).
class UIDialogViewDelegate {
public:
    virtual ~UIDialogViewDelegate() = default;
    virtual void dialogViewWillDismissWithButton(UIDialogView* /*view*/, QPushButton* /*button*/) {}
    virtual void dialogViewDidDismissWithButton(UIDialogView* /*view*/, QPushButton* /*button*/) {}
};

// A modal form box over the window: a title, a content view the caller
// supplies, and a cancel and a confirm button that act on touch down.
class UIDialogView : public QWidget {
public:
    UIDialogView(const QString& title, UIDialogViewDelegate* delegate, const QString& cancelTitle,
                 const QString& confirmTitle, QWidget* parent = nullptr);

    // Takes `content` (the previous content view is deleted).
    void setContentView(QWidget* content);
    QWidget* contentView() const { return contentView_; }
    // On `window` (the active window unless that is an alert).
    void show(QWidget* window);
    void repaint();
    void dismissWithClickedButton(QPushButton* button);
    // A field of the content took or gave up the keyboard: the box moves up
    // into what the keyboard leaves free (never past the window's top) or
    // back to the middle; the view keeps dimming the whole window.
    void keyboardDidShow();
    void keyboardWillHide();
    bool keyboardUp() const { return keyboard_.keyboardUp(); }

    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QWidget* windowView() const;
    QLabel* titleView() const { return titleView_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PanelBox* box_;
    QLabel* titleView_;
    QString title_;  // the whole title; the label shows it cut to the box
    QPointer<QWidget> contentView_;
    UIDialogViewDelegate* delegate_;
    QPushButton* cancelButton_;
    QPushButton* confirmButton_;
    KeyboardWatch keyboard_{[this] { keyboardDidShow(); }, [this] { keyboardWillHide(); }};

    void fitToKeyboard(bool up);
};

}  // namespace tavrel
