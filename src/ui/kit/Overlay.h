#pragma once
// A panel shown on top of the window (dialog, options panel, lock screen,
// advertisement overlay, action sheet). It is a child widget of the window,
// never a top-level window, and never runs an event loop of its own: the
// caller goes on at once and hears of the outcome through signals.
//
//   auto* panel = new MyPanel(owner);             // owned by whoever made it
//   kit::setTag(panel, 111);
//   panel->setFrame(QRectF(10, 100, 300, 200));
//   panel->present(window);                        // added on top, shown
//   panel->isPresented();
//   panel->dismiss();                              // hidden and handed back to its owner
//
// A modal overlay (setModal(true)) puts a transparent backdrop under itself
// that swallows every touch on the rest of the window; the overlay itself
// always takes the touches that land on it.
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace tavrel::kit {

class Overlay : public QWidget {
    Q_OBJECT
public:
    explicit Overlay(QWidget* parent = nullptr);
    ~Overlay() override;

    void setFrame(const QRectF& frame);
    QRectF frame() const { return frame_; }
    void setModal(bool modal) { modal_ = modal; }
    bool isModal() const { return modal_; }
    // Dim colour of the modal backdrop (transparent by default).
    void setBackdropColor(const QColor& c);

    // Adds the overlay to `host` on top of everything there and shows it.
    // Presenting again brings it to the front.
    virtual void present(QWidget* host);
    // Hides it (and its backdrop). Its parent stays, so its owner still has it.
    virtual void dismiss();
    bool isPresented() const { return presented_; }
    QWidget* host() const { return parentWidget(); }

signals:
    void presented();
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QRectF frame_{0, 0, 320, 480};
    bool modal_ = false;
    bool presented_ = false;
    QPointer<QWidget> backdrop_;
    QColor backdropColor_{Qt::transparent};
};

}  // namespace tavrel::kit
