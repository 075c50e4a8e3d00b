/*
 * Provides shared helpers for geometry, start-up scale and fonts, view tags and property
 * animation. applyScaleSetting has to run before the QApplication is created, because Qt reads
 * QT_SCALE_FACTOR then, while installFonts needs the application to exist. Animations are kept in
 * one table by object and property, so a new one replaces the one running on the same pair.
 * Opacity and fades build on that table and animate a graphics effect attached to the view.
 */
#include "ui/kit/Kit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTextEdit>
#include <cmath>

#include "core/Settings.h"

namespace tavrel::kit {

// Halves round away from zero, so 10.5 becomes 11. The size is rounded apart from the position, so
// a view keeps its size wherever it moves.
QRect toRect(const QRectF& f) {
    return QRect(int(std::lround(f.x())), int(std::lround(f.y())), int(std::lround(f.width())),
                 int(std::lround(f.height())));
}

double defaultScale() {
    // 480 points plus a window frame on a 768-pixel screen.
    return 1.5;
}

double applyScaleSetting() {
    // A value already in the environment wins over the setting and is left as it is; text that is
    // not a positive number is reported as 1.0.
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        bool ok = false;
        const double v = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        return ok && v > 0 ? v : 1.0;
    }
    const QVariant set = DeploymentSettings::instance().value(QStringLiteral("ui/scale"));
    bool ok = false;
    double scale = set.isValid() ? set.toDouble(&ok) : 0.0;
    // Written as a negated range so that NaN fails it too. A missing, unreadable or out-of-range
    // setting, such as 12, gives the default.
    if (!ok || !(scale > 0.1 && scale < 10.0)) scale = defaultScale();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    return scale;
}

void installFonts() {
    static bool done = false;
    if (!done) {
        done = true;
        for (const char* dir : {"/usr/share/fonts/truetype/dejavu"}) {
            for (const QString& f : QDir(QString::fromLatin1(dir)).entryList({"DejaVuSans*.ttf"}, QDir::Files))
                QFontDatabase::addApplicationFont(QString::fromLatin1(dir) + QLatin1Char('/') + f);
        }
    }
    // Font files are registered once per process, but each call sets the application font again.
    QApplication::setFont(font(10));
}

QFont font(qreal pointSize, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QString textInTwoLines(const QString& text, const QFont& font, qreal width) {
    const QFontMetricsF m(font);
    if (m.horizontalAdvance(text) <= width) return text;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const QString next = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
        // The first word is taken even if it is too wide, so the loop always advances. In a width
        // of 10 equal letters, "Call back later today" puts "Call back" on the first line and
        // elides "later today" on the second.
        if (!first.isEmpty() && m.horizontalAdvance(next) > width) break;
        first = next;
    }
    first = m.elidedText(first, Qt::ElideRight, width);  // a single word wider than the line
    const QString rest = words.mid(i).join(QLatin1Char(' '));
    if (rest.isEmpty()) return first;
    return first + QLatin1Char('\n') + m.elidedText(rest, Qt::ElideRight, width);
}

void setTag(QWidget* view, int t) {
    if (view) view->setProperty(kTagProperty, t);
}

int tag(const QWidget* view) {
    // A view without a tag reads as 0, so searching for 0 finds untagged views.
    return view ? view->property(kTagProperty).toInt() : 0;
}

bool isEditable(const QWidget* w) {
    if (!w) return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// Searches depth first from the root itself, so a match deep inside an earlier child comes before
// a later sibling.
QWidget* findByTag(QWidget* root, int t) {
    if (!root) return nullptr;
    if (tag(root) == t) return root;
    for (QObject* o : root->children()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (QWidget* hit = findByTag(w, t)) return hit;
        }
    }
    return nullptr;
}

// Looks at direct children only and returns the topmost match, unlike findByTag.
QWidget* findChildByTag(QWidget* root, int t) {
    if (!root) return nullptr;
    const QObjectList kids = root->children();  // stacking order: last is on top
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w && tag(w) == t) return w;
    }
    return nullptr;
}

