/*
 * Reads ABNF grammar text by recursive descent into a map of named rules, each holding a tree of
 * AbnfNode. The parse runs the header first and then the rules; a rule body goes through
 * alternatives, sequence and primary, which call each other again for bracketed parts. These steps
 * share one read position and one error text. Once all rules are in, the root and the local
 * references are checked, since a rule may be used before it is defined. Tag bodies stay plain
 * text in the tree until parseSemanticTag splits them into keys and values.
 */
#include "speech/recognizer/AbnfGrammar.h"

#include <QRegularExpression>
#include <QSet>

namespace tavrel {

namespace {

// The parsing methods begin at pos_ and leave it just behind what they consumed. When one of them
// returns false, error_ holds the reason, and the position is not wound back.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    bool fail(const QString& why) {
        if (error_.isEmpty()) {
            const int line = int(s_.left(pos_).count(QLatin1Char('\n'))) + 1;
            error_ = QStringLiteral("line %1: %2").arg(line).arg(why);
        }
        return false;
    }

    // Loops because blanks and comments may follow each other in any order. An unclosed block
    // comment swallows the rest of the text without an error here; the caller then meets the end.
    void skipSpace() {
        for (;;) {
            while (pos_ < s_.size() && s_.at(pos_).isSpace()) ++pos_;
            if (s_.mid(pos_, 2) == QLatin1String("//")) {
                while (pos_ < s_.size() && s_.at(pos_) != QLatin1Char('\n')) ++pos_;
            } else if (s_.mid(pos_, 2) == QLatin1String("/*")) {
                // Searching from two characters on keeps the star of the opening mark from serving
                // as the star of the closing one.
                const qsizetype end = s_.indexOf(QLatin1String("*/"), pos_ + 2);
                pos_ = end < 0 ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool atEnd() {
        skipSpace();
        return pos_ >= s_.size();
    }

    // Gives a null QChar at the end of the text. The blanks before the character are consumed, so
    // pos_ stands on the character returned and a caller may step over it with a plain ++pos_.
    QChar peek() {
        skipSpace();
        return pos_ < s_.size() ? s_.at(pos_) : QChar();
    }

    // On a mismatch the character stays unread, though the blanks before it are gone.
    bool eat(QChar c) {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Comes back empty when the next character is a delimiter or the text is over, and callers
    // test for that. The slash is a delimiter, so a comment or weight written right behind a word
    // ends it.
    QString word() {
        skipSpace();
        const qsizetype start = pos_;
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            if (c.isSpace() || QStringLiteral("|()[]{}<>;=/\"$").contains(c)) break;
            ++pos_;
        }
        return s_.mid(start, pos_ - start);
    }

    // Takes the raw text up to c, with no skipping of comments, and steps over c. If c is missing,
    // the error is set before the position jumps to the end, so the message names the line where
    // the search began. An empty result can be legal, so callers look at error_ to tell the two
    // apart.
    QString until(QChar c) {
        const qsizetype end = s_.indexOf(c, pos_);
        if (end < 0) {
            fail(QStringLiteral("missing '%1'").arg(c));
            pos_ = s_.size();
            return {};
        }
        QString out = s_.mid(pos_, end - pos_);
        pos_ = end + 1;
        return out;
    }

    // Declarations may come in any order, and a later one replaces an earlier one of the same
    // kind. The loop ends at the first word that is no header keyword.
    bool header(AbnfGrammar& g, QString& root, QString& language, QString& tagFormat) {
        skipSpace();
        if (!s_.mid(pos_).startsWith(QLatin1String("#ABNF"))) return fail(QStringLiteral("missing #ABNF header"));
        // Whatever follows #ABNF up to the semicolon is skipped unchecked. If the semicolon is
        // missing, the position is at the end, the loop stops at once and the final test of error_
        // returns false.
        until(QLatin1Char(';'));
        for (;;) {
            skipSpace();
            const qsizetype save = pos_;
            const QString keyword = word();
            if (keyword == QLatin1String("language")) {
                language = until(QLatin1Char(';')).trimmed();
            } else if (keyword == QLatin1String("mode") || keyword == QLatin1String("base") ||
                       keyword == QLatin1String("lexicon") || keyword == QLatin1String("meta") ||
                       keyword == QLatin1String("http-equiv")) {
                until(QLatin1Char(';'));
            } else if (keyword == QLatin1String("tag-format")) {
                tagFormat = until(QLatin1Char(';')).trimmed();
            } else if (keyword == QLatin1String("root")) {
                QString r = until(QLatin1Char(';')).trimmed();
                if (!r.startsWith(QLatin1Char('$'))) return fail(QStringLiteral("root must name a rule"));
                // Rules are stored without the dollar sign, so "$main" becomes "main" to match
                // their keys.
                root = r.mid(1).trimmed();
            } else if (keyword.isEmpty() && peek() == QLatin1Char('{')) {
                ++pos_;  // a header tag
                until(QLatin1Char('}'));
                eat(QLatin1Char(';'));
            } else {
                // The word belongs to the first rule, for example "public", so it is put back for
                // rules() to read.
                pos_ = save;
                break;
            }
            // until() reports a missing end mark only through error_, hence the test after each
            // declaration.
            if (!error_.isEmpty()) return false;
        }
        (void)g;
        return error_.isEmpty();
    }

    bool rules(QMap<QString, AbnfRule>& out) {
        while (!atEnd()) {
            AbnfRule rule;
            skipSpace();
            const qsizetype save = pos_;
            const QString scope = word();
            // The scope word is optional. Without one the position goes back, and the rule counts
            // as private because isPublic stays false.
            if (scope == QLatin1String("public")) rule.isPublic = true;
            else if (scope != QLatin1String("private")) pos_ = save;
            if (!eat(QLatin1Char('$'))) return fail(QStringLiteral("expected a rule definition"));
            rule.name = word();
            if (rule.name.isEmpty()) return fail(QStringLiteral("rule without a name"));
            if (!eat(QLatin1Char('='))) return fail(QStringLiteral("expected '=' after $%1").arg(rule.name));
            if (!alternatives(rule.body)) return false;
            if (!eat(QLatin1Char(';'))) return fail(QStringLiteral("expected ';' after rule $%1").arg(rule.name));
            // Tested before the insert, since QMap::insert would silently replace the earlier
            // rule.
            if (out.contains(rule.name)) return fail(QStringLiteral("rule $%1 defined twice").arg(rule.name));
            out.insert(rule.name, rule);
        }
        return true;
    }

    // Reads one or more sequences parted by "|" and leaves the closing character to the caller.
    // Children and weights grow together, so the same index fits both lists.
    bool alternatives(AbnfNode& out) {
        out = AbnfNode{};
        out.kind = AbnfNode::Alternatives;
        for (;;) {
            double weight = 1.0;
            // peek() has already skipped any "//" comment, so a slash seen here opens a weight:
            // "/2/ go home" gives 2.0. Zero is accepted, a negative or unreadable number is not.
            if (peek() == QLatin1Char('/')) {
                ++pos_;
                bool ok = false;
                weight = until(QLatin1Char('/')).trimmed().toDouble(&ok);
                if (!ok || weight < 0) return fail(QStringLiteral("bad weight"));
            }
            AbnfNode seq;
            if (!sequence(seq)) return false;
            out.children.append(seq);
            out.weights.append(weight);
            if (!eat(QLatin1Char('|'))) break;
        }
        // A lone alternative of weight 1 is handed up as itself, which keeps one-child wrappers
        // out of the tree.
        if (out.children.size() == 1 && out.weights.first() == 1.0) {
            // Copied out first, because the child lives in the very list that the assignment to
            // out replaces.
            AbnfNode only = out.children.first();
            out = only;
        }
        return true;
    }

    // Stops in front of "|", ")", "]", ";" or the end of the text without consuming it; the caller
    // checks that the right one is there.
    bool sequence(AbnfNode& out) {
        out = AbnfNode{};
        out.kind = AbnfNode::Sequence;
        for (;;) {
            const QChar c = peek();
            if (c.isNull() || c == QLatin1Char('|') || c == QLatin1Char(')') || c == QLatin1Char(']') ||
                c == QLatin1Char(';'))
                break;
            AbnfNode item;
            if (!primary(item)) return false;
            // A repeat, possibly with a probability: <n>, <n-m>, <n->, <n-m /0.5/>
            if (peek() == QLatin1Char('<') && s_.mid(pos_ + 1, 1) != QLatin1String("@")) {
                ++pos_;
                const QString spec = until(QLatin1Char('>')).trimmed();
                // Group 1 is the minimum, group 2 the part from the dash on, group 3 the maximum.
                // A probability in group 4 is accepted but not used.
                static const QRegularExpression re(QStringLiteral("^(\\d+)\\s*(-\\s*(\\d*))?\\s*(/[^/]*/)?$"));
                auto m = re.match(spec);
                if (!m.hasMatch()) return fail(QStringLiteral("bad repeat <%1>").arg(spec));
                AbnfNode rep;
                rep.kind = AbnfNode::Repeat;
                rep.min = m.captured(1).toInt();
                // "<2>" gives 2 and 2, "<2-5>" gives 2 and 5, and "<2->" gives 2 and -1 for no
                // upper bound.
                rep.max = m.captured(2).isEmpty() ? rep.min : (m.captured(3).isEmpty() ? -1 : m.captured(3).toInt());
                if (rep.max != -1 && rep.max < rep.min) return fail(QStringLiteral("bad repeat <%1>").arg(spec));
                // GrammarNetwork lays out the body once per repetition, so the counts set the
                // network's size. An unbounded repeat passes with its max of -1, but its minimum
                // is still limited.
                if (rep.min > 50 || rep.max > 50) return fail(QStringLiteral("repeat too large <%1>").arg(spec));
                // Only the item just read is wrapped: in "a b<2>" just b repeats, while a quoted
                // "a b" or a group repeats as a whole.
                rep.children.append(item);
                item = rep;
            }
            // A language attachment (!en-US) changes nothing here.
            if (peek() == QLatin1Char('!')) {
                ++pos_;
                word();
            }
            out.children.append(item);
        }
        // Nothing between two bars or inside brackets is an error; a grammar that wants an empty
        // choice writes $NULL.
        if (out.children.isEmpty()) return fail(QStringLiteral("empty expansion"));
        if (out.children.size() == 1) {
            AbnfNode only = out.children.first();
            out = only;
        }
        return true;
    }

    bool primary(AbnfNode& out) {
        out = AbnfNode{};
        const QChar c = peek();
        if (c == QLatin1Char('(')) {
            ++pos_;
            if (!alternatives(out)) return false;
            if (!eat(QLatin1Char(')'))) return fail(QStringLiteral("expected ')'"));
            return true;
        }
        if (c == QLatin1Char('[')) {
            ++pos_;
            AbnfNode inner;
            if (!alternatives(inner)) return false;
            if (!eat(QLatin1Char(']'))) return fail(QStringLiteral("expected ']'"));
            // "[x]" becomes a repeat of 0 to 1, so no node kind of its own is needed for optional
            // parts.
            out.kind = AbnfNode::Repeat;
            out.min = 0;
            out.max = 1;
            out.children.append(inner);
            return true;
        }
        if (c == QLatin1Char('{')) {
            ++pos_;
            out.kind = AbnfNode::Tag;
            // In the "{!{ ... }!}" form the body may contain a closing brace, so the search is for
            // the whole three-character end mark.
            if (s_.mid(pos_, 2) == QLatin1String("!{")) {
                pos_ += 2;
                const qsizetype end = s_.indexOf(QLatin1String("}!}"), pos_);
                if (end < 0) return fail(QStringLiteral("missing '}!}'"));
                out.text = s_.mid(pos_, end - pos_).trimmed();
                pos_ = end + 3;
            } else {
                out.text = until(QLatin1Char('}')).trimmed();
            }
            return error_.isEmpty();
        }
        if (c == QLatin1Char('"')) {
            ++pos_;
            const QString quoted = until(QLatin1Char('"'));
            const QStringList words = quoted.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            return tokens(words, out);
        }
        if (c == QLatin1Char('$')) {
            ++pos_;
            if (s_.mid(pos_, 1) == QLatin1String("<")) {
                ++pos_;
                const QString ref = until(QLatin1Char('>')).trimmed();
                out.kind = AbnfNode::RuleRef;
                // "other.gram#rule" gives the uri "other.gram" and the text "rule". Without a "#"
                // the text stays empty, and GrammarNetwork then takes that file's root rule.
                const qsizetype hash = ref.indexOf(QLatin1Char('#'));
                out.uri = hash < 0 ? ref : ref.left(hash);
                out.text = hash < 0 ? QString() : ref.mid(hash + 1);
                // An empty uri marks a local rule elsewhere, so "$<#rule>" cannot be allowed to
                // pass as a file reference.
                if (out.uri.isEmpty()) return fail(QStringLiteral("empty rule reference"));
                return error_.isEmpty();
            }
            const QString name = word();
            // The three special names are matched in capitals only; "$null" is an ordinary rule
            // reference.
            if (name == QLatin1String("NULL")) out.kind = AbnfNode::Null;
            else if (name == QLatin1String("VOID")) out.kind = AbnfNode::Void;
            else if (name == QLatin1String("GARBAGE")) out.kind = AbnfNode::Garbage;
            else {
                if (name.isEmpty()) return fail(QStringLiteral("rule reference without a name"));
                out.kind = AbnfNode::RuleRef;
                out.text = name;
            }
            return true;
        }
        const QString w = word();
        if (w.isEmpty()) return fail(QStringLiteral("unexpected '%1'").arg(c));
        return tokens({w}, out);
    }

    // One written word may give several tokens: "twenty-one" becomes the sequence "twenty", "one".
    // Words that normalise to nothing are left out.
    bool tokens(const QStringList& words, AbnfNode& out) {
        out = AbnfNode{};
        out.kind = AbnfNode::Sequence;
        for (const auto& w : words) {
            const QString n = normalizeWord(w);
            if (n.isEmpty()) continue;
            for (const QString& part : n.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                AbnfNode t;
                t.kind = AbnfNode::Token;
                t.text = part;
                out.children.append(t);
            }
        }
        if (out.children.isEmpty()) {
            out.kind = AbnfNode::Null;  // a token of nothing but punctuation says nothing
        } else if (out.children.size() == 1) {
            AbnfNode only = out.children.first();
            out = only;
        }
        return true;
    }

    // Public because AbnfGrammar::parse reads it and adds its own findings through fail().
    QString error_;

private:
    QString s_;
    // Index of the next unread character; s_.size() means the end.
    qsizetype pos_ = 0;
};

// References are not followed. For local ones this loses nothing, since vocabulary() visits each
// rule itself; words of other grammar files are not included.
void collect(const AbnfNode& n, QSet<QString>& into) {
    if (n.kind == AbnfNode::Token) into.insert(n.text);
    for (const auto& c : n.children) collect(c, into);
}

}  // namespace

// "X-Ray" becomes "x ray" and "Don't" stays "don't" in lower case. Other characters, blanks
// included, are dropped and their neighbours join up, so pass one word at a time. The result may
// be empty or hold several words.
QString normalizeWord(const QString& word) {
    QString out;
    for (QChar c : word.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('\'')) out += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_')) out += QLatin1Char(' ');
    }
    return out.simplified();
}

// Use the grammar only after true: on failure it keeps whatever was read before the error. The
// error text is written on failure alone, and the pointer may be null.
bool AbnfGrammar::parse(const QString& text, QString* error) {
    Parser p(text);
    rules_.clear();
    bool ok = p.header(*this, root_, language_, tagFormat_) && p.rules(rules_);
    // A grammar without a root declaration passes. The parser stands at the end of the text by
    // now, so this message and the ones below carry the last line's number.
    if (ok && !root_.isEmpty() && !rules_.contains(root_)) ok = p.fail(QStringLiteral("root rule $%1 is not defined").arg(root_));
    if (ok) {
        // Every local reference must name a rule of this grammar.
        std::function<bool(const AbnfNode&)> check = [&](const AbnfNode& n) {
            // Only references without a uri are checked; those into other files are resolved when
            // GrammarNetwork loads the file.
            if (n.kind == AbnfNode::RuleRef && n.uri.isEmpty() && !rules_.contains(n.text))
                return p.fail(QStringLiteral("undefined rule $%1").arg(n.text));
            for (const auto& c : n.children)
                if (!check(c)) return false;
            return true;
        };
        for (const auto& r : rules_)
            if (!check(r.body)) {
                ok = false;
                break;
            }
    }
    if (!ok && error) *error = p.error_;
    return ok;
}

// Takes the name without its dollar sign. The pointer leads into rules_, so it must not be used
// after another parse() or after the grammar is gone.
const AbnfRule* AbnfGrammar::rule(const QString& name) const {
    auto it = rules_.find(name);
    return it == rules_.end() ? nullptr : &it.value();
}

QStringList AbnfGrammar::vocabulary() const {
    QSet<QString> words;
    for (const auto& r : rules_) collect(r.body, words);
    QStringList out(words.begin(), words.end());
    // QSet has no fixed order; sorting gives the same list for the same grammar. Number tokens
    // appear in digits as written, not as spoken words.
    out.sort();
    return out;
}

// Assignments come back in the order written, a repeated key once per occurrence, and text outside
// the "<@...>" forms is ignored.
QList<SemanticAssignment> parseSemanticTag(const QString& tag) {
    QList<SemanticAssignment> out;
    // The order of the value forms matters: the last one, for bare words, would also match a
    // quoted text or a "$rule".
    static const QRegularExpression re(QStringLiteral("<@\\s*([A-Za-z_][\\w.]*)\\s+(?:\"([^\"]*)\"|(\\$[\\w.]+)|([^>\\s]+))\\s*>"));
    auto it = re.globalMatch(tag);
    while (it.hasNext()) {
        auto m = it.next();
        SemanticAssignment a;
        a.key = m.captured(1);
        // A group that took no part has the start -1. Testing that instead of the text lets a
        // quoted empty value count as a value.
        if (m.capturedStart(2) >= 0) {
            a.value = m.captured(2);
        } else if (m.capturedStart(3) >= 0) {
            // "$number.value" is stored as "number.value" with fromRule set;
            // GrammarNetwork::interpret looks it up later.
            a.value = m.captured(3).mid(1);
            a.fromRule = true;
        } else {
            a.value = m.captured(4);
        }
        out.append(a);
    }
    return out;
}

}  // namespace tavrel
