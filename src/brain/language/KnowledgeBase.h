#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "brain/language/PreparedSentence.h"
#include "core/Xml.h"

namespace tavrel {

// The stored knowledge base: sentences, questions with their answers, and
// announcements waiting for a user. Texts are compared with LIKE.
class KnowledgeStore {
public:
    virtual ~KnowledgeStore() = default;
    virtual QList<PreparedSentence> loadSentencesFromKBForType(int sentenceType, int actionType, int emotionState,
                                                               const QString& timeState,
                                                               const QString& locationState) = 0;
    virtual QList<PreparedSentence> loadSentencesFromKBByCustomId(const QString& customId) = 0;
    virtual std::optional<QuestionAnswers> loadQuestion(const QString& question, const QString& searchKey) = 0;
    virtual QList<PreparedSentence> loadAnswersForQuestion(const QuestionAnswers& question, int sentenceType,
                                                           int actionType, int emotionState,
                                                           const QString& timeState, const QString& locationState) = 0;
    virtual void saveAnnouncement(const QString& sentence, const QString& user) = 0;
    // The user's oldest waiting announcement, removed; empty when none.
    virtual QString retrieveAnnouncement(const QString& user) = 0;
};

// The assistant's store of things to say, with one built-in sentence per
// action for when the store has none. A class-level service.
class KnowledgeBase {
public:
    // Sets up the built-in sentences and the store (the local database's,
    // unless one was given with setStore).
    static void initialize();
    static void finalizeClass();
    static void setStore(std::shared_ptr<KnowledgeStore> store);
    // Makes the store when none was given (set by the database layer's wiring).
    static void setStoreFactory(std::function<std::shared_ptr<KnowledgeStore>()> factory);
    static KnowledgeStore* store();

    // Never empty: an announcement, the stored candidates, or the built-in sentence.
    static QList<PreparedSentence> getSentenceByRules(const SelectionRules& rules);
    static std::optional<QuestionAnswers> getQuestion(const QString& text);
    static QList<PreparedSentence> getAnswerForQuestion(const QuestionAnswers& question, const SelectionRules& rules);
    static QString truncateQuestion(const QString& text);
    static QList<PreparedSentence> getSentencesByCustomId(const QString& customId);
    static void insertAnnouncement(const QString& text);
    static QString retrieveAnnouncement();  // null or empty when none waits
    static std::optional<PreparedSentence> formatAnswerWithXMLElement(const XmlElement& answer);

    // The built-in sentence of an action type; null when it has none.
    static QString builtInSentence(int actionType);
};

}  // namespace tavrel
