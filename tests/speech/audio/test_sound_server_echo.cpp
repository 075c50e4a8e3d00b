// Which echo canceller the program uses, by the setting and the devices the
// sound server offers, and what it asks of the server.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "speech/audio/SoundServerEcho.h"

using namespace tavrel;

namespace {
// Checks which echo-cancelled device is picked from lists of device names, and what is written to
// PULSE_PROP, under each value of the audio/echoCanceller setting. The settings object and the
// environment are shared by the whole process, so the fixture records PULSE_PROP when it is
// constructed, before the test body runs, and TearDown puts it back and drops the overrides.
class SoundServerEcho : public ::testing::Test {
protected:
    void TearDown() override {
        DeploymentSettings::instance().clearOverrides();
        if (hadProps)
            qputenv("PULSE_PROP", props);
        else
            qunsetenv("PULSE_PROP");
    }
    void choose(const char* setting) { DeploymentSettings::instance().setOverride(QStringLiteral("audio/echoCanceller"), QString::fromLatin1(setting)); }
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for an empty one, and TearDown must restore the right one.
    const bool hadProps = qEnvironmentVariableIsSet("PULSE_PROP");
    const QByteArray props = qgetenv("PULSE_PROP");
};

// The monitor stands before the real cancelled source, so taking the first name that contains
// "echo-cancel" would pick the wrong one.
const QList<QByteArray> kPulseInputs = {"alsa_input.pci-0000_00_1f.3.analog-stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo.echo-cancel.monitor",
                                        "alsa_input.pci-0000_00_1f.3.analog-stereo.echo-cancel"};
const QList<QByteArray> kPulseOutputs = {"alsa_output.pci-0000_00_1f.3.analog-stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo.echo-cancel"};
// Here the name starts with "echo-cancel" instead of ending in it, so a check for the
// ".echo-cancel" suffix alone would miss it.
const QList<QByteArray> kPipeWireInputs = {"alsa_input.usb-mic", "echo-cancel-source"};
const QList<QByteArray> kPlainInputs = {"alsa_input.pci-0000_00_1f.3.analog-stereo", "bluez_source.headset"};
}  // namespace

TEST_F(SoundServerEcho, TheServersCancelledDeviceIsChosenOnlyWhenTheSettingSaysSo) {
    DeploymentSettings::instance().clearOverrides();
    qunsetenv("TAVREL_AUDIO_ECHOCANCELLER");
    EXPECT_EQ(echoCancelChoice(), EchoCancelChoice::Program) << "the program's own by default";
    // The list does hold a cancelled source, so the empty answer comes from the setting and not
    // from a lack of devices.
    EXPECT_EQ(serverEchoCancelledDevice(kPulseInputs), QByteArray());
    struct Case {
        const char* setting;
        QList<QByteArray> devices;
        QByteArray chosen;
    };
    const Case cases[] = {
        {"auto", kPulseInputs, "alsa_input.pci-0000_00_1f.3.analog-stereo.echo-cancel"},  // not the monitor
        {"auto", kPulseOutputs, "alsa_output.pci-0000_00_1f.3.analog-stereo.echo-cancel"},
        {"auto", kPipeWireInputs, "echo-cancel-source"},
        {"auto", kPlainInputs, ""},
        {"", kPulseInputs, ""},  // empty is the default, the program's own
        {"Server", kPulseOutputs, "alsa_output.pci-0000_00_1f.3.analog-stereo.echo-cancel"},
        {"server", kPlainInputs, ""},
        {"program", kPulseInputs, ""},
        {"PROGRAM", kPulseOutputs, ""},
        {"whatever", kPulseOutputs, ""},  // warned, the default
    };
    for (const Case& c : cases) {
        choose(c.setting);
        // A null QByteArray equals an empty one, so "" in the table stands for no device chosen.
        EXPECT_EQ(serverEchoCancelledDevice(c.devices), c.chosen) << c.setting << " " << c.devices.first().constData();
    }
}

TEST_F(SoundServerEcho, OnlyTheServerSettingAsksTheServerAndKeepsWhatTheUserAsked) {
    qputenv("PULSE_PROP", "media.role=phone");
    for (const char* setting : {"auto", "program"}) {
        choose(setting);
        askSoundServerForEchoCancelling();
        EXPECT_EQ(qgetenv("PULSE_PROP"), QByteArray("media.role=phone")) << setting;
    }
    choose("server");
    EXPECT_EQ(echoCancelChoice(), EchoCancelChoice::Server);
    askSoundServerForEchoCancelling();
    const QByteArray asked = qgetenv("PULSE_PROP");
    // The user's own property must stay in front, with the request appended after a space.
    EXPECT_TRUE(asked.startsWith("media.role=phone filter.want=echo-cancel ")) << asked.constData();
    EXPECT_TRUE(asked.contains("filter.apply.echo-cancel.parameters=\"aec_method=webrtc ")) << asked.constData();
    // The single quote closes a value nested inside the double-quoted parameters, so both quotes
    // must end the string in this order.
    EXPECT_TRUE(asked.endsWith("'\"")) << asked.constData();
}
