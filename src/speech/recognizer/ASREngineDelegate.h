#pragma once
#include <QString>

#include "speech/recognizer/RecognitionResult.h"

namespace tavrel {

// What the recogniser wrapper tells its owner (the listening engine). Every
// call arrives on the main thread.
class ASREngineDelegate {
public:
    virtual ~ASREngineDelegate() = default;
    // The best result, or nullptr when nothing usable was heard.
    virtual void recognitionResult(const RecognitionResultPtr& result) = 0;
    // Up to three competing results, best first (rejection advice 5).
    virtual void filterMultiRecognitionResults(const RecognitionResultList& results) = 0;
    virtual void activationFailed() = 0;
    virtual void recognitionStopped() = 0;
    virtual void voiceDetected() = 0;
    virtual void asrEngineError(const QString& error) = 0;
};

// Audio-source events of the recogniser; every operation is optional.
class ASRAudioEventListener {
public:
    virtual ~ASRAudioEventListener() = default;
    virtual void audioWaitingStopped() {}
    virtual void audioRunning() {}
    virtual void audioWaitingSamples() {}
    virtual void audioStopped() {}
};

}  // namespace tavrel
