// The server answers a typed question with XML: an element holding a
// "preparedSentence" (selectors as attributes, "behaviors" and "sentence"
// children), or plain text. The answer is read, its slots and tags filled and
// its behaviours run, as the knowledge base does with its own rows.
#include <QCoreApplication>

#include "FuzzSupport.h"
#include "LanguageWorld.h"
#include "core/Xml.h"

using namespace tavrel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::setUpEnvironment();
    fuzz::makeApplication(argc, argv);  // the emotion engine runs on a timer
    fuzz::setUpLanguage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Selector input(data, size);
    const XmlDocument doc = XmlDocument::parse(input.rest);
    if (doc.isNull()) return 0;
    fuzz::LanguageWorld world(input.choice);
    const XmlElement answer = doc.root();
    (void)SentenceGenerator::runAnswerWithXMLElement(answer);
    if (const auto ps = KnowledgeBase::formatAnswerWithXMLElement(answer)) {
        // Stored, the answer is found again by its selectors and custom id.
        world.store->sentences << *ps;
        (void)SentenceGenerator::randomSentenceSelection(KnowledgeBase::getSentencesByCustomId(ps->customId), nullptr);
        SelectionRules rules = SentenceGenerator::getCurrentRulesByType(ps->type, ps->sentenceType);
        (void)KnowledgeBase::getSentenceByRules(rules);
        (void)SentenceGenerator::getPlainText(ps->sentence.getFormattedString());
    }
    for (const XmlElement& e : answer.children("preparedSentence")) {
        PreparedSentence ps = PreparedSentence::initWithXMLElement(e);
        (void)SentenceGenerator::replaceTagsInfo(ps);
    }
    return 0;
}
