// Grammars are read from resource files a deployment may replace and are
// generated from server data (list items become spoken commands). Each
// grammar is parsed, built into the word network the decoder searches, and
// words are matched back through it to evaluate the semantic tags, as the
// recogniser does with every hypothesis.
//
// Input: the grammar text, then optionally a line "---" and the words said.
// Without words, a walk through the network chosen by the input's bytes
// produces some.
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/GrammarNetwork.h"

using namespace tavrel;

namespace {

// Other grammar files resolve among the shipped ones only, by plain name.
std::shared_ptr<AbnfGrammar> loadShipped(const QString& uri) {
    static QMap<QString, std::shared_ptr<AbnfGrammar>> cache;
    if (!QRegularExpression(QStringLiteral("^[a-z_]+\\.gram$")).match(uri).hasMatch()) return nullptr;
    if (cache.contains(uri)) return cache.value(uri);
    QFile file(QStringLiteral(TAVREL_FUZZ_RESOURCES "/grammars/") + uri);
    std::shared_ptr<AbnfGrammar> grammar;
    if (file.open(QIODevice::ReadOnly)) {
        grammar = std::make_shared<AbnfGrammar>();
        QString error;
        if (!grammar->parse(QString::fromUtf8(file.readAll()), &error)) grammar.reset();
    }
    cache.insert(uri, grammar);
    return grammar;
}

void visitTags(const AbnfNode& node, int depth) {
    if (depth > 200) return;
    if (node.kind == AbnfNode::Tag) (void)parseSemanticTag(node.text);
    for (const AbnfNode& child : node.children) visitTags(child, depth + 1);
}

// Follows arcs from the start, choosing by the given bytes, and collects the words.
QStringList walk(const GrammarNetwork& net, const QByteArray& choices) {
    QStringList words;
    int state = net.start();
    for (int step = 0; step < 400 && state != net.final(); ++step) {
        const auto& arcs = net.arcs(state);
        if (arcs.empty()) break;
        const auto& arc = arcs[size_t(uchar(choices.isEmpty() ? 0 : choices[step % choices.size()])) % arcs.size()];
        if (arc.type == GrammarNetwork::Word) words << net.words().at(arc.index);
        state = arc.to;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(fuzz::bytesOf(data, size));
    const qsizetype split = input.indexOf(QLatin1String("\n---\n"));
    const QString text = split < 0 ? input : input.left(split);
    AbnfGrammar grammar;
    QString error;
    if (!grammar.parse(text, &error)) return 0;
    (void)grammar.vocabulary();
    for (const AbnfRule& rule : grammar.rules()) visitTags(rule.body, 0);

    GrammarNetwork net;
    net.setGarbageWords({QStringLiteral("gph_AH"), QStringLiteral("gph_S")});
    if (!net.addGrammar(QStringLiteral("fuzz"), grammar, loadShipped, &error)) return 0;
    if (size % 2) net.addGarbageAlternative(0.1);
    QStringList words;
    if (split >= 0) {
        for (const QString& w : input.mid(split + 5).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words << GrammarNetwork::spokenForm(w);
    } else {
        words = walk(net, fuzz::bytesOf(data, size));
    }
    GrammarNetwork::Interpretation meaning;
    if (net.interpret(words, &meaning)) (void)semanticTree(meaning.semantics);
    return 0;
}
