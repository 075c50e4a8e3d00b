#pragma once

namespace tavrel {

// Follows reading and hearing status (the sound control bar). Every
// operation is optional: the default body returns false ("not implemented").
class SoundChangeListener {
public:
    virtual ~SoundChangeListener() = default;
    virtual bool readingStarted() { return false; }
    virtual bool readingStopped() { return false; }
    virtual bool readingPaused() { return false; }
    // 0 deaf, 1 attention lost, 2 attention begun.
    virtual bool hearingStatus(int /*status*/) { return false; }
};

}  // namespace tavrel
