#pragma once
#include <QString>

// Listener interfaces of spoken output. Optional operations return bool:
// the default body returns false, which means "not implemented", so a caller
// can tell an operation the listener lacks from one that did nothing.
namespace tavrel {

// The requester of a sentence (not owned by whoever calls it back).
class SentencePromptListener {
public:
    virtual ~SentencePromptListener() = default;
    virtual void sentenceFinishedReading() = 0;
    virtual bool sentenceDropped() { return false; }     // speech is off
    virtual bool sentenceRejected() { return false; }    // something else has precedence; may retry
    virtual bool sentenceInterupted() { return false; }  // a newer sentence took its place
};

// Reading progress of a view (every operation optional).
class TalkingObjectProtocol {
public:
    virtual ~TalkingObjectProtocol() = default;
    virtual bool didStartReadingFromBeginning() { return false; }
    virtual bool didStartReadingItemAtIndex(int /*index*/) { return false; }
    virtual bool didFinishReadingItemAtIndex(int /*index*/) { return false; }
    virtual bool didStartReadingSentence(const QString& /*sentence*/, int /*offset*/) { return false; }
    virtual bool didFinishReadingSentence(const QString& /*sentence*/, int /*offset*/) { return false; }
};

}  // namespace tavrel
