#pragma once
#include <QString>
#include <QVariantMap>

namespace tavrel {

// What the speaking engine tells the synthesiser about, and hears from it.
// The synthesiser wrapper sits behind this; tests script it.
class TalkingAgentListener {
public:
    virtual ~TalkingAgentListener() = default;
    virtual void didFinishConfiguration(bool ok, const QString& error) = 0;
    // "READER_STATE_DETAIL_PROMPTID" and "READER_STATE_DETAIL_NEW_STATE".
    virtual void readerStateChangedTo(const QVariantMap& details) = 0;
};

// The synthesiser as the speaking engine uses it. Reader states: 0 idle,
// 1 speaking, 2 stopped, 3 paused, 4 resumed.
class TalkingAgent {
public:
    virtual ~TalkingAgent() = default;
    virtual void read(const QString& text) = 0;
    virtual void stop() = 0;
    virtual int engineState() const = 0;
    virtual bool setVolume(int volume) = 0;
    virtual bool setSpeed(int speed) = 0;
    virtual bool setPitch(int pitch) = 0;
    virtual int getVolume() = 0;
    virtual int getSpeed() = 0;
    virtual bool configPersona(int voice, int language) = 0;
    // The engine goes before the agent; it clears itself as listener first.
    virtual void setListener(TalkingAgentListener* listener) = 0;
};

}  // namespace tavrel
