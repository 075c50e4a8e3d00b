#pragma once
#include "brain/core/BrainSeams.h"

namespace tavrel {

// The real clock: seconds since 1970 from the system time.
class SystemBrainClock : public BrainClock {
public:
    double now() const override;
};

// The process random generator (srand/rand).
class ProcessRandomSource : public BrainRandomSource {
public:
    void seed(unsigned int seed) override;
    int next() override;
};

// Repeating timers on the main run loop (QTimer).
class QtBrainScheduler : public BrainScheduler {
public:
    explicit QtBrainScheduler(std::shared_ptr<BrainClock> clock = nullptr);
    std::unique_ptr<BrainRepeatingTimer> scheduleRepeating(double periodSeconds,
                                                           std::function<void()> action) override;

private:
    std::shared_ptr<BrainClock> clock_;
};

}  // namespace tavrel
