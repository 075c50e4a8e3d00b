/*
 * Lets a test play the user without a screen or a language engine. The factory keeps each prompt
 * it creates, so the test can fetch the newest, type into it and touch a button, which calls
 * straight back into the delegate given at creation. Giving the factory and the language the same
 * Journal puts their entries in one order; typing and touching add none of their own.
 */
#pragma once
// Recording stand-ins for the question flow's prompts and language.
#include <QRegularExpression>
#include <map>
#include <memory>
#include <vector>

#include "brain/core/testing/BrainFakes.h"
#include "brain/questions/QuestionPorts.h"
#include "core/Xml.h"

namespace tavrel::fakes {

// A prompt the test answers as the user would: type, then touch a button.
class FakePrompt : public PromptAlert {
public:
    FakePrompt(std::shared_ptr<Journal> j, PromptDescription d, PromptAlertDelegate* delegate)
        : description(std::move(d)), delegate(delegate), text_(description.text), j_(std::move(j)) {}

    // Must stay declared before text_: members initialise in declaration order, and text_ is read
    // from this one because d has already been moved from.
    PromptDescription description;
    // Not owned and called without a null check, so it must outlive the last touch.
    PromptAlertDelegate* delegate;
    bool superview = false;
    // Changed only by the two responder calls; a touch that dismisses the prompt leaves it as it
    // was.
    bool firstResponder = false;
    static constexpr int kCancel = 0;
    static constexpr int kOther = 1;

    int tag() const override { return description.tag; }
    int cancelButtonIndex() const override { return kCancel; }
    bool hasSuperview() const override { return superview; }
    QString text() const override { return text_; }
    void setText(const QString& t) override { text_ = t; }
    void becomeFirstResponder() override {
        firstResponder = true;
        j_->add(QStringLiteral("prompt%1.becomeFirstResponder").arg(tag()));
    }
    void resignFirstResponder() override {
        firstResponder = false;
        j_->add(QStringLiteral("prompt%1.resignFirstResponder").arg(tag()));
    }
    void show() override {
        superview = true;
        j_->add(QStringLiteral("prompt%1.show").arg(tag()));
    }

    void type(const QString& t) { text_ = t; }
    // The button is touched: the alert goes, telling its delegate before and after.
    void touch(int button) {
        // The first callback still sees hasSuperview() true and the second sees false, so a show()
        // made in the second one sticks.
        delegate->alertViewWillDismissWithButtonIndex(*this, button);
        superview = false;
        delegate->alertViewDidDismissWithButtonIndex(*this, button);
    }
    void touchClearButton() { delegate->cleanQuestionTextField(*this, description.clearButtonTag); }

private:
    QString text_;
    std::shared_ptr<Journal> j_;
};

class FakePromptFactory : public PromptFactory {
public:
    explicit FakePromptFactory(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    // Shared ownership keeps a prompt alive through touch() even if the flow drops its own pointer
    // in a callback.
    std::vector<std::shared_ptr<FakePrompt>> prompts;
    std::shared_ptr<PromptAlert> createPrompt(const PromptDescription& d, PromptAlertDelegate* delegate) override {
        j_->add(QStringLiteral("prompts.create(%1)").arg(d.tag));
        auto p = std::make_shared<FakePrompt>(j_, d, delegate);
        prompts.push_back(p);
        return p;
    }
    // Needs at least one created prompt; back() on an empty vector is undefined.
    FakePrompt& last() { return *prompts.back(); }

private:
    std::shared_ptr<Journal> j_;
};

// Knows the answers it is given; its plain text drops "\tags" and
// "###...###" markup; the server's answer is the text of "sentence".
class FakeQuestionLanguage : public QuestionLanguage {
public:
    explicit FakeQuestionLanguage(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    std::map<QString, QString> answers;
    QList<QPair<QString, QString>> rules;

    QString getAnswer(const QString& q) override {
        j_->add(QStringLiteral("language.getAnswer(%1)").arg(q));
        auto it = answers.find(q);
        // The match is exact, case and spaces included; an unknown question gives a null QString.
        return it == answers.end() ? QString() : it->second;
    }
    QString getPlainText(const QString& text) override {
        if (text.isNull()) return text;
        // Blanks after the markup go too: "\pause=300 Hello ###x### there" becomes "Hello there".
        // Tags in capitals stay.
        static const QRegularExpression markup(QStringLiteral("\\\\[a-z]+(=[0-9]+)?\\s*|###[^#]*###\\s*"));
        QString plain = text;
        plain.remove(markup);
        return plain;
    }
    QList<QPair<QString, QString>> getCurrentRulesForQuestionType() override { return rules; }
    QString runAnswerWithXMLElement(const XmlElement& answer) override {
        XmlElement s = answer.firstChild("preparedSentence");
        return s ? s.childText("sentence") : QString();
    }

private:
    std::shared_ptr<Journal> j_;
};

}  // namespace tavrel::fakes
