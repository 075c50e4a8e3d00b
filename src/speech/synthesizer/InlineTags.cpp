/*
 * Splits a text with backslash tags into an ordered list of segments: words, pauses, cues, and
 * music starts and stops. parseInlineTags() walks the tag matches from left to right and sends the
 * text between them through appendText(), which adjusts punctuation for eSpeak and drops blank
 * stretches. Music names stay as written until resolveMusicFile() turns them into a path.
 */
#include "speech/synthesizer/InlineTags.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Settings.h"

namespace tavrel {

namespace {
// A full stop that opens a one-character word (the lettered lists' ".A",
// ".7") is there as a pause before the letter; eSpeak would say "dot".
QString withoutSpokenDots(QString text) {
    // Needs white space or the start before the dot and a lone character after it: .A becomes . A,
    // while .75 and 3.7 stay. The lookahead leaves the following space unconsumed, so both dots in
    // .A .B are caught.
    static const QRegularExpression lead(QStringLiteral("(^|\\s)\\.([\\p{L}\\p{N}])(?=$|[\\s,.;:!?])"));
    return text.replace(lead, QStringLiteral("\\1. \\2"));
}

// A question or exclamation mark with the next sentence glued to it
// ("how about now?" and the sentence said again, joined) ends its
// sentence; eSpeak would run the two words into one ("now?Take").
QString withSentencesApart(QString text) {
    // Asks for a small letter before the mark and a capital after it, so now?Take is split but
    // OK?Yes is not.
    static const QRegularExpression glued(QStringLiteral("(\\p{Ll})([?!])(\\p{Lu})"));
    return text.replace(glued, QStringLiteral("\\1\\2 \\3"));
}

void appendText(QList<SpeechSegment>& out, const QString& raw) {
    if (raw.trimmed().isEmpty()) return;
    const QString text = withSentencesApart(withoutSpokenDots(raw));
    if (!out.isEmpty() && out.last().kind == SpeechSegment::Text) {
        out.last().text += text;
        return;
    }
    SpeechSegment s;
    s.kind = SpeechSegment::Text;
    s.text = text;
    out.append(s);
}

int number(const QString& options, const QString& key, int fallback) {
    QRegularExpression re(QStringLiteral("(?:^|[;,])\\s*%1\\s*=\\s*(\\d+)").arg(key));
    auto m = re.match(options);
    // Seven digits come to at most 9999999, which fits an int; the callers then cap the value.
    return m.hasMatch() ? m.captured(1).left(7).toInt() : fallback;
}
}  // namespace

QList<SpeechSegment> parseInlineTags(const QString& text) {
    QList<SpeechSegment> out;
    // A cue's name runs to the next white space and the audio options to the first closing
    // bracket, so neither can contain those.
    static const QRegularExpression tag(
        QStringLiteral("\\\\(?:pause(?:=(\\d*))?|item=(\\S+)|audio\\(([^)]*)\\))"));
    qsizetype pos = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        appendText(out, text.mid(pos, m.capturedStart() - pos));
        pos = m.capturedEnd();
        SpeechSegment s;
        if (m.captured(0).startsWith(QLatin1String("\\pause"))) {
            s.kind = SpeechSegment::Pause;
            // So \pause gives 300, \pause=1200 gives 1200 and \pause=9000 gives 5000.
            const QString n = m.captured(1);
            // Long digit runs would overflow; the cap applies either way.
            s.ms = n.isEmpty() ? kDefaultPauseMs : (n.size() > 6 ? kMaxPauseMs : std::min(n.toInt(), kMaxPauseMs));
        } else if (!m.captured(2).isEmpty()) {
            s.kind = SpeechSegment::Cue;
            s.text = m.captured(2);
        } else {
            const QString options = m.captured(3);
            static const QRegularExpression mix(QStringLiteral("(?:^|;)\\s*mix=([^,;]*)"));
            auto mm = mix.match(options);
            // A mix= option tells a start from a stop: mix=rain.wav,loop;fadein=500;volume=40
            // starts rain.wav looped, while fadeout=500;mix2play has none and so stops the music.
            if (mm.hasMatch()) {
                s.kind = SpeechSegment::MixStart;
                s.text = mm.captured(1).trimmed();
                s.loop = options.contains(QLatin1String(",loop")) || options.contains(QLatin1String(";loop"));
                s.ms = std::min(number(options, "fadein", 0), 10000);
                s.volume = std::clamp(number(options, "volume", 100), 0, 100);
            } else {
                s.kind = SpeechSegment::MixStop;
                s.ms = std::min(number(options, "fadeout", 0), 10000);
            }
        }
        out.append(s);
    }
    appendText(out, text.mid(pos));
    return out;
}

QString cueWords(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("throat")) return QStringLiteral("ahem,");
    if (n.startsWith(QLatin1String("mm-hmm"))) return QStringLiteral("mm hmm,");
    QString words = name;
    words.replace(QLatin1Char('-'), QLatin1Char(' '));
    return words;
}

QString resolveMusicFile(const QString& name) {
    if (name.isEmpty()) return {};
    const QString folder = QFileInfo(DeploymentSettings::resourcePath(QStringLiteral("Music"))).canonicalFilePath();
    if (folder.isEmpty()) return {};
    QString candidate = QFileInfo(name).isAbsolute() ? name : folder + QLatin1Char('/') + name;
    const QString real = QFileInfo(candidate).canonicalFilePath();
    // The added slash keeps out a sibling folder such as Music2, and a file that doesn't exist has
    // an empty canonical path.
    if (real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')) || !QFileInfo(real).isFile()) return {};
    return real;
}

}  // namespace tavrel
