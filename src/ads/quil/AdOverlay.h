#pragma once
#include <QWidget>

namespace tavrel {

// The advertisement overlay: covers its window (black at 70 %) and takes
// every touch while an advertisement runs. Tag 555.
class AdOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 555;
    explicit AdOverlay(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tavrel
