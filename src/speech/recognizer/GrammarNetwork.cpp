/*
 * Turns parsed grammars into a network of numbered states joined by word, empty and action arcs,
 * and reads the meaning of a word list back out of it. addGrammar() hangs each grammar between the
 * shared start and final states, and build() lays out its rule tree, copying a rule's body at each
 * reference. Rule entries, repeats and tags become action arcs. interpret() finds a path for the
 * words and replays its actions to collect keys and values. folded() derives a smaller network
 * without the actions, so interpretation needs the unfolded one.
 */
#include "speech/recognizer/GrammarNetwork.h"

#include <QSet>
#include <algorithm>
#include <deque>
#include <unordered_map>

namespace tavrel {

namespace {
// Indexed by value from 0 to 19; the first ten also serve as the digit words.
const char* const kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                             "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                             "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The first two are blank because numbers below 20 come from kOnes.
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Expects 0 to 999999, which spokenForm() ensures by its length limit. 12345 splits into 12 and
// 345 and gives "twelve thousand three hundred forty five".
QStringList numberWords(int n) {
    QStringList out;
    if (n >= 1000) {
        out << numberWords(n / 1000) << "thousand";
        n %= 1000;
        // Stopping at a zero remainder keeps 2000 from ending in "zero"; only a plain 0 gets that
        // word.
        if (!n) return out;
    }
    if (n >= 100) {
        out << kOnes[n / 100] << "hundred";
        n %= 100;
        if (!n) return out;
    }
    if (n < 20) {
        out << kOnes[n];
    } else {
        out << kTens[n / 10];
        if (n % 10) out << kOnes[n % 10];
    }
    return out;
}
}  // namespace

// A token that is not made of one to six digits comes back unchanged as the only entry.
QStringList GrammarNetwork::spokenForm(const QString& token) {
    bool isNumber = !token.isEmpty() && token.size() <= 6;
    for (QChar c : token) isNumber = isNumber && c.isDigit();
    if (!isNumber) return {token};
    // A leading zero means the digits are read singly: "007" gives "zero zero seven". A lone "0"
    // goes through numberWords() and gives "zero" too.
    if (token.size() > 1 && token.startsWith(QLatin1Char('0'))) {
        QStringList out;
        for (QChar c : token) out << kOnes[c.digitValue()];
        return out;
    }
    return numberWords(token.toInt());
}

// "oh" counts as a spoken zero. From "ten" on, number words are not digit words.
bool GrammarNetwork::isDigitWord(const QString& word) {
    if (word == QLatin1String("oh")) return true;
    for (int d = 0; d < 10; ++d)
        if (word == QLatin1String(kOnes[d])) return true;
    return false;
}

// Garbage words are disregarded, so a network of digits and garbage, or one without words, gives
// false.
bool GrammarNetwork::holdsOtherThanDigits() const {
    return std::any_of(words_.begin(), words_.end(), [](const QString& w) {
        return !isDigitWord(w) && !w.startsWith(QLatin1String(kGarbagePrefix));
    });
}

// A state's number is its index in arcs_, where its outgoing arcs are kept.
int GrammarNetwork::newState() {
    arcs_.emplace_back();
    return int(arcs_.size()) - 1;
}

// The same word gets the same number each time, which lets folded() merge arcs by word number.
int GrammarNetwork::wordId(const QString& w) {
    auto it = wordIds_.find(w);
    if (it != wordIds_.end()) return it.value();
    words_ << w;
    wordIds_.insert(w, int(words_.size()) - 1);
    return int(words_.size()) - 1;
}

// Adds a new entry on each call; equal actions are not shared.
int GrammarNetwork::actionId(ActionType t, const QString& text) {
    actions_.push_back({t, text});
    return int(actions_.size()) - 1;
}

// The index depends on the type: a word number for Word, an entry of actions_ for Action, and -1
// for Empty.
void GrammarNetwork::arc(int from, int to, ArcType type, int index, double prob) {
    arcs_[size_t(from)].push_back({to, type, index, prob});
}

void GrammarNetwork::buildGarbageLoop(int from, int to) {
    // One or more phones, each a word of its own.
    const int loop = newState();
    // The empty arc from here back to the loop state allows further garbage words. With no garbage
    // words set, nothing connects the two states and this piece lets no path through.
    const int after = newState();
    arc(from, loop);
    // Each garbage word costs garbageProb_ once more, so two in a row weigh its square.
    for (const QString& w : garbageWords_) arc(loop, after, Word, wordId(w), garbageProb_);
    arc(after, loop);
    arc(after, to);
}

// Adds a way from start to final made of garbage words alone, beside the grammars. It does nothing
// unless garbage words are set beforehand.
void GrammarNetwork::addGarbageAlternative(double entryProb) {
    if (garbageWords_.isEmpty()) return;
    const int s = newState();
    arc(start(), s, Empty, -1, entryProb);
    buildGarbageLoop(s, final());
}

// Replaces chains of empty and action arcs by direct word arcs, multiplying the probabilities: an
// empty arc of 0.5 before a word arc of 0.4 gives one word arc of 0.2. Only states that a word
// leads to get a place in the result.
GrammarNetwork GrammarNetwork::folded() const {
    GrammarNetwork out;
    // Copying the word table keeps the word numbers valid in both networks.
    out.words_ = words_;
    out.wordIds_ = wordIds_;
    const size_t n = arcs_.size();
    std::vector<int> kept(n, -1);  // the folded network's state for a state of this one
    // Both states exist in the new network already. Giving them their numbers here stops the loop
    // below from creating or queueing them again.
    kept[size_t(start())] = out.start();
    kept[size_t(final())] = out.final();
    std::vector<int> pending{start()};
    std::vector<double> reach(n, 0.0);  // best probability of an empty path to a state
    // touched lists the states whose reach is not zero, so the reset for the next round costs only
    // those instead of all n.
    std::vector<int> touched, work;
    for (size_t next = 0; next < pending.size(); ++next) {
        // Copied rather than referenced, because the push_back further down may move the contents
        // of pending.
        const int from = pending[next];
        // Every state reachable from here without a word, by its likeliest path.
        for (int t : touched) reach[size_t(t)] = 0.0;
        touched.assign(1, from);
        reach[size_t(from)] = 1.0;
        work.assign(1, from);
        while (!work.empty()) {
            const int st = work.back();
            work.pop_back();
            for (const Arc& a : arcs_[size_t(st)]) {
                if (a.type == Word) continue;
                const double p = reach[size_t(st)] * a.prob;
                // Only a strictly better path is followed further. A circle of empty arcs with a
                // product of at most 1 brings no gain and so ends here, and arcs of probability 0
                // are left out.
                if (p <= reach[size_t(a.to)]) continue;
                if (reach[size_t(a.to)] == 0.0) touched.push_back(a.to);
                reach[size_t(a.to)] = p;
                work.push_back(a.to);
            }
        }
        // The words leaving that closure, each (word, target) once at its best.
        QMap<QPair<int, int>, double> wordArcs;
        for (int st : touched)
            for (const Arc& a : arcs_[size_t(st)]) {
                if (a.type != Word) continue;
                const double p = reach[size_t(st)] * a.prob;
                // A new key starts at 0.0, so the maximum works for the first arc as well.
                // Parallel ways are not summed: 0.3 and 0.2 give 0.3.
                double& have = wordArcs[{a.index, a.to}];
                have = std::max(have, p);
            }
        const int fromKept = kept[size_t(from)];
        for (auto it = wordArcs.cbegin(); it != wordArcs.cend(); ++it) {
            const int to = it.key().second;
            if (kept[size_t(to)] < 0) {
                kept[size_t(to)] = out.newState();
                pending.push_back(to);
            }
            out.arc(fromKept, kept[size_t(to)], Word, it.key().first, it.value());
        }
        // Where the end can be reached without another word, one empty arc keeps the best
        // probability of doing so. These are the only empty arcs in the folded network.
        if (from != final() && reach[size_t(final())] > 0.0) out.arc(fromKept, out.final(), Empty, -1, reach[size_t(final())]);
    }
    return out;
}

// May be called for several grammars, which then compete from the shared start state. An empty
// rule name stands for the grammar's root, and the error pointer may be null.
bool GrammarNetwork::addGrammar(const QString& name, const AbnfGrammar& grammar, const AbnfGrammar::Loader& loader,
                                QString* error, const QString& rule) {
    // The loader and the error text are members so that the nested build() calls can reach them.
    loader_ = loader;
    error_.clear();
    const QString ruleName = rule.isEmpty() ? grammar.root() : rule;
    const AbnfRule* r = grammar.rule(ruleName);
    if (!r) {
        if (error) *error = QStringLiteral("grammar %1 has no rule $%2").arg(name, ruleName);
        return false;
    }
    const int s = newState();
    arc(start(), s, Action, actionId(EnterGrammar, name));
    const int a = newState();
    arc(s, a, Action, actionId(EnterRule, ruleName));
    const int b = newState();
    // The outermost rule goes on the stack too, under the same kind of key build() uses, so a rule
    // that refers back to it is caught.
    QStringList stack{name + "#" + ruleName};
    if (!build(r->body, a, b, Scope{&grammar, name}, stack)) {
        if (error) *error = error_;
        return false;
    }
    arc(b, final(), Action, actionId(ExitRule, ruleName));
    return true;
}

// Lays out one node between two states that already exist, adding states in between as needed.
// Local references are looked up in the scope, and stack lists the rules open at this point. On
// false, error_ holds the reason.
bool GrammarNetwork::build(const AbnfNode& node, int from, int to, const Scope& scope, QStringList& stack) {
    // Tested at each node because copies multiply: a repeat of 50 inside a repeat of 50 lays out
    // its body 2500 times.
    if (arcs_.size() > 200000) {
        error_ = QStringLiteral("grammar too large");
        return false;
    }
    switch (node.kind) {
    case AbnfNode::Token: {
        const QStringList spoken = spokenForm(node.text);
        int cur = from;
        for (int i = 0; i < spoken.size(); ++i) {
            // The last word leads straight to the end state and the others to new states, so "21"
            // becomes "twenty", a state, "one".
            const int next = i + 1 == spoken.size() ? to : newState();
            arc(cur, next, Word, wordId(spoken[i]));
            cur = next;
        }
        return true;
    }
    case AbnfNode::Null: arc(from, to); return true;
    // No arc is added, so no path gets past this point.
    case AbnfNode::Void: return true;
    case AbnfNode::Garbage: buildGarbageLoop(from, to); return true;
    case AbnfNode::Tag: arc(from, to, Action, actionId(TagAction, node.text)); return true;
    case AbnfNode::Sequence: {
        int cur = from;
        for (int i = 0; i < node.children.size(); ++i) {
            const int next = i + 1 == node.children.size() ? to : newState();
            if (!build(node.children[i], cur, next, scope, stack)) return false;
            cur = next;
        }
        // An empty sequence still has to join its two ends, or the path would break off here.
        if (node.children.isEmpty()) arc(from, to);
        return true;
    }
    case AbnfNode::Alternatives: {
        double sum = 0;
        for (double w : node.weights) sum += w;
        for (int i = 0; i < node.children.size(); ++i) {
            // A weight of 0 switches the alternative off completely.
            if (node.weights[i] <= 0) continue;
            const int s = newState();
            // Weights become shares of their sum: 3 and 1 give 0.75 and 0.25. The state of its own
            // lets the alternative carry its share once, on the way in.
            arc(from, s, Empty, -1, sum > 0 ? node.weights[i] / sum : 1.0);
            if (!build(node.children[i], s, to, scope, stack)) return false;
        }
        return true;
    }
    case AbnfNode::Repeat: {
        const AbnfNode& body = node.children.first();
        // The marks tell interpret() where a key said again adds to its value. A part that occurs
        // at most once has no need of them.
        const bool marks = node.max != 1;
        int cur = from;
        if (marks) {
            const int s = newState();
            arc(cur, s, Action, actionId(EnterRepeat, {}));
            cur = s;
        }
        const int end = marks ? newState() : to;
        // The required repetitions are laid out as a chain of copies. For "<1-3>" that is one
        // copy, followed by two optional ones below.
        for (int i = 0; i < node.min; ++i) {
            const int next = newState();
            if (!build(body, cur, next, scope, stack)) return false;
            cur = next;
        }
        if (node.max == -1) {
            // One more copy with an arc back to its beginning serves any further number of
            // repetitions. That beginning is not the caller's state, because the enter mark made a
            // new one.
            const int loopEnd = newState();
            if (!build(body, cur, loopEnd, scope, stack)) return false;
            arc(loopEnd, cur);
            arc(cur, end);
        } else {
            for (int i = node.min; i < node.max; ++i) {
                // A way out before each optional copy allows any count from min to max.
                arc(cur, end);
                const int next = newState();
                if (!build(body, cur, next, scope, stack)) return false;
                cur = next;
            }
            arc(cur, end);
        }
        if (marks) arc(end, to, Action, actionId(ExitRepeat, {}));
        return true;
    }
    case AbnfNode::RuleRef: {
        const AbnfGrammar* grammar = scope.grammar;
        QString uri = scope.uri;
        QString ruleName = node.text;
        if (!node.uri.isEmpty()) {
            // A file already loaded under this uri is not loaded again.
            std::shared_ptr<AbnfGrammar> g = cache_.value(node.uri);
            if (!g && loader_) g = loader_(node.uri);
            if (!g) {
                error_ = QStringLiteral("cannot load grammar %1").arg(node.uri);
                return false;
            }
            // The shared pointer in the cache keeps the grammar alive after g goes out of scope;
            // the plain pointer taken next relies on that.
            cache_.insert(node.uri, g);
            grammar = g.get();
            // From here on, local references inside the loaded rule are looked up in its own file.
            uri = node.uri;
            if (ruleName.isEmpty()) ruleName = g->root();
        }
        const AbnfRule* r = grammar->rule(ruleName);
        if (!r) {
            error_ = QStringLiteral("undefined rule $%1").arg(ruleName);
            return false;
        }
        // The file is part of the key, so rules of the same name in two files are not taken for a
        // recursion.
        const QString key = uri + "#" + ruleName;
        // Bodies are copied at each reference, so a rule that contains itself would never stop
        // growing. Using a rule twice side by side is fine, as its key is gone again by then.
        if (stack.contains(key)) {
            error_ = QStringLiteral("recursive rule $%1 is not supported").arg(ruleName);
            return false;
        }
        stack << key;
        const int a = newState();
        arc(from, a, Action, actionId(EnterRule, ruleName));
        const int b = newState();
        const bool ok = build(r->body, a, b, Scope{grammar, uri}, stack);
        stack.removeLast();
        arc(b, to, Action, actionId(ExitRule, ruleName));
        return ok;
    }
    }
    return true;
}

namespace {
// What has been gathered for one rule entered but not yet left on the path. The lowest frame
// belongs to no rule and collects the final values.
struct Frame {
    QString rule;
    QMap<QString, QString> values;
    QStringList words;
    QMap<QString, QMap<QString, QString>> childValues;  // last exited child rule -> its values
    QMap<QString, QStringList> childWords;
};
}  // namespace

// Returns false and leaves out untouched if the words lead to no complete path or the search limit
// is passed. Words are compared as text, so they must be in lower case like the grammar's.
bool GrammarNetwork::interpret(const QStringList& input, Interpretation* out) const {
    // Breadth-first over (state, words consumed), keeping the first way in;
    // empty arcs first so that the path found is a shortest one.
    QStringList words;
    // A garbage word that is not among garbageWords_ is dropped, as it could match no arc and
    // would spoil the whole input.
    for (const auto& w : input)
        if (!w.startsWith(QLatin1String(kGarbagePrefix)) || garbageWords_.contains(w)) words << w;
    const int n = int(words.size());
    // Only the (state, words consumed) pairs reached are kept: a table of
    // every pair grows with network size times words and ran to gigabytes
    // for a large grammar and a long hypothesis. The search also stops after
    // a bounded number of pairs, so no hypothesis can exhaust memory or time.
    struct Step {
        int state;
        int arc;
    };
    std::unordered_map<quint64, Step> prev;
    // The word position fills the upper 32 bits and the state the lower ones, so each pair has a
    // key of its own: state 5 after 2 words is 2 * 2^32 + 5.
    auto key = [](int s, int p) { return (quint64(quint32(p)) << 32) | quint32(s); };
    std::deque<std::pair<int, int>> queue;
    // The state -1 marks the origin and ends the walk back.
    prev.emplace(key(start(), 0), Step{-1, -1});
    queue.push_back({start(), 0});
    bool found = false;
    while (!queue.empty()) {
        auto [s, p] = queue.front();
        queue.pop_front();
        if (s == final() && p == n) {
            found = true;
            break;
        }
        const auto& list = arcs_[size_t(s)];
        for (int i = 0; i < int(list.size()); ++i) {
            const Arc& a = list[size_t(i)];
            int np = p;
            if (a.type == Word) {
                if (p >= n || words_[a.index] != words[p]) continue;
                np = p + 1;
            }
            // A pair seen before is not entered again. That keeps its first way in and also ends
            // circles of empty arcs.
            if (!prev.emplace(key(a.to, np), Step{s, i}).second) continue;
            if (a.type == Word)
                queue.push_back({a.to, np});
            else
                queue.push_front({a.to, np});
        }
        if (prev.size() > kMaxSearchPairs) break;
    }
    if (!found) return false;
    // The path, start to end.
    std::vector<const Arc*> path;
    int s = final(), p = n;
    // Each pair was stored together with the pair it came from, so at() finds every step back to
    // the origin.
    for (Step step = prev.at(key(s, p)); step.state != -1; step = prev.at(key(s, p))) {
        const Arc& a = arcs_[size_t(step.state)][size_t(step.arc)];
        path.push_back(&a);
        // A word arc used up one word, so the pair before it lies one position earlier.
        if (a.type == Word) --p;
        s = step.state;
    }
    std::reverse(path.begin(), path.end());

    Interpretation result;
    // The frame put in here gives the outermost rule a parent to hand its values to on leaving.
    std::vector<Frame> frames(1);
    std::vector<QSet<QString>> repeats;  // keys assigned inside each open repeat
    // If a repeated digit rule sets "value" to 4 and then 2, the parent ends up with "42". The key
    // must also be present in this very frame, because it may have been noted while a child rule's
    // frame was filled.
    auto assign = [&](Frame& f, const QString& key, const QString& value) {
        // Inside a repeat, a key said again adds to its value (digits, letters).
        if (!repeats.empty() && repeats.back().contains(key) && f.values.contains(key))
            f.values[key] += value;
        else
            f.values[key] = value;
        if (!repeats.empty()) repeats.back().insert(key);
    };
    bool sawGrammarWord = false;
    for (const Arc* a : path) {
        if (a->type == Word) {
            const QString& w = words_[a->index];
            if (w.startsWith(QLatin1String(kGarbagePrefix))) continue;
            sawGrammarWord = true;
            result.words << w;
            // The word goes to all open frames, so a rule's words include those of the rules
            // inside it.
            for (auto& f : frames) f.words << w;
            continue;
        }
        if (a->type != Action) continue;
        const ActionItem& act = actions_[size_t(a->index)];
        switch (act.type) {
        case EnterGrammar: result.grammar = act.text; break;
        case EnterRule:
            // The first rule entered is the one given to addGrammar(); nested rules must not
            // replace it.
            if (result.rule.isEmpty()) result.rule = act.text;
            frames.push_back(Frame{act.text, {}, {}, {}, {}});
            break;
        case ExitRule: {
            Frame child = frames.back();
            frames.pop_back();
            Frame& parent = frames.back();
            // Values rise to the parent under the same keys, and so step by step to the lowest
            // frame.
            for (auto it = child.values.begin(); it != child.values.end(); ++it) assign(parent, it.key(), it.value());
            // Kept under the rule's name as well, for tags that refer to it. If the same rule is
            // left again, the later values replace these.
            parent.childValues[child.rule] = child.values;
            parent.childWords[child.rule] = child.words;
            break;
        }
        case EnterRepeat: repeats.emplace_back(); break;
        case ExitRepeat:
            if (!repeats.empty()) repeats.pop_back();
            break;
        case TagAction:
            for (const auto& as : parseSemanticTag(act.text)) {
                QString value = as.value;
                if (as.fromRule) {
                    // Split at the first dot: "date.start.day" means the rule "date" and its field
                    // "start.day".
                    const QString ruleName = as.value.section(QLatin1Char('.'), 0, 0);
                    const QString field = as.value.section(QLatin1Char('.'), 1);
                    Frame& f = frames.back();
                    // Only child rules already left are known here, so a tag has to stand behind
                    // the reference it uses. A rule not passed, or a field it did not set, gives
                    // an empty text.
                    const auto vals = f.childValues.value(ruleName);
                    value = !field.isEmpty() ? vals.value(field)
                            : vals.contains("value") ? vals.value("value")
                                                     : f.childWords.value(ruleName).join(' ');
                }
                assign(frames.back(), as.key, value);
            }
            break;
        }
    }
    // The path ends behind the outermost rule's exit, so the lowest frame has received its values
    // by now.
    result.semantics = frames.front().values;
    // Also true for a path without any word, for example when every part of the grammar is
    // optional and the input is empty.
    result.garbageOnly = !sawGrammarWord;
    *out = result;
    return true;
}

// The tree has one level: each key becomes a son of the root, in the sorted order of the map, and
// no keys give a root without sons.
asrkit::SemanticElement semanticTree(const QMap<QString, QString>& semantics) {
    asrkit::SemanticElement root;
    for (auto it = semantics.begin(); it != semantics.end(); ++it) {
        asrkit::SemanticElement e;
        e.kind = 1;
        e.name = it.key();
        e.value = it.value();
        root.sons.append(e);
    }
    return root;
}

}  // namespace tavrel
