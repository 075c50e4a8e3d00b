// The knowledge base's sentences are markup: word slots ("%%sObject_plural%%"),
// context tags ("###USER_NAME###"), synthesiser commands ("\pause=300") and
// behaviours ("EMO(2,+10); !GPS(alt,fail,ID)"). Sentences and behaviours come
// from the shipped database, from the server's answers and announcements.
//
// Input: a byte choosing the world (see LanguageWorld), then lines: sentence,
// behaviours, object word, verb word, date format, a typed question.
#include <QCoreApplication>

#include "FuzzSupport.h"
#include "LanguageWorld.h"

using namespace tavrel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::setUpEnvironment();
    fuzz::makeApplication(argc, argv);  // the emotion engine runs on a timer
    fuzz::setUpLanguage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Selector input(data, size);
    const QStringList lines = QString::fromUtf8(input.rest).split(QLatin1Char('\n'));
    const QString text = lines.value(0), behaviors = lines.value(1), object = lines.value(2), verb = lines.value(3),
                  format = lines.value(4), question = lines.value(5);
    fuzz::LanguageWorld world(input.choice);

    // Word slots, with the words a list screen fills in.
    FormattedSentence words;
    words.sObject->wordString = object;
    words.sVerb->wordString = verb;
    words.mainSentence = text;
    (void)words.getFormattedString();
    (void)EnglishNoun::pluralOf(object);
    (void)EnglishNoun::isPlural(object);
    (void)EnglishNoun::isStartsWithVowel(verb);

    // Tags and behaviours, as a stored sentence and as a one-off text.
    PreparedSentence ps(text);
    ps.behaviors = behaviors.isEmpty() ? QString() : behaviors;
    (void)SentenceGenerator::replaceTagsInfo(ps);
    (void)SentenceGenerator::randomSentenceSelection({ps}, &words);
    (void)SentenceGenerator::getFormattedSentence(text);
    (void)SentenceGenerator::getPlainText(text);
    SentenceGenerator::runBehaviors(behaviors);
    (void)SentenceGenerator::formatDate(world.clock, format);

    // The same sentence stored for an action, and as the answer to a question.
    const int action = input.choice >> 4;
    world.store->add(1, action, 1, 0, "0", text, ps.behaviors, object);
    world.store->addQuestion(1, question, question, ps.behaviors, {1});
    (void)SentenceGenerator::getCandidateSentenceByType(action, verb, object.isEmpty() ? QString() : object, 1);
    (void)SentenceGenerator::getAnswer(question);
    (void)KnowledgeBase::truncateQuestion(question);
    // An announcement is said once to the user it was stored for.
    KnowledgeBase::insertAnnouncement(text);
    (void)KnowledgeBase::getSentenceByRules(SentenceGenerator::getCurrentRulesByType(SentenceWelcome, 1));
    return 0;
}
