#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "speech/recognizer/ASREngineDelegate.h"
#include "speech/audio/AudioInputSource.h"
#include "speech/recognizer/RecognizerKit.h"

namespace tavrel {


// Error texts of the recogniser wrapper.
class ASRError {
public:
    static QString getErrorMessage(const QString& phase, RecognizerKit* who, const QString& function, int code);
    static QString getErrorMessage(const QString& phase, const QString& description);
};

// An error raised by grammar compilation and activation.
struct ASRException {
    QString name;
    QString reason;
};

// Compiles grammar texts into recognition objects and changes the active set.
// Failures throw ASRException.
class GrammarGenerator {
public:
    explicit GrammarGenerator(RecognizerKit* asrInstance) : asrInstance(asrInstance) {}
    void generateROForGrammar(const QString& grammar, const QString& name);
    void clearCurrentROsOfInstance(RecognizerKit* instance);
    void addROs(const QStringList& names, RecognizerKit* instance);
    void addRO(const QString& name, RecognizerKit* instance);

    RecognizerKit* asrInstance;
};

// The recogniser wrapper: one recogniser session and instance fed with
// microphone audio, grammars compiled and activated by name, recognition kept
// running in a loop, results handed to the delegate on the main thread.
// The operations are virtual so that the listening engine's tests can use a
// scripted engine; a scripted kit (FakeRecognizerKit) exercises this one.
class ASREngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kPacketSize = 4;  // bytes handed to the kit at a time (two samples)

    // kit and microphone default to makeRecognizerKit() and makeAudioInputSource().
    explicit ASREngine(ASREngineDelegate* delegate, std::shared_ptr<RecognizerKit> kit = nullptr,
                       std::unique_ptr<AudioInputSource> microphone = nullptr);
    ~ASREngine() override;
    static std::unique_ptr<ASREngine> initWithDelegate(ASREngineDelegate* delegate) {
        return std::make_unique<ASREngine>(delegate);
    }

    virtual void initAudioUnitSource();
    virtual void disableAudioUnit();
    virtual bool disabled() const { return disabled_; }

    virtual void startRecognition();
    virtual void stopRecognition();
    virtual bool isRecognizing();
    virtual bool isIdle();

    virtual bool buildDynamicSrcGrammar(const QString& grammar, const QString& roName);
    virtual bool activateROs(const QStringList& roNames);
    virtual void addAudioEnventListener(ASRAudioEventListener* listener);
    virtual void removeAudioEnventListener(ASRAudioEventListener* listener);

    bool hasSession() const { return hasSession_; }
    bool isBuilding() const { return isBuilding_; }
    // Whether the kit currently wants audio (its audio hooks).
    bool listening() const { return listen_.load(); }
    ASREngineDelegate* delegate() const { return delegate_; }
    void setDelegate(ASREngineDelegate* delegate) { delegate_ = delegate; }
    RecognizerKit* kit() const { return kit_.get(); }
    quint64 inputBusTimestamp() const { return inputBusTimestamp_.load(); }

    // Turns a kit result into what the delegate gets: with competing advice
    // up to three results of confidence 0.15 or more; otherwise the best one
    // when it reaches 0.15 (none otherwise).
    static RecognitionResultList resultsFromKit(const asrkit::Result& result, bool* competing);

    // The microphone callback (audio input thread): samples go to the kit in packets.
    void microphoneSamples(const int16_t* samples, size_t count);

protected:
    // For scripted subclasses that need no kit at all.
    struct NoSetup {};
    ASREngine(ASREngineDelegate* delegate, NoSetup);

private:
    bool initializeSession();
    bool setupAudioInput();
    bool registerAudioHooks(bool reportFailures);
    void handleKitEvent(int event, int reason);
    void handleAudioEvent(int audioEvent);
    void recognitionCompleted();
    void nothingDetected();
    void recognitionStoppedEvent();
    void analyseResult();
    void activateROsNow(bool restart);
    void reportError(const QString& phase, const QString& function, int code);
    int kitState();

    ASREngineDelegate* delegate_ = nullptr;
    std::set<ASRAudioEventListener*> audioEventListeners_;
    bool isBuilding_ = false;
    bool disabled_ = false;
    bool hasSession_ = false;
    bool stopped_ = false;
    std::shared_ptr<RecognizerKit> kit_;
    std::unique_ptr<AudioInputSource> microphone_;
    std::unique_ptr<GrammarGenerator> generator_;
    // The kit switches listening from its threads; the microphone thread reads it.
    std::atomic<bool> listen_{false};
    // Packet assembly: only the microphone thread touches these.
    QByteArray inputBuffer_;
    std::atomic<quint64> inputBusTimestamp_{0};
    std::mutex roTasksLock_;
    QList<QStringList> roTasks_;
    QList<QPair<QString, QString>> gbTasks_;  // name -> grammar text, in arrival order
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace tavrel
