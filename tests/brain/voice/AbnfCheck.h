/*
 * Reads a grammar text in one pass with a recursive-descent parser and hands back what it found,
 * or the first error. The header is checked first, then declarations and rules in turn; a rule
 * descends through alternatives, sequences and items, which fill the shared result as they go. All
 * steps share one read position and one error text, and a set error makes the loops stop. Whether
 * the root and the referenced rules exist is checked only after the whole text has been read, so
 * rules may be used before they are defined.
 */
#pragma once
// A test-only reader of the grammar form the recogniser takes (W3C ABNF with
// semantic tags): it checks the structure of a grammar text and collects its
// rules, rule references and semantic tags.
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrel::test {

// Check error first: after a failure the other fields hold only what was collected up to that
// point.
struct AbnfGrammar {
    QString error;  // empty when the text is well formed
    QString root;
    QMap<QString, bool> rules;  // name -> public
    // Holds names without the dollar sign; the special rules NULL, VOID and GARBAGE are left out
    // because they need no definition.
    QSet<QString> localRefs;
    QStringList externalRefs;  // "path#rule"
    QStringList tags;          // the texts between braces
    QSet<QString> words;       // plain and quoted tokens, lower case

    // Values of one semantic key ("type", "value", "baseType") over all tags.
    QSet<QString> tagValues(const QString& key) const {
        // The key goes into the pattern unescaped, so pass a plain word. For the key "type", the
        // tag text <@type "0"><@value "next"> yields "0". A value used in several tags appears
        // once.
        QSet<QString> out;
        const QRegularExpression re(QStringLiteral("<@%1\\s+\"([^\"]*)\">").arg(key));
        for (const QString& t : tags) {
            auto it = re.globalMatch(t);
            while (it.hasNext()) out.insert(it.next().captured(1));
        }
        return out;
    }
};

class AbnfReader {
public:
    static AbnfGrammar read(const QString& text) {
        // The reader lives for one call, so the position and the error always start fresh.
        AbnfReader r(text);
        r.parse();
        return r.g_;
    }

private:
    explicit AbnfReader(const QString& text) : s_(text) {}

    void parse() {
        // Only the start is compared, so an encoding may follow, as in "#ABNF 1.0 UTF-8;". Reading
        // resumes after the first semicolon.
        if (!s_.startsWith(QLatin1String("#ABNF 1.0"))) return fail("missing #ABNF 1.0 header");
        const int end = s_.indexOf(QLatin1Char(';'));
        if (end < 0) return fail("header not closed");
        p_ = end + 1;
        while (ok()) {
            skipSpace();
            if (p_ >= s_.size()) break;
            // Peeking leaves the position alone, so a word that is no declaration can still be
            // read by rule(). Each pass either moves forward or sets an error, which is what ends
            // this loop on bad input.
            const QString word = peekWord();
            if (word == QLatin1String("language") || word == QLatin1String("mode") ||
                word == QLatin1String("tag-format") || word == QLatin1String("base") ||
                word == QLatin1String("lexicon") || word == QLatin1String("meta")) {
                skipDeclaration();
            } else if (word == QLatin1String("root")) {
                p_ += 4;
                skipSpace();
                if (!take('$')) return fail("root needs a rule name");
                // An empty name is not reported here; it shows up after the loop as a missing
                // root.
                g_.root = name();
                skipSpace();
                if (!take(';')) return fail("root not closed");
            } else {
                rule();
            }
        }
        if (!ok()) return;
        if (g_.root.isEmpty()) return fail("no root rule declared");
        if (!g_.rules.contains(g_.root)) return fail("root rule $" + g_.root + " not defined");
        // The set has no fixed order, so with several undefined rules the one named in the error
        // can vary.
        for (const QString& ref : g_.localRefs)
            if (!g_.rules.contains(ref)) return fail("rule $" + ref + " used but not defined");
    }

    // Reads one rule up to and including its semicolon. The scope word is optional, and a rule
    // without one is recorded as not public.
    void rule() {
        bool isPublic = false;
        if (peekWord() == QLatin1String("public")) {
            isPublic = true;
            p_ += 6;
        } else if (peekWord() == QLatin1String("private")) {
            p_ += 7;
        }
        skipSpace();
        if (!take('$')) return fail(QStringLiteral("expected a rule at %1").arg(p_));
        const QString n = name();
        if (n.isEmpty()) return fail("rule without a name");
        // Checked before the body is read, while the insert comes after it. A rule that refers to
        // itself still passes, since references are looked up at the end.
        if (g_.rules.contains(n)) return fail("rule $" + n + " defined twice");
        skipSpace();
        if (!take('=')) return fail("rule $" + n + " needs =");
        expansion();
        skipSpace();
        if (ok() && !take(';')) return fail(QStringLiteral("rule $%1 not closed at %2").arg(n).arg(p_));
        g_.rules.insert(n, isPublic);
    }

    // alternatives of sequences; every alternative must hold at least one item
    void expansion() {
        sequence();
        while (ok()) {
            skipSpace();
            // Taking the bar commits to another sequence, so "a |" fails as an empty alternative.
            if (!take('|')) break;
            sequence();
        }
    }

    void sequence() {
        int items = 0;
        while (ok()) {
            skipSpace();
            if (p_ >= s_.size()) break;
            const QChar c = s_.at(p_);
            // These characters end the sequence but are not consumed: the caller has to take them,
            // and reports the error if the wrong one is there.
            if (c == '|' || c == ')' || c == ']' || c == ';') break;
            // Tags and rule references count as items too, so an alternative made of a tag alone
            // is accepted.
            item();
            ++items;
        }
        if (ok() && items == 0) fail(QStringLiteral("empty alternative at %1").arg(p_));
    }

    // Reads one item and an optional repeat directly behind it. The caller must have skipped
    // spaces and made sure that the position is inside the text.
    void item() {
        const QChar c = s_.at(p_);
        if (c == '(' || c == '[') {
            ++p_;
            expansion();
            skipSpace();
            // The opening character was saved in c before the position moved, so it still tells
            // which closing bracket belongs to this group.
            if (!take(c == '(' ? ')' : ']')) return fail(QStringLiteral("unclosed group at %1").arg(p_));
        } else if (c == '{') {
            tag();
        } else if (c == '$') {
            ++p_;
            if (p_ < s_.size() && s_.at(p_) == '<') {
                const int close = s_.indexOf(QLatin1Char('>'), p_);
                if (close < 0) return fail("unclosed external rule reference");
                const QString uri = s_.mid(p_ + 1, close - p_ - 1);
                // The whole text between the angle brackets is kept, path and rule together;
                // whether the target exists is not checked.
                if (uri.isEmpty() || uri.contains(QLatin1Char(' '))) return fail("bad external reference " + uri);
                g_.externalRefs.append(uri);
                p_ = close + 1;
            } else {
                const QString n = name();
                if (n.isEmpty()) return fail("empty rule reference");
                if (n != QLatin1String("NULL") && n != QLatin1String("VOID") && n != QLatin1String("GARBAGE"))
                    g_.localRefs.insert(n);
            }
        } else if (c == '"') {
            const int close = s_.indexOf(QLatin1Char('"'), p_ + 1);
            if (close < 0) return fail("unclosed quoted token");
            const QString token = s_.mid(p_ + 1, close - p_ - 1);
            if (token.trimmed().isEmpty()) return fail("empty quoted token");
            // A phrase is stored word by word: "Ann Lee" adds "ann" and "lee".
            for (const QString& w : token.split(QLatin1Char(' '), Qt::SkipEmptyParts)) g_.words.insert(w.toLower());
            p_ = close + 1;
        } else if (isTokenChar(c)) {
            const int start = p_;
            while (p_ < s_.size() && isTokenChar(s_.at(p_))) ++p_;
            g_.words.insert(s_.mid(start, p_ - start).toLower());
        } else {
            return fail(QStringLiteral("unexpected '%1' at %2").arg(c).arg(p_));
        }
        // A repeat may follow the item.
        if (ok() && p_ < s_.size() && s_.at(p_) == '<') {
            static const QRegularExpression repeat(QStringLiteral("^<(\\d+)(-(\\d*))?>"));
            // Accepts <2>, <1-3> and <2->, with no space before the bracket. Only 16 characters
            // are examined, so a longer repeat is reported as bad.
            const auto m = repeat.match(s_.mid(p_, 16));
            if (!m.hasMatch()) return fail(QStringLiteral("bad repeat at %1").arg(p_));
            p_ += m.capturedLength();
        }
    }

    // Starts on the opening brace and finds its partner by counting depth. Braces inside quotes
    // are ignored, so a value may contain them.
    void tag() {
        int depth = 0;
        bool quoted = false;
        const int start = p_;
        for (; p_ < s_.size(); ++p_) {
            const QChar c = s_.at(p_);
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) {
                ++p_;
                // The position is already past the closing brace, so two characters are taken off.
                // For {<@type "0">}, 13 characters long, this cuts 11 characters from offset 1.
                const QString t = s_.mid(start + 1, p_ - start - 2);
                // One or more key and value pairs must fill the tag, with nothing between them,
                // not even a space.
                static const QRegularExpression form(QStringLiteral("^(<@\\w+\\s+\"[^\"]*\">)+$"));
                if (!form.match(t).hasMatch()) return fail("tag of an unknown form: " + t);
                g_.tags.append(t);
                return;
            }
        }
        fail("unclosed tag");
    }

    static bool isTokenChar(QChar c) { return !c.isSpace() && !QStringLiteral(";|()[]{}<>\"$/=").contains(c); }

    // Returns an empty string, without an error, when no name starts here; callers decide what
    // that means.
    QString name() {
        const int start = p_;
        while (p_ < s_.size() &&
               (s_.at(p_).isLetterOrNumber() || s_.at(p_) == '_' || s_.at(p_) == '-' || s_.at(p_) == '.'))
            ++p_;
        return s_.mid(start, p_ - start);
    }

    // The hyphen is included so that "tag-format" comes back as one word.
    QString peekWord() const {
        int e = p_;
        while (e < s_.size() && (s_.at(e).isLetter() || s_.at(e) == '-')) ++e;
        return s_.mid(p_, e - p_);
    }

    void skipDeclaration() {
        // tag-format holds <...>; the declaration ends at the first ';' after it
        const int end = s_.indexOf(QLatin1Char(';'), p_);
        if (end < 0) return fail("declaration not closed");
        p_ = end + 1;
    }

    // Passes over white space and both comment styles. An unclosed block comment sets the error
    // without moving on, so callers find out through ok().
    void skipSpace() {
        while (p_ < s_.size()) {
            if (s_.at(p_).isSpace()) {
                ++p_;
            } else if (s_.mid(p_, 2) == QLatin1String("//")) {
                const int nl = s_.indexOf(QLatin1Char('\n'), p_);
                p_ = nl < 0 ? s_.size() : nl + 1;
            } else if (s_.mid(p_, 2) == QLatin1String("/*")) {
                const int close = s_.indexOf(QLatin1String("*/"), p_ + 2);
                if (close < 0) return fail("unclosed comment");
                p_ = close + 2;
            } else {
                break;
            }
        }
    }

    bool take(QChar c) {
        if (p_ < s_.size() && s_.at(p_) == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool ok() const { return g_.error.isEmpty(); }
    void fail(const QString& why) {
        // Later failures are often consequences of the first one, so only the first message is
        // kept.
        if (g_.error.isEmpty()) g_.error = why;
    }

    QString s_;
    int p_ = 0;
    AbnfGrammar g_;
};

}  // namespace tavrel::test
