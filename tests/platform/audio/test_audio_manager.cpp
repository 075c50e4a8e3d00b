/*
 * Checks how the static AudioManager drives an audio session and informs its listeners, then how
 * the Qt session, the bundled sounds and the device settings behave on the real machine. A fixture
 * test sets fields of a recording fake, calls the manager or feeds it a callback, and compares the
 * fake's call list and the listener's words in order. Adding a listener is what starts the
 * session. The manager, the sink factory and the device overrides are process-wide, so state left
 * by one test would reach the next unless it is put back.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSysInfo>

#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "platform/audio/QtAudioSession.h"
#include "platform/device/DeviceSettingsManager.h"
#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/AudioUtil.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// Writes every callback as a word into one list, so a test can compare both which callbacks came
// and their order, and an empty list shows that nobody was told.
struct Listener : AudioListener {
    QStringList heard;
    void audioSourceInterruptionEnded() override { heard << "interruptionEnded"; }
    void audioSourceInterruptionStarted() override { heard << "interruptionStarted"; }
    void audioSourceChangedToInternal() override { heard << "internal"; }
    void audioSourceChangedToHeadset() override { heard << "headset"; }
    void audioSourceChangedToSpeaker() override { heard << "speaker"; }
    void audioSourceChangedToBluetooth() override { heard << "bluetooth"; }
    void audioSourceBecomeInputAndOutput() override { heard << "inputAndOutput"; }
    void audioSourceLoseInput() override { heard << "loseInput"; }
    void audioSourceInitialized(void*) override { heard << "initialized"; }
    // The number is written without trailing zeros: 0.3 is heard as "volume:0.3" and 1.0 as
    // "volume:1".
    void audioOutputVolumeChanged(double v) override { heard << QStringLiteral("volume:%1").arg(v); }
    void audioOutputChosen(const QByteArray& id) override { heard << "chosen:" + QString::fromUtf8(id); }
    void audioOutputsChanged() override { heard << "outputs"; }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeAudioSession> session = std::make_shared<FakeAudioSession>();
    Listener listener;
    // The reset has to come before setBackend, so that it clears what an earlier test left and not
    // the fake that has just been handed over.
    void SetUp() override {
        AudioManager::resetForTests();
        AudioManager::setBackend(session);
    }
    // The manager was given the address of a fixture member, so the listener is withdrawn before
    // the fixture is destroyed. Clearing the device overrides undoes the iPod that the
    // interruption test pretends to be; otherwise later tests would run as that device.
    void TearDown() override {
        AudioManager::removeAudioListener(&listener);
        AudioManager::resetForTests();
        DeviceSettingsManager::setOverrides({}, {});
    }
    // Starts the session by adding the listener, then drops everything recorded during startup.
    // Tests that call this see only the effects of their own steps; a test about startup itself
    // adds the listener directly and keeps the "initialized" word.
    void start() {
        AudioManager::addAudioListener(&listener);
        session->calls.clear();
        session->sounds.clear();
        listener.heard.clear();
    }
};
}  // namespace

// The route starts as the receiver, and startup must move it to the speaker by an override. The
// resulting mask 67 is 64 + 2 + 1, where 64 is also the Bluetooth route type.
TEST_F(Fixture, StartOnReceiverEndsOnSpeakerPlayAndRecordWithBluetooth) {
    session->route = "ReceiverAndMicrophone";
    AudioManager::addAudioListener(&listener);
    EXPECT_TRUE(session->active);
    EXPECT_TRUE(session->speakerOverride);
    EXPECT_TRUE(session->bluetooth);
    EXPECT_EQ(session->category, audiosession::CategoryPlayAndRecord);
    EXPECT_EQ(AudioManager::lastConfigMask(), 67);
    EXPECT_EQ(listener.heard, QStringList({"initialized"}));
    EXPECT_EQ(session->propertyListeners.size(), 5u);
}

// Compared with the start that has input, the mask falls from 67 to 65. The missing 2 goes
// together with the play-only category, while the Bluetooth 64 stays.
TEST_F(Fixture, StartWithoutInputIsPlayOnly) {
    session->inputAvailable = false;
    AudioManager::addAudioListener(&listener);
    EXPECT_EQ(AudioManager::lastConfigMask(), 65);
    EXPECT_EQ(session->category, audiosession::CategoryMediaPlayback);
}

// The peep belongs to each request for mask 0, but the session is switched off only on the first
// one. The second request finds it off already and must not call setActive again.
TEST_F(Fixture, MaskZeroTwicePeepsTwiceSwitchesOffOnce) {
    start();
    AudioManager::configureAudioChannel(0);
    AudioManager::configureAudioChannel(0);
    EXPECT_EQ(session->sounds.size(), 2);
    EXPECT_TRUE(session->sounds[0].endsWith("sounds/peep.wav"));
    EXPECT_EQ(session->calls.count("setActive:0"), 1);
    EXPECT_FALSE(AudioManager::isActive());
    EXPECT_EQ(AudioManager::lastConfigMask(), 0);
}

TEST_F(Fixture, Mask67WhileOffSwitchesOnSetsCategoryAndBluetooth) {
    start();
    AudioManager::configureAudioChannel(0);
    // The fake is changed behind the manager's back, so that category and Bluetooth both differ
    // from what mask 67 asks for and each needs a call.
    session->category = audiosession::CategoryMediaPlayback;
    session->bluetooth = false;
    session->calls.clear();
    AudioManager::configureAudioChannel(67);
    // The order is part of the check: the session is activated first, then gets its category, then
    // Bluetooth input.
    EXPECT_EQ(session->calls, QStringList({"setActive:1", "setCategory:PlayAndRecord", "bluetooth:1"}));
    // The same mask again changes nothing.
    session->calls.clear();
    AudioManager::configureAudioChannel(67);
    EXPECT_TRUE(session->calls.isEmpty());
    session->route = "ReceiverAndMicrophone";
    // 19 is 16 + 2 + 1. The low bits are already satisfied from mask 67, so only the 16 for the
    // speaker is left to act on. The current route is a receiver, type 0, which is why one
    // override call follows.
    AudioManager::configureAudioChannel(19);
    EXPECT_EQ(session->calls, QStringList({"override:speaker"}));
}

// Classification goes by parts of the route name, and the order of the tests matters: "HeadsetBT"
// is 64 and not 32, because the BT ending outranks the headset, yet "ReceiverBT" stays 0, because
// the receiver outranks BT. An empty or unknown name such as "EMPTY" counts as the speaker, 16.
TEST_F(Fixture, RouteNamesClassify) {
    struct {
        const char* name;
        int type;
    } cases[] = {{"Receiver", 0},   {"ReceiverAndMicrophone", 0}, {"HeadsetBT", 64}, {"HeadphonesBT", 64},
                 {"Headset", 32},   {"HeadsetInOut", 32},         {"Speaker", 16},   {"EMPTY", 16},
                 {"ReceiverBT", 0}, {"", 16}};
    for (const auto& c : cases) {
        const QString name = c.name;
        EXPECT_EQ(AudioManager::getRouteType(&name), c.type) << c.name;
    }
    // When the session cannot even report its route, the answer is the same fallback as for an
    // empty name.
    session->routeReadable = false;
    EXPECT_EQ(AudioManager::getCurrentRouteType(), AudioManager::RouteSpeaker);
}

TEST_F(Fixture, RouteChangeTellsNewTypeAndLoseInputWhenPlayOnly) {
    start();
    // The new route must be in the session before the callback runs: the callback's map carries
    // only the old route, and the manager compares its type with that of the current one. Here 16
    // becomes 32, so "headset" is told.
    session->route = "HeadsetInOut";
    AudioManager::propertyCallback(audiosession::PropertyRouteChange, QVariantMap{{"OutputDeviceDidChange_OldRoute", "Speaker"}});
    EXPECT_EQ(listener.heard, QStringList({"headset"}));
    listener.heard.clear();
    // Same type: nobody is told.
    session->route = "Headset";
    AudioManager::propertyCallback(audiosession::PropertyRouteChange, QVariantMap{{"OutputDeviceDidChange_OldRoute", "HeadsetInOut"}});
    EXPECT_TRUE(listener.heard.isEmpty());
    // With the play-only category a change of type is followed by a second word, "loseInput". The
    // first change above ran under play and record and gave "headset" alone. Here the type goes
    // from 32 to 64.
    session->category = audiosession::CategoryMediaPlayback;
    session->route = "HeadsetBT";
    AudioManager::propertyCallback(audiosession::PropertyRouteChange, QVariantMap{{"OutputDeviceDidChange_OldRoute", "Headset"}});
    EXPECT_EQ(listener.heard, QStringList({"bluetooth", "loseInput"}));
}

TEST_F(Fixture, InputAvailabilityChangesCategoryAndTells) {
    start();
    // The value passed with the callback decides: 0 turns the category to play-only and 1 turns it
    // back. The fake's own inputAvailable field is not touched between the two calls.
    AudioManager::propertyCallback(audiosession::PropertyInputAvailable, 0);
    EXPECT_EQ(session->category, audiosession::CategoryMediaPlayback);
    AudioManager::propertyCallback(audiosession::PropertyInputAvailable, 1);
    EXPECT_EQ(session->category, audiosession::CategoryPlayAndRecord);
    EXPECT_EQ(listener.heard, QStringList({"loseInput", "inputAndOutput"}));
}

TEST_F(Fixture, InterruptionsAndTheIPodRule) {
    start();
    AudioManager::interruptionCallback(audiosession::InterruptionBegin);
    EXPECT_EQ(listener.heard, QStringList({"interruptionStarted"}));
    AudioManager::interruptionCallback(audiosession::InterruptionEnd);
    EXPECT_EQ(listener.heard, QStringList({"interruptionStarted", "interruptionEnded"}));
    listener.heard.clear();
    // From here on the manager sees an iPod2,1 with system 3.1. For it the beginning of an
    // interruption is reported as started and ended at once, without an end callback having come.
    DeviceSettingsManager::setOverrides("iPod2,1", "3.1");
    AudioManager::interruptionCallback(audiosession::InterruptionBegin);
    EXPECT_EQ(listener.heard, QStringList({"interruptionStarted", "interruptionEnded"}));
    listener.heard.clear();
    // The end of an interruption reactivates the session before telling anyone. If that is
    // refused, the listeners hear nothing and the failure is only logged.
    session->reactivateOk = false;
    test::LogCapture logs;
    AudioManager::interruptionCallback(audiosession::InterruptionEnd);
    EXPECT_TRUE(listener.heard.isEmpty());
    EXPECT_TRUE(logs.contains("in activating session afer intruption: reactivation refused"));
}

TEST_F(Fixture, FailuresAreLoggedWithTranslatedStatus) {
    start();
    // An entry in failures makes the fake answer the named call with that status. It is set after
    // start(), so that startup itself still succeeds.
    session->failures["setActive"] = audiosession::ErrNoHardware;
    test::LogCapture logs;
    // The return value reports whether the call worked, while isActive() reports the last request,
    // so both are false here for different reasons.
    EXPECT_FALSE(AudioManager::activateAudioSession(false));
    EXPECT_FALSE(AudioManager::isActive());  // holds what was asked
    EXPECT_TRUE(logs.contains("AudioManager:(ERROR) deactivating Audio session Failed, error The audio operation failed because the device has no audio input available."));
    // An error code outside the table gives a fixed text, whereas an unknown category keeps its
    // number in the text.
    EXPECT_EQ(AudioManager::translateAudioSessionError(12345), "Unknown code");
    EXPECT_EQ(AudioManager::translateAudioSessionCategory(7), "Unknown category: 7");
}

// The answer says whether the route type differs afterwards, not whether the call succeeded. The
// first call goes from receiver 0 to speaker 16 and gives true; the second finds 16 already there
// and gives false.
TEST_F(Fixture, ChangeOutputRouteAnswersWhetherTypeChanged) {
    start();
    session->route = "ReceiverAndMicrophone";
    EXPECT_TRUE(AudioManager::changeOutputRoute(16));
    EXPECT_FALSE(AudioManager::changeOutputRoute(16));
}

TEST_F(Fixture, OutputVolumeIsClampedAndToldAndAFailureChangesNothing) {
    start();
    struct Case { double asked, kept; };
    // Values outside 0 to 1 are moved to the nearer end: -0.5 is kept as 0.0 and 1.7 as 1.0. The
    // last case asks for 1.0 when the volume is 1.0 already, and the listener must still be told.
    // Its place at the end also matters, since the failure check below expects 1.0 to remain.
    for (const Case c : {Case{0.3, 0.3}, Case{-0.5, 0.0}, Case{1.7, 1.0}, Case{1.0, 1.0}}) {
        listener.heard.clear();
        EXPECT_TRUE(AudioManager::setOutputVolume(c.asked)) << c.asked;
        EXPECT_DOUBLE_EQ(session->volume, c.kept) << c.asked;
        EXPECT_DOUBLE_EQ(AudioManager::outputVolume(), c.kept) << c.asked;
        EXPECT_EQ(listener.heard, QStringList{QStringLiteral("volume:%1").arg(c.kept)}) << c.asked;
    }
    test::LogCapture logs;
    listener.heard.clear();
    session->failures["setOutputVolume"] = audiosession::ErrNotActive;
    EXPECT_FALSE(AudioManager::setOutputVolume(0.2));
    EXPECT_DOUBLE_EQ(session->volume, 1.0);
    EXPECT_TRUE(listener.heard.isEmpty());
    EXPECT_TRUE(logs.contains("setting the output volume failed"));
    session->failures["getOutputVolume"] = audiosession::ErrNotActive;
    EXPECT_DOUBLE_EQ(AudioManager::outputVolume(), 1.0);  // unreadable: full volume
}

TEST_F(Fixture, AChosenOutputIsToldAndForgottenWhenItGoesAway) {
    // The outputs are in place before the session starts, so no "outputs" word comes from them.
    // Later changes go through setOutputs, which also makes the listener hear about the new list.
    session->outputs = {{"hw:0", "Built-in Audio", true}, {"usb:1", "USB Headset"}};
    start();
    EXPECT_EQ(AudioManager::availableOutputs(), session->outputs);

    EXPECT_TRUE(AudioManager::chooseOutput("usb:1"));
    EXPECT_EQ(AudioManager::chosenOutput(), "usb:1");
    EXPECT_EQ(listener.heard, QStringList{"chosen:usb:1"});

    // An output that is not there is refused and nobody hears of it.
    listener.heard.clear();
    EXPECT_FALSE(AudioManager::chooseOutput("hdmi:2"));
    EXPECT_EQ(AudioManager::chosenOutput(), "usb:1");
    EXPECT_TRUE(listener.heard.isEmpty());

    // Another output comes: the choice stays.
    session->setOutputs({{"hw:0", "Built-in Audio", true}, {"usb:1", "USB Headset"}, {"bt:3", "Speaker BT"}});
    EXPECT_EQ(listener.heard, QStringList{"outputs"});
    EXPECT_EQ(AudioManager::chosenOutput(), "usb:1");

    // The chosen one is unplugged: back to the default, told before the new list.
    listener.heard.clear();
    session->setOutputs({{"hw:0", "Built-in Audio", true}, {"bt:3", "Speaker BT"}});
    EXPECT_EQ(AudioManager::chosenOutput(), "");
    // An empty id after "chosen:" stands for the default output. The listener learns of the lost
    // choice first, so it no longer holds an id that the new list lacks when "outputs" arrives.
    EXPECT_EQ(listener.heard, QStringList({"chosen:", "outputs"}));
}

TEST_F(Fixture, ShortSoundsOnlyByPlainName) {
    start();
    AudioManager::playSound("page_turn");
    AudioManager::playSound("../../etc/passwd");
    AudioManager::playSound("");
    // Only the first name is played. The name becomes part of a file path below sounds/, so one
    // with path separators or an empty one is dropped. The count is asserted because the next line
    // indexes the list.
    ASSERT_EQ(session->sounds.size(), 1);
    EXPECT_TRUE(session->sounds[0].endsWith("/sounds/page_turn.wav"));
}

TEST(AudioSounds, ShippedSoundsAreShortAudibleClips) {
    for (const char* name : {"peep", "lose_attention", "page_turn", "goodbye"}) {
        const QByteArray wav = test::readFile(test::sourcePath(QStringLiteral("resources/sounds/%1.wav").arg(name)));
        // 44 bytes is the size of a plain WAV header, so a larger file has at least some sample
        // data. The assertion also stops on a file that could not be read.
        ASSERT_GT(wav.size(), 44) << name;
        EXPECT_TRUE(wav.startsWith("RIFF")) << name;
        // Takes the clips as 16-bit mono at 22050 samples a second, thus 44100 bytes a second. The
        // limits then mean more than 2205 and fewer than 88200 bytes of sound.
        const double seconds = double(wav.size() - 44) / (22050 * 2);
        EXPECT_GT(seconds, 0.05) << name;
        EXPECT_LT(seconds, 2.0) << name;
    }
}

// The device id is enough to recognise Bluetooth, even if the description says nothing of it. For
// other devices the description decides, and an ordinary built-in output becomes "Speaker".
TEST(QtAudioSession, DeviceNamesBecomeRouteNames) {
    EXPECT_EQ(routeNameForDevice("bluez_sink.00_11", "WH-1000"), "HeadsetBT");
    EXPECT_EQ(routeNameForDevice("alsa_output.analog-stereo", "Headphones"), "Headphone");
    EXPECT_EQ(routeNameForDevice("alsa_output.pci", "Built-in Audio Analog Stereo"), "Speaker");
    const QString headphone = routeNameForDevice("x", "Headset");
    // A wired headset found through Qt must count as the speaker type. The session name "Headset"
    // would give 32, so the device mapping has to return a different name.
    EXPECT_EQ(AudioManager::getRouteType(&headphone), AudioManager::RouteSpeaker);
}

// With no output device at all a short sound is not tried: it could not be
// heard, and Qt would print "No audio device detected" for every one.
TEST(QtAudioSession, WithNoOutputASoundIsNotTriedAndNothingIsPrinted) {
    // The behaviour exists only where no output device is present, so other machines skip the
    // test.
    if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has an output device";
    test::ConsoleCapture console;
    auto session = makeQtAudioSession();
    const QString peep = test::sourcePath(QStringLiteral("resources/sounds/peep.wav"));
    // Without this a missing file could also keep the console silent, and the test would pass for
    // the wrong reason.
    ASSERT_TRUE(QFileInfo::exists(peep));
    for (int i = 0; i < 2; ++i) session->playSoundFile(peep);
    test::waitFor([] { return false; }, 500);  // what a sound effect would print meanwhile
    for (const QString& line : console.lines()) EXPECT_FALSE(line.contains(QStringLiteral("audio device"))) << qPrintable(line);
}

// A short sound goes into the program's own speaker, mixed over its speech,
// so that the echo canceller's reference holds it; a sink that does not
// play short sounds (a capturing one) is passed over.
namespace {
// Stands for the real speaker: it accepts a short sound by returning true and keeps the samples
// and rate for comparison. Samples are appended, so a sound delivered twice would show as double
// length.
struct ShortSoundSink : CapturingAudioSink {
    bool playOver(const int16_t* samples, size_t count, int sampleRate) override {
        over.insert(over.end(), samples, samples + count);
        overRate = sampleRate;
        return true;
    }
    std::vector<int16_t> over;
    int overRate = 0;
};
}  // namespace

TEST(QtAudioSession, AShortSoundGoesIntoTheProgramsSpeaker) {
    const QString path = test::sourcePath(QStringLiteral("resources/sounds/lose_attention.wav"));
    PcmAudio chime;
    ASSERT_TRUE(readWavFile(path, &chime));
    auto session = makeQtAudioSession();
    struct Case {
        const char* name;
        bool plain, playing;  // sinks alive when the sound is played
        bool taken;
    } cases[] = {
        {"no speaker", false, false, false},
        {"a sink that keeps what it is given", true, false, false},
        {"the speaker", false, true, true},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        // The sinks live only as long as this vector, or for the playing one the local pointer, so
        // each case starts without sinks from the case before.
        std::vector<std::shared_ptr<AudioOutputSink>> sinks;
        // The object exists in every case, but it counts as a speaker only once it has come out of
        // makeAudioOutputSink(). In the cases without it, nothing may reach its buffer.
        auto playing = std::make_shared<ShortSoundSink>();
        if (c.plain) {
            setAudioOutputSinkFactory([] { return std::make_shared<CapturingAudioSink>(); });
            sinks.push_back(makeAudioOutputSink());
        }
        if (c.playing) {
            setAudioOutputSinkFactory([playing] { return playing; });
            sinks.push_back(makeAudioOutputSink());
        }
        // Removes the test's factory, which would otherwise hold on to the sink and serve later
        // tests.
        setAudioOutputSinkFactory(nullptr);
        EXPECT_EQ(playOverSpeaker(chime.samples.data(), chime.samples.size(), chime.sampleRate), c.taken) << c.name;
        // The direct call above has already filled the buffer. Emptying it makes the comparison
        // below measure playSoundFile alone.
        playing->over.clear();
        session->playSoundFile(path);
        if (c.taken) {
            EXPECT_EQ(playing->over, chime.samples) << c.name;
            EXPECT_EQ(playing->overRate, chime.sampleRate) << c.name;
        } else {
            EXPECT_TRUE(playing->over.empty()) << c.name;
        }
        for (const auto& s : sinks) {
            auto* plain = dynamic_cast<CapturingAudioSink*>(s.get());
            // ShortSoundSink derives from CapturingAudioSink, so the cast succeeds for it too and
            // it has to be excluded by address. Only the plain sink is checked for queued samples.
            if (plain && plain != playing.get()) {
                EXPECT_TRUE(plain->samples().empty()) << c.name << ": a short sound is never queued as speech";
            }
        }
    }
}

TEST(DeviceSettings, VersionsAndDeviceNames) {
    struct {
        const char* text;
        float value;
    } versions[] = {{"4.2.1", 421}, {"3.1", 310}, {"4.0", 400}, {"3.1.3", 313}, {"12", 1200}, {"6.1.0-18-amd64", 610}};
    for (const auto& v : versions) EXPECT_FLOAT_EQ(DeviceSettingsManager::osVersionFromText(v.text), v.value) << v.text;
    EXPECT_EQ(DeviceSettingsManager::deviceTypeForModel("iPhone2,1"), "iPhone 3GS");
    EXPECT_EQ(DeviceSettingsManager::deviceTypeForModel("i386"), "iPhone Simulator");
    test::LogCapture logs;
    // Not a phone of the table: the system and its version, never nothing.
    const QString system = DeviceSettingsManager::deviceTypeForModel("x86_64");
    EXPECT_FALSE(system.isEmpty());
    EXPECT_EQ(system, DeviceSettingsManager::systemNameAndVersion());
    // Qt returns "unknown" when it cannot determine the product version, and then there is no
    // version text to look for.
    if (QSysInfo::productVersion() != QLatin1String("unknown")) {
        EXPECT_TRUE(system.contains(QSysInfo::productVersion())) << system.toStdString();
    }
    EXPECT_TRUE(logs.contains("***************** New device x86_64"));
    // The kind of device, by the computer's chassis.
    struct {
        int chassis;
        const char* kind;
    } kinds[] = {{9, "Laptop"}, {10, "Laptop"}, {31, "Laptop"}, {30, "Tablet"}, {11, "Handheld"},
                 {23, "Server"}, {3, "Desktop"}, {1, "Desktop"}, {0, "Desktop"}};
    for (const auto& k : kinds) {
        EXPECT_EQ(DeviceSettingsManager::modelNameForChassis(k.chassis), k.kind) << k.chassis;
    }
    DeviceSettingsManager::setOverrides("iPod1,1", "4.0");
    EXPECT_EQ(DeviceSettingsManager::modelName(), "iPod touch");
    DeviceSettingsManager::setOverrides("iPhone2,1", "4.0");
    EXPECT_EQ(DeviceSettingsManager::modelName(), "iPhone");
    // Without overrides the values come from the machine running the test, so the checks can only
    // be general ones, such as not empty or greater than 0.
    DeviceSettingsManager::setOverrides({}, {});
    EXPECT_NE(DeviceSettingsManager::modelName(), QSysInfo::currentCpuArchitecture());
    EXPECT_FALSE(DeviceSettingsManager::deviceModel().isEmpty());  // this machine's uname
    DeviceSettingsManager::setOverrides("iPod1,1", "4.0");
    EXPECT_TRUE(DeviceSettingsManager::isIPod());
    EXPECT_FLOAT_EQ(DeviceSettingsManager::getOSVersion(), 400);
    DeviceSettingsManager::setOverrides({}, {});
    EXPECT_GT(DeviceSettingsManager::getOSVersion(), 0);
}
