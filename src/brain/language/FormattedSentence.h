#pragma once
#include <QString>
#include <memory>

namespace tavrel {

// A word a sentence talks about; `status` is the form the last slot asked for
// ("singular", "plural", or anything else for the word unchanged).
class SWord {
public:
    virtual ~SWord() = default;
    QString wordString;  // null: no word
    QString status;
    QString getFormattedString() const;
};
class SObject : public SWord {};
class SSubject : public SWord {};
class SVerb : public SWord {};

// A sentence in markup with the words its slots are filled from. Slots are
// "%%" kind "_" form "%%" with kind sObject or sVerb.
class FormattedSentence {
public:
    FormattedSentence();

    std::shared_ptr<SObject> sObject;
    std::shared_ptr<SSubject> sSubject;
    std::shared_ptr<SVerb> sVerb;
    QString mainSentence;

    // The main sentence with every slot filled.
    QString getFormattedString() const;
    // One slot's text (between its "%%" markers).
    QString substitute(const QString& slot) const;
};

// English plurals: rules plus the irregular lists of "EnglishNouns.plist".
class EnglishNoun {
public:
    static void initialize();  // loads the lists (done on first use)
    static QString pluralOf(const QString& word);
    static bool isPlural(const QString& word);
    static bool isStartsWithVowel(const QString& word);
    static void finalizeClass();
};

}  // namespace tavrel