namespace {
double g_animationScale = 1.0;
using AnimKey = QPair<QObject*, QByteArray>;
// An animation is a child of its target and can be deleted with it; QPointer then turns null
// instead of dangling.
QHash<AnimKey, QPointer<QPropertyAnimation>>& running() {
    static QHash<AnimKey, QPointer<QPropertyAnimation>> h;
    return h;
}
}  // namespace

void setAnimationScale(double s) { g_animationScale = s < 0 ? 0 : s; }
double animationScale() { return g_animationScale; }
int scaledDuration(int ms) { return int(std::lround(ms * animationScale())); }

void stopAnimation(QObject* target, const QByteArray& property) {
    auto it = running().find(AnimKey(target, property));
    if (it == running().end()) return;
    QPointer<QPropertyAnimation> a = it.value();
    running().erase(it);
    if (a) {
        // Disconnecting first means a stopped or replaced animation never calls its finished
        // callback.
        a->disconnect();
        a->stop();
        a->deleteLater();
    }
}

bool animating() {
    for (const auto& a : std::as_const(running()))
        if (a && a->state() == QAbstractAnimation::Running) return true;
    return false;
}

void animate(QObject* target, const QByteArray& property, const QVariant& end, int ms,
             std::function<void()> finished, QEasingCurve curve) {
    if (!target) return;
    stopAnimation(target, property);
    const int d = scaledDuration(ms);
    // With a scale of 0 the end value is set at once and the callback runs before animate returns,
    // so callers must be ready for that.
    if (d <= 0) {
        target->setProperty(property.constData(), end);
        if (finished) finished();
        return;
    }
    auto* a = new QPropertyAnimation(target, property, target);
    a->setDuration(d);
    // No start value is set, so the animation begins at the property's current value.
    a->setEndValue(end);
    a->setEasingCurve(curve);
    const AnimKey key(target, property);
    running().insert(key, a);
    QObject::connect(a, &QPropertyAnimation::finished, a, [key, a, finished] {
        // The entry is removed before the callback runs, so a callback may start a new animation
        // on the same property without losing its entry.
        if (running().value(key) == a) running().remove(key);
        a->deleteLater();
        if (finished) finished();
    });
    // A target going away takes its animation with it.
    QObject::connect(target, &QObject::destroyed, a, [key] { running().remove(key); });
    a->start();
}

namespace {
QGraphicsOpacityEffect* opacityEffect(QWidget* view, bool create) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!e && create) {
        e = new QGraphicsOpacityEffect(view);
        e->setOpacity(1.0);
        // The view takes ownership and deletes any effect of another kind it had, since a widget
        // holds one effect at a time.
        view->setGraphicsEffect(e);
    }
    return e;
}
}  // namespace

void setOpacity(QWidget* view, qreal alpha) {
    if (!view) return;
    // A fade still running would overwrite the new value on its next step, so it is stopped first,
    // without its callback.
    stopAnimation(opacityEffect(view, true), "opacity");
    opacityEffect(view, true)->setOpacity(alpha);
    // At full opacity the effect is switched off, so the view paints directly; opacity() reports a
    // disabled effect as 1.0.
    opacityEffect(view, true)->setEnabled(alpha < 1.0);
}

qreal opacity(const QWidget* view) {
    auto* e = view ? qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()) : nullptr;
    return e && e->isEnabled() ? e->opacity() : 1.0;
}

void fade(QWidget* view, qreal alpha, int ms, std::function<void()> finished) {
    if (!view) return;
    QGraphicsOpacityEffect* e = opacityEffect(view, true);
    // A disabled effect may hold an old value, yet the view looks opaque, so the fade has to start
    // from 1.0.
    if (!e->isEnabled()) e->setOpacity(1.0);
    e->setEnabled(true);
    QPointer<QGraphicsOpacityEffect> guard(e);
    animate(e, "opacity", alpha, ms, [guard, alpha, finished] {
        // The effect is needed until the end of a fade to 1.0. After a fade to 0 the view is
        // invisible but not hidden, and still takes mouse input.
        if (guard && alpha >= 1.0) guard->setEnabled(false);
        if (finished) finished();
    });
}

}  // namespace tavrel::kit
