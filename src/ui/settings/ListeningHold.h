#pragma once

namespace tavrel {

// One listening hold on the coordinator, taken and released at most once
// each: the presets sheet holds listening exactly while it is up, also when
// it goes away without an answer.
class ListeningHold {
public:
    explicit ListeningHold(const void* owner) : owner_(owner) {}
    ~ListeningHold() { release(); }
    ListeningHold(const ListeningHold&) = delete;
    ListeningHold& operator=(const ListeningHold&) = delete;

    void take();
    void release();
    bool isHeld() const { return held_; }

private:
    const void* owner_;
    bool held_ = false;
};

}  // namespace tavrel
