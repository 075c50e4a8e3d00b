#pragma once
#include <QPointer>
#include <memory>

#include "brain/questions/QuestionPorts.h"
#include "ui/alerts/TavrelAlert.h"

class QPlainTextEdit;
class QPushButton;

namespace tavrel {

// A typed prompt (the question or the feedback box): an alert with a text
// view and, for the question, a clear button that acts on touch down.
class TavrelPrompt : public PromptAlert {
public:
    TavrelPrompt(const PromptDescription& description, PromptAlertDelegate* delegate);
    ~TavrelPrompt() override;

    int tag() const override { return tag_; }
    int cancelButtonIndex() const override;
    bool hasSuperview() const override;
    QString text() const override;
    void setText(const QString& text) override;
    void becomeFirstResponder() override;
    void resignFirstResponder() override;
    void show() override;

    TavrelAlert* alert() const { return alert_; }
    QPlainTextEdit* textView() const { return textView_; }
    QPushButton* clearButton() const { return clearButton_; }

private:
    QPointer<TavrelAlert> alert_;
    QPlainTextEdit* textView_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    PromptAlertDelegate* delegate_;
    int tag_;
};

class TavrelPromptFactory : public PromptFactory {
public:
    std::shared_ptr<PromptAlert> createPrompt(const PromptDescription& description,
                                              PromptAlertDelegate* delegate) override;
};

}  // namespace tavrel
