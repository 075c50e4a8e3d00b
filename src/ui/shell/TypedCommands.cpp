/*
 * Turns a typed line into a HeardResult by running its words through the recogniser's grammar
 * network. The text is split and normalised once, then the named grammars are parsed, joined with
 * whatever they reference, and tried in turn. A grammar that is absent, does not parse or cannot
 * be added to the network is passed over, so nullopt means that no usable grammar gave the words a
 * meaning beyond garbage.
 */
#include "ui/shell/TypedCommands.h"

#include <QFile>
#include <QFileInfo>

#include "core/Settings.h"
#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/GrammarNetwork.h"

namespace tavrel {

namespace {

std::shared_ptr<AbnfGrammar> parse(const QString& text) {
    auto grammar = std::make_shared<AbnfGrammar>();
    QString error;
    if (!grammar->parse(text, &error)) return nullptr;
    return grammar;
}

std::shared_ptr<AbnfGrammar> loadReference(const QString& uri, const QMap<QString, QString>& grammars) {
    QString name = uri;
    // The suffix is dropped only for the map lookup: "date.gram" and "date" both find the key
    // "date", while the file candidates below keep the uri as written.
    if (name.endsWith(QLatin1String(".gram"))) name.chop(5);
    if (!uri.contains(QLatin1Char('/')) && grammars.contains(name)) return parse(grammars.value(name));
    const QString resources = QFileInfo(DeploymentSettings::resourcesDir()).canonicalFilePath();
    if (resources.isEmpty()) return nullptr;
    QStringList candidates;
    if (QFileInfo(uri).isAbsolute())
        candidates << uri;
    else
        candidates << resources + QStringLiteral("/grammars/") + uri << resources + QLatin1Char('/') + uri;
    for (const QString& candidate : candidates) {
        // The canonical path has links and ".." resolved and is empty for a missing file, so the
        // prefix test sees the real location. The added slash keeps a sibling such as
        // "/res2/x.gram" from matching "/res".
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(resources + QLatin1Char('/')) || !real.endsWith(QLatin1String(".gram")))
            continue;
        QFile f(real);
        if (f.open(QIODevice::ReadOnly)) return parse(QString::fromUtf8(f.readAll()));
    }
    return nullptr;
}

QStringList wordsOf(const QString& text) {
    QStringList words;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = normalizeWord(token);
        if (word.isEmpty()) continue;
        words << GrammarNetwork::spokenForm(word);
    }
    return words;
}

}  // namespace

std::optional<HeardResult> interpretTypedWords(const QString& text, const QMap<QString, QString>& grammars,
                                               const QStringList& names) {
    const QStringList words = wordsOf(text);
    if (words.isEmpty()) return std::nullopt;
    // Capturing the map by reference holds because the network given the loader is local to the
    // loop below, while the map belongs to the caller.
    const AbnfGrammar::Loader loader = [&grammars](const QString& uri) { return loadReference(uri, grammars); };
    // One grammar at a time, in the order given, so the first that produces
    // the words names the result.
    for (const QString& name : names) {
        if (!grammars.contains(name)) continue;
        const std::shared_ptr<AbnfGrammar> grammar = parse(grammars.value(name));
        if (!grammar) continue;
        GrammarNetwork network;
        QString error;
        if (!network.addGrammar(name, *grammar, loader, &error)) continue;
        GrammarNetwork::Interpretation meaning;
        if (!network.interpret(words, &meaning) || meaning.garbageOnly) continue;
        HeardResult heard;
        heard.result = meaning.words.join(QLatin1Char(' '));
        for (auto it = meaning.semantics.constBegin(); it != meaning.semantics.constEnd(); ++it)
            heard.semanticValue.insert(it.key(), it.value());
        // A meaning that names no grammar takes the name being tried.
        heard.roName = meaning.grammar.isEmpty() ? name : meaning.grammar;
        return heard;
    }
    return std::nullopt;
}

}  // namespace tavrel
