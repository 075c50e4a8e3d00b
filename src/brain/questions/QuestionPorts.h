#pragma once
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

namespace tavrel {

class XmlElement;

// A typed prompt on screen: an alert box with a text view (and, for the
// question, a clear button), as the question and feedback flows use it.
// The interface layer's TavrelAlert implements it.
class PromptAlert {
public:
    virtual ~PromptAlert() = default;
    virtual int tag() const = 0;
    virtual int cancelButtonIndex() const = 0;
    // Still in a window (a prompt that has gone has none).
    virtual bool hasSuperview() const = 0;
    // The text view's text, and setting it (the clear button).
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // The text view takes or gives up the keyboard.
    virtual void becomeFirstResponder() = 0;
    virtual void resignFirstResponder() = 0;
    virtual void show() = 0;
};

// What the prompt reports back (the prompts' delegate).
class PromptAlertDelegate {
public:
    virtual ~PromptAlertDelegate() = default;
    virtual void alertViewWillDismissWithButtonIndex(PromptAlert& alert, int buttonIndex) = 0;
    virtual void alertViewDidDismissWithButtonIndex(PromptAlert& alert, int buttonIndex) = 0;
    // A touch-down on a button of the prompt (the clear button is tagged 10102).
    virtual void cleanQuestionTextField(PromptAlert& alert, int senderTag) = 0;
};

// How a prompt is built.
struct PromptDescription {
    QString title;
    QString message;  // line breaks that make room for the text view
    QString cancelButtonTitle;
    QString otherButtonTitle;
    int tag = 0;
    QRect textViewFrame;
    int textViewTag = 0;
    int fontSize = 16;  // the system font
    int cornerRadius = 5;
    QString text;       // the text view's first text
    bool selectText = false;  // the first text starts selected: typing replaces it
    bool hasClearButton = false;
    QRect clearButtonFrame;
    int clearButtonTag = 0;
    QString clearButtonImage;
    QPoint translation;  // moves the whole alert (older systems)
};

// Makes the prompts (the interface layer: TavrelAlert with a text view).
class PromptFactory {
public:
    virtual ~PromptFactory() = default;
    virtual std::shared_ptr<PromptAlert> createPrompt(const PromptDescription& description,
                                                      PromptAlertDelegate* delegate) = 0;
};

// The sentence generator's side of questions. Null texts mean none.
class QuestionLanguage {
public:
    virtual ~QuestionLanguage() = default;
    // The knowledge base's answer to a typed question, null when it has none.
    virtual QString getAnswer(const QString& question) = 0;
    // The text without the synthesiser's markup.
    virtual QString getPlainText(const QString& text) = 0;
    // The selection rules for answers, in the map's own order.
    virtual QList<QPair<QString, QString>> getCurrentRulesForQuestionType() = 0;
    // The sentence the server's answer element describes.
    virtual QString runAnswerWithXMLElement(const XmlElement& answer) = 0;
};

}  // namespace tavrel
