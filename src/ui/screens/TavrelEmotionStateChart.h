#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "brain/core/BrainSeams.h"

namespace tavrel {

// The small bar chart of the current mood: one bar per emotion of the wheel,
// coloured by group (happiness blue, surprise green, sadness yellow, anger
// red). The coordinator keeps one and marks it for redrawing; it is never
// put in a window, but can be drawn (the screenshots tool does).
class TavrelEmotionStateChart : public QWidget, public EmotionChartInterface {
    Q_OBJECT
public:
    using Source = std::function<EmotionValues()>;

    // Without a source the chart reads the coordinator's current mood.
    explicit TavrelEmotionStateChart(const QRect& frame, Source source = {}, QWidget* parent = nullptr);

    void setNeedsDisplay() override { update(); }

    // The colour of bar `index` (0-15).
    static QColor barColor(int index);
    // The factory the coordinator's services take.
    static std::shared_ptr<EmotionChartInterface> make(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source source_;
};

}  // namespace tavrel
