/*
 * Paints the mood chart as coloured bars over a transparent background. Each paint asks the
 * source, or the brain when there is none, for fresh values and lays them out with emotionBarRect;
 * nothing is cached, so a changed mood shows only at the next repaint.
 */
#include "ui/screens/TavrelEmotionStateChart.h"

#include <QPaintEvent>
#include <QPainter>

#include "brain/core/TavrelBrain.h"
#include "ui/screens/ScreenGeometry.h"

namespace tavrel {

TavrelEmotionStateChart::TavrelEmotionStateChart(const QRect& frame, Source source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    setGeometry(frame);
    setAccessibleName(QStringLiteral("Mood chart"));
}

QColor TavrelEmotionStateChart::barColor(int index) {
    // Four bars share a colour: indexes 0 to 3 are blue, 4 to 7 green, and 12 upwards red.
    switch (index / 4) {
    case 0: return QColor(0, 122, 255);    // happiness
    case 1: return QColor(52, 199, 89);    // surprise
    case 2: return QColor(255, 204, 0);    // sadness
    default: return QColor(255, 59, 48);   // anger
    }
}

std::shared_ptr<EmotionChartInterface> TavrelEmotionStateChart::make(const QRect& frame) {
    return std::make_shared<TavrelEmotionStateChart>(frame);
}

void TavrelEmotionStateChart::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Source mode overwrites old pixels with transparency; blending a transparent colour over them
    // would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(event->rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const EmotionValues values = source_ ? source_() : TavrelBrain::getCurrentEmotionState();
    for (int i = 0; i < int(values.size()); ++i) {
        const QRectF bar = screens::emotionBarRect(size(), i, values[i]);
        if (bar.height() > 0) p.fillRect(bar, barColor(i));
    }
}

}  // namespace tavrel
