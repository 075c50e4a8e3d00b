#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "brain/core/BrainSeams.h"

class QLabel;

namespace tavrel {

// The dark box a panel draws its content in: the question panel's plain
// translucent one, or the dialog's framed one.
class PanelBox : public QWidget {
public:
    enum class Look { Plain, Framed };
    explicit PanelBox(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// The window-sized panel both the question panel and the shared dialog are
// drawn on: it dims the window, takes every touch meant for what is beneath,
// and holds the box with the question label.
class OptionsPanel : public QWidget {
public:
    OptionsPanel(int tag, PanelBox::Look look, QWidget* parent = nullptr);

    PanelBox* box() const { return box_; }
    QLabel* questionLabel() const { return questionLabel_; }
    // On `window`, in front of all but the advertisement and lock screen.
    void showOn(QWidget* window);
    void hidePanel();
    // Called on every touch that lands on the panel or its box rather than
    // on one of their controls.
    void setTouchHandler(std::function<void()> touched) { touched_ = std::move(touched); }

    // Widgets of the window with kit::kStaysLiveProperty stay usable under
    // a panel that lets them through: it neither dims nor covers them,
    // wherever they move.
    void setLetsLiveWidgetsThrough(bool through);
    bool letsLiveWidgetsThrough() const { return letThrough_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateLiveMask();
    void stopWatching();

    PanelBox* box_;
    bool letThrough_ = false;
    QList<QPointer<QWidget>> watched_;
    QLabel* questionLabel_;
    std::function<void()> touched_;
};

// The question panel the coordinator keeps (tag 111): a centred white text
// in a dark rounded box, for a question or a list of choices.
class OptionsView : public OptionsViewInterface {
public:
    // `window` answers the application's first window when asked.
    OptionsView(std::function<QWidget*()> window, const QString& question, DialogDelegate* delegate);
    ~OptionsView() override;

    bool isShown() const override { return isShown_; }
    void show() override;
    void hide() override;
    void setQuestionText(const QString& text) override;

    DialogDelegate* delegate() const { return delegate_; }
    void setDelegate(DialogDelegate* delegate) { delegate_ = delegate; }
    OptionsPanel* panel() const { return panel_; }

private:
    std::function<QWidget*()> window_;
    QPointer<OptionsPanel> panel_;
    DialogDelegate* delegate_ = nullptr;
    bool isShown_ = false;
};

}  // namespace tavrel
