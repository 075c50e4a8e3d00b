#pragma once
#include <QString>

namespace tavrel {

// Reading progress, told to the speaking engine's speech listener (the view on
// screen, or the voice controller while it reads a header). Every operation is
// optional: the defaults do nothing.
class TalkingObjectProtocol {
public:
    virtual ~TalkingObjectProtocol() = default;
    virtual void didStartReadingFromBeginning() {}
    virtual void didStartReadingItemAtIndex(int /*index*/) {}
    virtual void didFinishReadingItemAtIndex(int /*index*/) {}
    virtual void didStartReadingSentence(const QString& /*sentence*/, int /*offset*/) {}
    virtual void didFinishReadingSentence(const QString& /*sentence*/, int /*offset*/) {}
};

// The requester of a sentence. Only sentenceFinishedReading is required.
class SentencePromptListener {
public:
    virtual ~SentencePromptListener() = default;
    virtual void sentenceFinishedReading() = 0;
    virtual void sentenceDropped() {}      // speech is off
    virtual void sentenceRejected() {}     // another sentence or an advertisement has precedence
    virtual void sentenceInterupted() {}   // a newer sentence took its place
};

}  // namespace tavrel
