#pragma once
#include <QList>
#include <QString>

namespace tavrel {

// The synthesiser's inline tags, each introduced by a backslash:
//   \pause=<ms> or \pause          a pause (capped at kMaxPauseMs)
//   \item=<name>                    a non-verbal sound of the voice ("throat")
//   \audio(mix=<file>,loop;fadein=<ms>;volume=<0..100>)   background music starts
//   \audio(fadeout=<ms>;mix2play)   background music fades out
struct SpeechSegment {
    enum Kind { Text, Pause, Cue, MixStart, MixStop };
    Kind kind = Text;
    QString text;     // Text: the words; Cue: the sound's name; MixStart: the file as written
    int ms = 0;       // Pause: length; MixStart: fade-in; MixStop: fade-out
    int volume = 100; // MixStart: 0..100
    bool loop = false;
};

constexpr int kMaxPauseMs = 5000;
constexpr int kDefaultPauseMs = 300;

QList<SpeechSegment> parseInlineTags(const QString& text);

// The words eSpeak says for a sound cue of the voice.
QString cueWords(const QString& name);

// The background-music file a tag names, only when it lies inside the
// resources' "Music" folder (after resolving links and ".."); empty otherwise.
QString resolveMusicFile(const QString& name);

}  // namespace tavrel
