#pragma once
// Small controls with the phone's look. Every one has an accessible name
// (set it to the visible title or to what the control does).
//
//   auto* l = new kit::Label("Title", parent);        // plain text always
//   l->setFrame(QRectF(10, 10, 300, 20));
//   auto* img = new kit::ImageView("screensaver.png", parent);
//   auto* b = new kit::Button(parent);  b->setImageName("stop.png");
//   connect(b, &QAbstractButton::pressed, ...)         // acts on touch down
//   connect(b, &QAbstractButton::clicked, ...)         // acts on touch up inside
//   b->setSelected(true);  b->setSelectedImageName(...);
//   auto* s = new kit::Switch(parent);  s->setOn(true);  // toggled(bool)
//   auto* v = new kit::Slider(parent);  v->setValue(0.5); // valueChanged(double 0..1)
//   auto* w = new kit::Spinner(parent); w->startAnimating();
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRectF>
#include <QTimer>
#include <QWidget>

namespace tavrel::kit {

// Places a widget at a frame given in points (rounded here).
void setFrame(QWidget* view, const QRectF& frame);

// `text` wrapped at words into lines of `width` in `font` (joined with
// "\n"), at most `maxLines` of them; the last ends with "…" when more was left.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines);

// `text` with invisible break opportunities (zero-width spaces) inside each
// word wider than `width` in `font`: after "@", ".", "/", "-" and "_" first,
// between any two characters where that is not enough. A label that wraps at
// words then wraps a long address instead of cutting it at its edges.
QString breakableText(const QString& text, const QFont& font, int width);

// A label that never interprets its text as markup.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& text, QWidget* parent = nullptr);
    void setFrame(const QRectF& f) { kit::setFrame(this, f); }
    void setTextColor(const QColor& c);
    // Shrinks the font (down to minPoints) until the text fits the width.
    void setAdjustsFontSizeToFitWidth(bool on, qreal minPoints = 8);
    // Cuts a single line that does not fit with an ellipsis (default: at the end).
    void setElideMode(Qt::TextElideMode m) { elide_ = m; update(); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void fit();
    bool adjust_ = false;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    qreal minPoints_ = 8;
    qreal basePoints_ = 0;
};

// Shows one picture of the artwork (or any pixmap) scaled to its frame.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum ContentMode { ScaleToFill, AspectFit, AspectFill, Center };
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QString& imageName, QWidget* parent = nullptr);
    void setFrame(const QRectF& f) { kit::setFrame(this, f); }
    void setImageName(const QString& name);
    QString imageName() const { return name_; }
    void setPixmap(const QPixmap& pm);  // clears the name
    QPixmap pixmap() const { return pixmap_; }
    void setContentMode(ContentMode m);
    void setBackgroundColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString name_;
    QPixmap pixmap_;
    ContentMode mode_ = ScaleToFill;
    QColor background_{Qt::transparent};
};

// A button drawn from the artwork (a "custom" button), or a rounded
// rectangle with its title when it has no image.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    Button(const QString& title, QWidget* parent = nullptr);
    void setFrame(const QRectF& f) { kit::setFrame(this, f); }
    void setImageName(const QString& name);
    QString imageName() const { return image_; }
    void setSelectedImageName(const QString& name);
    // The image shown now: the selected image when selected and there is one.
    QString currentImageName() const;
    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void setTitleColor(const QColor& c);
    void setBackgroundColor(const QColor& c);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString image_, selectedImage_;
    bool selected_ = false;
    QColor titleColor_{Qt::white};
    QColor background_{63, 117, 186};
};

// An on/off switch (the phone's toggle): a click flips it.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    void setOn(bool on) { setChecked(on); }
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override { return {79, 27}; }

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A horizontal slider with a value between 0 and 1.
class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    void setFrame(const QRectF& f) { kit::setFrame(this, f); }
    double value() const { return value_; }
    void setValue(double v);  // clamped; emits valueChanged when it changes

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    double valueAt(int x) const;
    double value_ = 0.5;
};

// The activity indicator: a turning wheel of twelve spokes.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    void setFrame(const QRectF& f) { kit::setFrame(this, f); }
    void startAnimating();
    void stopAnimating();  // also hides it when hidesWhenStopped
    bool isAnimating() const { return timer_.isActive(); }
    void setHidesWhenStopped(bool on) { hidesWhenStopped_ = on; }
    void setColor(const QColor& c) { color_ = c; update(); }
    QSize sizeHint() const override { return {37, 37}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer timer_;
    int step_ = 0;
    bool hidesWhenStopped_ = true;
    QColor color_{Qt::white};
};

// A push button (a bar's title or its Back) that a layout may give less room
// than its title needs: the title then ends with "…" instead of being
// clipped at both sides. text() is what shows; fullText() is the whole
// title, also the tool tip and the accessible description.
class FittingPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit FittingPushButton(QWidget* parent = nullptr);
    FittingPushButton(const QString& text, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fit();
    int textWidth(const QString& text) const;
    QString full_;
};

// A one-line text field that, while it does not have the keyboard, shows a
// value too long for it from its start, cut at the end with "…" (not
// scrolled to its end, not cut mid-letter at the edge).
class ElidingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    // The text as it shows now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect textArea() const;
};

}  // namespace tavrel::kit
