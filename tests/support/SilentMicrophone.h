#pragma once
// A microphone that starts and stops and hears nothing: what stands for the
// device when the scripted recogniser does the hearing.
#include "speech/audio/AudioInputSource.h"

namespace tavrel::test {

class SilentMicrophone : public AudioInputSource {
public:
    bool start(Callback) override {
        running_ = true;
        return true;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }

private:
    bool running_ = false;
};

}  // namespace tavrel::test
