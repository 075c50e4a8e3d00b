#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrel {

// W3C SRGS grammars in their ABNF form, as the grammar files and the
// generated command grammars are written:
//   #ABNF 1.0 UTF-8; language en-US; mode voice; tag-format <...>; root $main;
//   public $main = /2/ go home {<@type "0">} | [please] $number<1-3> | $<other.gram#rule> ;
// Rules, alternatives with weights, sequences, optional ([...]) and repeated
// (<n>, <n-m>, <n->) parts, tags ({...}), quoted and bare tokens, references
// to local rules and into other grammar files, $NULL, $VOID and $GARBAGE.
struct AbnfNode {
    enum Kind { Token, RuleRef, Sequence, Alternatives, Repeat, Tag, Null, Void, Garbage };
    Kind kind = Sequence;
    QString text;        // Token: one lower-case word; RuleRef: rule name; Tag: tag body
    QString uri;         // RuleRef into another file: the file ("" for a local rule)
    QList<AbnfNode> children;
    QList<double> weights;  // Alternatives: one per child (1 by default)
    int min = 1, max = 1;   // Repeat: max -1 is unbounded
};

struct AbnfRule {
    QString name;
    bool isPublic = false;
    AbnfNode body;
};

class AbnfGrammar {
public:
    // Parses the text; false with a message (and line) on a syntax error.
    bool parse(const QString& text, QString* error);

    QString root() const { return root_; }
    QString language() const { return language_; }
    QString tagFormat() const { return tagFormat_; }
    const QMap<QString, AbnfRule>& rules() const { return rules_; }
    const AbnfRule* rule(const QString& name) const;
    // Every word any rule can produce.
    QStringList vocabulary() const;

    // Loads grammar files named by references ($<file#rule>); answers the
    // parsed grammar or nullptr.
    using Loader = std::function<std::shared_ptr<AbnfGrammar>(const QString& uri)>;

private:
    QString root_, language_, tagFormat_;
    QMap<QString, AbnfRule> rules_;
};

// A tag of the loq-semantics form, "<@key value>" (several per tag allowed).
// A value is a quoted text, a bare word, or "$rule" (that rule's "value" or,
// without one, its words).
struct SemanticAssignment {
    QString key;
    QString value;
    bool fromRule = false;
};
QList<SemanticAssignment> parseSemanticTag(const QString& tag);

// Words lowered and stripped of punctuation as the dictionary spells them.
QString normalizeWord(const QString& word);

}  // namespace tavrel
