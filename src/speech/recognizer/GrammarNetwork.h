#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/RecognizerKit.h"

namespace tavrel {

// A word network (finite-state, with empty arcs) built from one or more ABNF
// grammars: the decoder's search is made from it, and the recognised words
// are walked back through it to evaluate the tags on their path.
class GrammarNetwork {
public:
    enum ArcType { Empty, Word, Action };
    struct Arc {
        int to = 0;
        ArcType type = Empty;
        int index = -1;     // Word: word id; Action: action id
        double prob = 1.0;  // branch probability (weights)
    };
    enum ActionType { EnterGrammar, EnterRule, ExitRule, EnterRepeat, ExitRepeat, TagAction };
    struct ActionItem {
        ActionType type;
        QString text;  // grammar or rule name, or the tag body
    };

    static constexpr const char* kGarbagePrefix = "gph_";

    // The phone words of the garbage loop, added by whoever builds the search.
    void setGarbageWords(const QStringList& words) { garbageWords_ = words; }
    void setGarbageProb(double perPhone) { garbageProb_ = perPhone; }

    // Adds one grammar's root (or given rule) as an alternative of the network.
    // Other files are loaded through the loader. False with a message.
    bool addGrammar(const QString& name, const AbnfGrammar& grammar, const AbnfGrammar::Loader& loader,
                    QString* error, const QString& rule = {});
    // Adds a free phone loop as an alternative (the out-of-grammar model).
    void addGarbageAlternative(double entryProb);

    int start() const { return 0; }
    int final() const { return 1; }
    int stateCount() const { return int(arcs_.size()); }
    const std::vector<Arc>& arcs(int state) const { return arcs_[size_t(state)]; }
    const QStringList& words() const { return words_; }
    const ActionItem& action(int i) const { return actions_[size_t(i)]; }

    struct Interpretation {
        QString grammar;
        QString rule;
        QStringList words;  // without garbage words
        QMap<QString, QString> semantics;
        bool garbageOnly = false;
    };
    // The same language as a network of word arcs only, for the decoder:
    // empty and tag arcs are folded into the word arcs after them (their
    // probabilities multiplied in, the likeliest way kept), and only the
    // start, the end and the states words lead to remain. Empty arcs are
    // left only where a state reaches the end without a word. Word ids are
    // this network's; the tags are read back through this network.
    GrammarNetwork folded() const;

    // Walks words through the network; false when no path produces them, or
    // when finding one would take more than kMaxSearchPairs steps.
    static constexpr std::size_t kMaxSearchPairs = std::size_t(1) << 18;
    bool interpret(const QStringList& words, Interpretation* out) const;

    // Number words for digits ("12" -> "twelve"), since the dictionary spells words.
    static QStringList spokenForm(const QString& token);
    // A digit said on its own: "zero" to "nine", or "oh".
    static bool isDigitWord(const QString& word);
    // The network holds words other than digits (the garbage loop's aside).
    bool holdsOtherThanDigits() const;

private:
    int newState();
    int wordId(const QString& w);
    int actionId(ActionType t, const QString& text);
    void arc(int from, int to, ArcType type = Empty, int index = -1, double prob = 1.0);
    struct Scope {
        const AbnfGrammar* grammar;
        QString uri;
    };
    bool build(const AbnfNode& node, int from, int to, const Scope& scope, QStringList& stack);
    void buildGarbageLoop(int from, int to);

    std::vector<std::vector<Arc>> arcs_{2};
    QStringList words_;
    QMap<QString, int> wordIds_;
    std::vector<ActionItem> actions_;
    QStringList garbageWords_;
    double garbageProb_ = 0.05;
    QString error_;
    AbnfGrammar::Loader loader_;
    std::vector<std::shared_ptr<AbnfGrammar>> loaded_;
    QMap<QString, std::shared_ptr<AbnfGrammar>> cache_;
};

// The semantic tree the kit reports for an interpretation: one root with a
// text-valued son per key.
asrkit::SemanticElement semanticTree(const QMap<QString, QString>& semantics);

}  // namespace tavrel
