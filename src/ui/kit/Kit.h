#pragma once
// The interface kit's ground: the phone-sized geometry, the desktop scale,
// view tags, the kit-wide animation speed and the fonts.
//
// Usage:
//   int main(int argc, char** argv) {
//       tavrel::kit::applyScaleSetting();      // before the QApplication exists
//       QApplication app(argc, argv);
//       tavrel::kit::installFonts();
//       ...
//   }
//   kit::setTag(view, 333);  QWidget* d = kit::findByTag(window, 333);
//   view->setGeometry(kit::toRect(frameFunction()));   // frames are QRectF, rounded here only
//   kit::animate(view, "pos", QPoint(10, 385), 500);   // finishes at once when the scale is 0
//   Tests: kit::setAnimationScale(0) so every transition completes synchronously.
#include <QEasingCurve>
#include <QFont>
#include <QRect>
#include <QRectF>
#include <QVariant>
#include <functional>

class QWidget;
class QObject;

namespace tavrel::kit {

// The phone's screen in points.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 480;
constexpr int kBarHeight = 44;  // navigation bar and toolbar
inline QRectF screenFrame() { return QRectF(0, 0, kScreenWidth, kScreenHeight); }
// The area between the navigation bar and the toolbar of a navigation controller.
inline QRectF contentFrame() { return QRectF(0, kBarHeight, kScreenWidth, kScreenHeight - 2 * kBarHeight); }

// Rounds a frame to whole pixels only where a widget is placed.
QRect toRect(const QRectF& frame);

// The desktop scale of the whole window: the deployment setting "ui/scale"
// (default: the window fits a screen 768 pixels high). Must run before the
// application object exists; an explicit QT_SCALE_FACTOR is left alone.
// Returns the factor in force.
double defaultScale();
double applyScaleSetting();

// Loads the DejaVu fonts (when the system has them) and makes DejaVu Sans the
// application font. Call after the application object exists.
void installFonts();
QFont font(qreal pointSize, bool bold = false);
// `text` in at most two lines of `width`: a text too long for one line breaks
// between words, and only what two lines cannot hold ends in "…".
QString textInTwoLines(const QString& text, const QFont& font, qreal width);

// View tags: a widget property.
constexpr const char* kTagProperty = "tavrelTag";
void setTag(QWidget* view, int tag);
int tag(const QWidget* view);  // 0 when none
// The root itself or the first descendant (depth first, in child order) with the tag.
QWidget* findByTag(QWidget* root, int tag);
// Widgets with this property set (the ways out of a screen: back, home,
// logout, the toolbar, the sound bar) stay usable under a panel that only
// says what is being waited for.
constexpr const char* kStaysLiveProperty = "tavrelStaysLive";
// Only among root's direct children; the top-most one when several carry the tag.
QWidget* findChildByTag(QWidget* root, int tag);
inline void bringToFront(QWidget* view);
// A widget that takes typing (on a desktop, focus on one stands for the keyboard).
bool isEditable(const QWidget* w);

// Kit-wide animation speed: durations are multiplied by it; 0 completes every
// transition at once (synchronously), which is what tests use.
void setAnimationScale(double scale);
double animationScale();
int scaledDuration(int ms);

// Animates a Qt property of `target` to `end` over `ms` (scaled). With a zero
// duration the value is set and `finished` runs before this returns. A newer
// animation of the same property replaces a running one (the old one's
// `finished` does not run). Returns nothing: the animation owns itself.
void animate(QObject* target, const QByteArray& property, const QVariant& end, int ms,
             std::function<void()> finished = {}, QEasingCurve curve = QEasingCurve::InOutQuad);
// Stops a running animation of that property (its `finished` does not run).
void stopAnimation(QObject* target, const QByteArray& property);
// Whether any animation started by animate() is still running (pictures of
// the screens wait for it).
bool animating();

}  // namespace tavrel::kit

#include <QWidget>
inline void tavrel::kit::bringToFront(QWidget* view) {
    if (view) view->raise();
}

namespace tavrel::kit {
// A widget's alpha (through an opacity effect; 1 removes the effect's cost).
void setOpacity(QWidget* view, qreal alpha);
qreal opacity(const QWidget* view);
// Fades to `alpha` over `ms` (scaled), like animate().
void fade(QWidget* view, qreal alpha, int ms, std::function<void()> finished = {});
}  // namespace tavrel::kit
