/*
 * Backs the brain's clock, random and timer interfaces with Qt and the C library. The scheduler
 * hands its clock to the timers it makes, because a next fire date is an absolute time that must
 * be turned into a delay.
 */
#include "brain/core/BrainDefaults.h"

#include <QDateTime>
#include <QTimer>
#include <cstdlib>

namespace tavrel {

double SystemBrainClock::now() const { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void ProcessRandomSource::seed(unsigned int seed) { std::srand(seed); }

int ProcessRandomSource::next() { return std::rand(); }

namespace {
class QtRepeatingTimer : public BrainRepeatingTimer {
public:
    QtRepeatingTimer(std::shared_ptr<BrainClock> clock, double periodSeconds, std::function<void()> action)
        : clock_(std::move(clock)), periodMs_(int(periodSeconds * 1000.0)), action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // A pushed-back firing runs once at its new date, then the period resumes.
            if (timer_.interval() != periodMs_) timer_.start(periodMs_);
            if (action_) action_();
        });
        timer_.start(periodMs_);
    }
    // With a 60 s period, a date 5 s ahead restarts the timer with 5000 ms, and the timeout
    // handler then restores 60000. A date already past fires on the next pass of the event loop.
    void setNextFireDate(double secondsSince1970) override {
        // Once invalidated, a timer stays stopped; a new date must not revive it.
        if (!timer_.isActive()) return;
        const double delay = (secondsSince1970 - clock_->now()) * 1000.0;
        timer_.start(delay > 0 ? int(delay) : 0);
    }
    void invalidate() override { timer_.stop(); }

private:
    std::shared_ptr<BrainClock> clock_;
    int periodMs_;
    std::function<void()> action_;
    QTimer timer_;
};
}  // namespace

QtBrainScheduler::QtBrainScheduler(std::shared_ptr<BrainClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemBrainClock>()) {}

std::unique_ptr<BrainRepeatingTimer> QtBrainScheduler::scheduleRepeating(double periodSeconds,
                                                                         std::function<void()> action) {
    return std::make_unique<QtRepeatingTimer>(clock_, periodSeconds, std::move(action));
}

}  // namespace tavrel
