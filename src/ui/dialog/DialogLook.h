#pragma once

class QPushButton;
class QWidget;

namespace tavrel {

// The dialogs' buttons, drawn as the artwork names them: "ok_button.png"
// (a blue pill), "cancel_button.png" (a grey one) and "deleteIcon.png" (a
// round clear mark).
QPushButton* makeDialogButton(QWidget* parent, int tag);
QPushButton* makeCancelButton(QWidget* parent);
QPushButton* makeClearButton(QWidget* parent);

}  // namespace tavrel
