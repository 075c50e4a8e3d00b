/*
 * Chooses what the assistant says from three sources: waiting announcements, a KnowledgeStore and
 * a table of built-in sentences. One process-wide KbState holds them, and the lookups reach it
 * through ready, which initializes on first use. Rule-based lookups ask the store with the
 * caller's time and location, then once more with both set to "0" if nothing came back.
 * getSentenceByRules finally falls back to the built-in table, whereas answers to a question may
 * stay empty. The current user name decides whether an announcement goes to the store or waits in
 * memory.
 */
#include "brain/language/KnowledgeBase.h"

#include <QHash>
#include <QStringList>

#include "brain/language/DatabaseKnowledgeStore.h"
#include "brain/language/LanguageServices.h"

namespace tavrel {
namespace {

struct KbState {
    bool initialized = false;
    QHash<QString, QString> senteceKb;
    std::shared_ptr<KnowledgeStore> dbManager;
    // Announcements made while there was no user name or no store, oldest first; absent until the
    // first one is added.
    std::optional<QStringList> announcements;
    std::function<std::shared_ptr<KnowledgeStore>()> factory;
};

KbState& state() {
    static KbState s;
    return s;
}

KbState& ready() {
    KbState& s = state();
    if (!s.initialized) KnowledgeBase::initialize();
    return s;
}

QString currentUser() { return LanguageServices::currentUserName(); }

void traceQuestionUse(int questionId) {
    // 0 is the default id of a sentence that has no question set, so there is nothing to record.
    if (questionId == 0) return;
    const auto& trace = LanguageServices::instance().traceAction;
    if (trace) trace(7, 7, QString::number(questionId), QString());
}

}  // namespace

void KnowledgeBase::initialize() {
    KbState& s = state();
    s.initialized = true;
    // Keys are SentenceActionType values as decimal text. The slots are for FormattedSentence to
    // fill: with the object word "song", entry "1" ends in "one of the following songs."
    s.senteceKb = {
        {QStringLiteral("0"), QStringLiteral("what's up")},
        {QStringLiteral("1"), QStringLiteral("Please select or say the name of one of the following %%sObject_plural%%.")},
        {QStringLiteral("2"), QStringLiteral("Are you sure you want to %%sVerb_primitive%% this %%sObject_primitive%%?")},
        {QStringLiteral("3"), QStringLiteral("Hi ###USER_NAME###, I hope every thing is ok. \\Item=Throat .")},
        {QStringLiteral("4"), QStringLiteral("\\item=Whistle .")},
        {QStringLiteral("5"), QStringLiteral("\\item=Hey What's up ###USER_NAME###, You can ask me any question!")},
        {QStringLiteral("6"), QStringLiteral("\\item=Mm-hmm ok!")},
        {QStringLiteral("7"), QStringLiteral("")},
        {QStringLiteral("9"), QStringLiteral("Tell me what you think!")},
        {QStringLiteral("10"), QStringLiteral("\\item=Mm-hmm ok!")},
        {QStringLiteral("11"), QStringLiteral("Thank you! I appreciate your support!")},
        {QStringLiteral("12"), QStringLiteral("I\u2019m sorry. Can you please rephrase your question?")},
    };
    // A store given beforehand through setStore is kept; otherwise the factory is asked, and
    // without a factory the local database is used. The store can still be null, through the
    // factory or setStore, which is why the lookups check it.
    if (!s.dbManager) s.dbManager = s.factory ? s.factory() : std::make_shared<DatabaseKnowledgeStore>();
}

// Drops the store too, even one given with setStore, but keeps the factory, so the next use builds
// a new store from it.
void KnowledgeBase::finalizeClass() {
    KbState& s = state();
    s.initialized = false;
    s.senteceKb.clear();
    s.dbManager.reset();
    s.announcements.reset();
}

void KnowledgeBase::setStore(std::shared_ptr<KnowledgeStore> store) { state().dbManager = std::move(store); }

void KnowledgeBase::setStoreFactory(std::function<std::shared_ptr<KnowledgeStore>()> factory) {
    state().factory = std::move(factory);
}

// KbState keeps the ownership, so the pointer may dangle once setStore or finalizeClass lets go of
// the store.
KnowledgeStore* KnowledgeBase::store() { return ready().dbManager.get(); }

QString KnowledgeBase::builtInSentence(int actionType) { return ready().senteceKb.value(QString::number(actionType)); }

QList<PreparedSentence> KnowledgeBase::getSentenceByRules(const SelectionRules& rules) {
    KbState& s = ready();
    const QString typeText = rules.value(QStringLiteral("action_type"));
    // toInt gives 0 for a missing or non-numeric rule, so rules without an action_type search as
    // SentenceWhatsUp.
    const int type = typeText.toInt();
    const int sentenceType = rules.value(QStringLiteral("sentence_type")).toInt();
    const int mood = rules.value(QStringLiteral("emotion_state")).toInt();
    const QString time = rules.value(QStringLiteral("time_type"));
    const QString location = rules.value(QStringLiteral("location_type"), QStringLiteral("0"));

    // A waiting announcement takes the place of the welcome sentence. Fetching it also removes it,
    // so it is returned once.
    if (type == SentenceWelcome) {
        const QString announcement = retrieveAnnouncement();
        if (!announcement.isEmpty()) return {PreparedSentence(announcement)};
    }
    QList<PreparedSentence> found;
    if (s.dbManager) {
        found = s.dbManager->loadSentencesFromKBForType(sentenceType, type, mood, time, location);
        if (found.isEmpty())
            found = s.dbManager->loadSentencesFromKBForType(sentenceType, type, mood, QStringLiteral("0"),
                                                            QStringLiteral("0"));
    }
    // Looked up by the rule's text. An action type without an entry, such as "8", still gives one
    // sentence, with empty text, so callers can take the first element.
    if (found.isEmpty()) found.append(PreparedSentence(s.senteceKb.value(typeText, QStringLiteral(""))));
    return found;
}

// The loop takes off a mixed run of marks and the second trim the space before them: "Where is it
// ?! " becomes "Where is it".
QString KnowledgeBase::truncateQuestion(const QString& text) {
    QString q = text.trimmed();
    while (q.endsWith(QLatin1Char('?')) || q.endsWith(QLatin1Char('!'))) q.chop(1);
    return q.trimmed();
}

std::optional<QuestionAnswers> KnowledgeBase::getQuestion(const QString& text) {
    KbState& s = ready();
    if (!s.dbManager) return std::nullopt;
    const QString q = truncateQuestion(text);
    if (q.isEmpty()) return std::nullopt;
    auto found = s.dbManager->loadQuestion(q, q);
    if (found) traceQuestionUse(found->questionId);
    return found;
}

QList<PreparedSentence> KnowledgeBase::getAnswerForQuestion(const QuestionAnswers& question,
                                                            const SelectionRules& rules) {
    KbState& s = ready();
    if (!s.dbManager) return {};
    const int type = rules.value(QStringLiteral("action_type")).toInt();
    const int sentenceType = rules.value(QStringLiteral("sentence_type")).toInt();
    const int mood = rules.value(QStringLiteral("emotion_state")).toInt();
    const QString time = rules.value(QStringLiteral("time_type"));
    const QString location = rules.value(QStringLiteral("location_type"), QStringLiteral("0"));
    QList<PreparedSentence> answers =
        s.dbManager->loadAnswersForQuestion(question, sentenceType, type, mood, time, location);
    // The type, sentence type and mood stay as given in the retry. There is no built-in sentence
    // to fall back on here, so callers must handle an empty list.
    if (answers.isEmpty())
        answers = s.dbManager->loadAnswersForQuestion(question, sentenceType, type, mood, QStringLiteral("0"),
                                                      QStringLiteral("0"));
    return answers;
}

QList<PreparedSentence> KnowledgeBase::getSentencesByCustomId(const QString& customId) {
    KbState& s = ready();
    return s.dbManager ? s.dbManager->loadSentencesFromKBByCustomId(customId) : QList<PreparedSentence>{};
}

void KnowledgeBase::insertAnnouncement(const QString& text) {
    KbState& s = ready();
    const QString user = currentUser();
    if (!user.isEmpty() && s.dbManager) {
        s.dbManager->saveAnnouncement(text, user);
        return;
    }
    if (!s.announcements) s.announcements.emplace();
    s.announcements->append(text);
}

QString KnowledgeBase::retrieveAnnouncement() {
    KbState& s = ready();
    // The in-memory queue comes first, whoever is signed in by now, and takeFirst removes the
    // oldest entry.
    if (s.announcements && !s.announcements->isEmpty()) return s.announcements->takeFirst();
    const QString user = currentUser();
    if (user.isEmpty() || !s.dbManager) return QString();
    return s.dbManager->retrieveAnnouncement(user);
}

std::optional<PreparedSentence> KnowledgeBase::formatAnswerWithXMLElement(const XmlElement& answer) {
    const XmlElement element = answer.firstChild("preparedSentence");
    if (element.isNull()) return std::nullopt;
    PreparedSentence ps = PreparedSentence::initWithXMLElement(element);
    // An element without a questionId attribute keeps id 0 and leaves no trace.
    traceQuestionUse(ps.questionId);
    return ps;
}

}  // namespace tavrel
