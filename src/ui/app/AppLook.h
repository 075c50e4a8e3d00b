#pragma once
#include <QFont>
#include <QWidget>

namespace tavrel {

// The application's face (DejaVu) at a pixel size.
QFont appFont(int pixels, bool bold);

// The deep blue backdrop of the sign-in and root screens.
class ScreenBackground : public QWidget {
public:
    explicit ScreenBackground(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

inline constexpr const char* kPrimaryButtonStyle =
    "QPushButton { color: white; border: 1px solid #0d3f8a; border-radius: 8px; padding: 4px 12px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6fa8f5, stop:0.5 #2f74d8, stop:1 #1c5bb8); }"
    "QPushButton:pressed { background: #174c9c; }"
    "QPushButton:disabled { color: #c8d0dc; background: #5a6a80; border-color: #4a5668; }";

}  // namespace tavrel
