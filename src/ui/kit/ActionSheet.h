#pragma once
// A choice of actions sliding up from the bottom of the window (modal: the
// rest of the window takes no touches while it is up). It answers through a
// signal; nothing waits for it.
//
//   auto* sheet = new kit::ActionSheet("Share this item", owner);
//   sheet->addButton("Post to wall");
//   sheet->setDestructiveButtonIndex(sheet->addButton("Delete"));
//   sheet->setCancelButtonIndex(sheet->addButton("Cancel"));
//   connect(sheet, &kit::ActionSheet::clickedButtonAtIndex, ...);
//   sheet->showInView(window);            // dismissed by any button
#include <QList>

#include "ui/kit/Overlay.h"

namespace tavrel::kit {

class Button;
class Label;

class ActionSheet : public Overlay {
    Q_OBJECT
public:
    explicit ActionSheet(const QString& title = QString(), QWidget* parent = nullptr);
    int addButton(const QString& title);
    void setCancelButtonIndex(int i);
    void setDestructiveButtonIndex(int i);
    int cancelButtonIndex() const { return cancel_; }
    int numberOfButtons() const { return int(buttons_.size()); }
    Button* button(int index) const { return buttons_.value(index); }
    QString buttonTitle(int index) const;

    void showInView(QWidget* host);
    // Dismisses as if the button was tapped.
    void dismissWithClickedButtonIndex(int index, bool animated);

signals:
    void clickedButtonAtIndex(int index);

private:
    void layoutSheet(int hostHeight);
    Label* title_;
    QList<Button*> buttons_;
    int cancel_ = -1, destructive_ = -1;
};

}  // namespace tavrel::kit
