#pragma once
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace tavrel {

// A stand-in for the microphone: a small window beside the assistant's with
// the conversation so far and a line to type what you would say. Typed words
// are read against the same grammars as speech and take the same road.
class TypedConsole : public QWidget {
public:
    explicit TypedConsole(QWidget* parent = nullptr);
    QLineEdit* commandField() const { return command_; }
    QListWidget* transcript() const { return transcript_; }

private:
    QListWidget* transcript_;
    QLineEdit* command_;
};

}  // namespace tavrel
