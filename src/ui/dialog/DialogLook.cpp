/*
 * Builds the push buttons the dialogs share: two rounded pills that differ in their gradients, and
 * a round clear button that paints itself. Each maker gives its button to the parent it was passed
 * and turns focus off, so pressing one leaves the focus in the field being edited. Places and
 * signal connections are left to the caller, and the two pills get their titles there as well.
 */
#include "ui/dialog/DialogLook.h"

#include <QPainter>
#include <QPushButton>

#include "ui/dialog/DialogGeometry.h"

namespace tavrel {

namespace {

const char* kOkStyle =
    "QPushButton { color: white; border: 1px solid #0d3f8a; border-radius: 8px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6fa8f5, stop:0.5 #2f74d8, stop:1 #1c5bb8); }"
    "QPushButton:pressed { background: #174c9c; }"
    "QPushButton:disabled { color: #b0b0b0; background: #5a6a80; }";
const char* kCancelStyle =
    "QPushButton { color: white; border: 1px solid #3a3f48; border-radius: 8px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9aa1ad, stop:0.5 #6b7380, stop:1 #565d69); }"
    "QPushButton:pressed { background: #4a505a; }"
    "QPushButton:disabled { color: #b0b0b0; }";

class ClearButton : public QPushButton {
public:
    explicit ClearButton(QWidget* parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // On a 30 by 30 button the inset of 6 leaves a disc 18 across, and the further inset of 5
        // leaves the cross an 8 by 8 square in the middle.
        const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? QColor(90, 90, 90) : QColor(150, 150, 150));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF x = r.adjusted(5, 5, -5, -5);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
};

}  // namespace

// The tag is stored as a property and also forms the object name, so tag 0 gives "button0". The
// button starts hidden, and the caller has to show it.
QPushButton* makeDialogButton(QWidget* parent, int tag) {
    auto* b = new QPushButton(parent);
    b->setProperty("tavrelTag", tag);
    b->setObjectName(QStringLiteral("button%1").arg(tag));
    b->setFont(dialoggeometry::buttonFont());
    b->setStyleSheet(QString::fromLatin1(kOkStyle));
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    return b;
}

QPushButton* makeCancelButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setFont(dialoggeometry::buttonFont());
    b->setStyleSheet(QString::fromLatin1(kCancelStyle));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* makeClearButton(QWidget* parent) {
    auto* b = new ClearButton(parent);
    b->setObjectName(QStringLiteral("clearButton"));
    b->setAccessibleName(QStringLiteral("Clear"));
    b->setFocusPolicy(Qt::NoFocus);
    b->resize(30, 30);
    return b;
}

}  // namespace tavrel
