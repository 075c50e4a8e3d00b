#include "speech/audio/SoundServerEcho.h"

#include <atomic>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {

namespace {
std::atomic<bool> serverCancels{false};
std::atomic<int> said{-1};  // what the console last said: -1 nothing yet

// What module-echo-cancel is asked to run with when the program requests it:
// WebRTC's canceller with a filter long enough for a laptop's path through a
// sound server, without its gain control, which would move the microphone's
// own volume, and without its noise suppression, which took parts of the
// user's words on the live test.
constexpr const char* kServerParameters = "aec_method=webrtc aec_args='analog_gain_control=0 noise_suppression=0 extended_filter=1'";
}  // namespace

EchoCancelChoice echoCancelChoice() {
    const QString v = DeploymentSettings::instance().string(QStringLiteral("audio/echoCanceller")).trimmed().toLower();
    if (v == QLatin1String("auto")) return EchoCancelChoice::Auto;
    if (v == QLatin1String("server")) return EchoCancelChoice::Server;
    if (v != QLatin1String("program") && !v.isEmpty()) {
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            logWarning("Audio", QStringLiteral("audio/echoCanceller is \"%1\", not program, auto or server; program is used").arg(v.left(40)));
    }
    return EchoCancelChoice::Program;
}

void askSoundServerForEchoCancelling() {
    if (echoCancelChoice() != EchoCancelChoice::Server) return;
    // Added to what the user's environment already asks of the server.
    QByteArray props = qgetenv("PULSE_PROP");
    if (!props.isEmpty()) props += ' ';
    props += QByteArrayLiteral("filter.want=echo-cancel filter.apply.echo-cancel.parameters=\"") + kServerParameters + '"';
    qputenv("PULSE_PROP", props);
}

QByteArray serverEchoCancelledDevice(const QList<QByteArray>& ids) {
    if (echoCancelChoice() == EchoCancelChoice::Program) return {};
    // PulseAudio names them "<master>.echo-cancel"; PipeWire's pulse server
    // "echo-cancel-source" and "echo-cancel-sink".
    for (const QByteArray& id : ids)
        if (id.contains("echo-cancel") && !id.endsWith(".monitor")) return id;
    return {};
}

bool soundServerCancelsEcho() { return serverCancels.load(); }
void setSoundServerCancelsEcho(bool cancels, const QByteArray& device) {
    serverCancels = cancels;
    if (said.exchange(int(cancels)) == int(cancels)) return;
    if (cancels && device.contains("echo-cancel"))
        log("Audio", QStringLiteral("the sound server's echo canceller is used (%1)").arg(QString::fromUtf8(device.left(80))));
    else if (cancels)
        log("Audio", QStringLiteral("the sound server is asked for its echo canceller"));
    else
        log("Audio", QStringLiteral("the program's own echo canceller is used"));
}

}  // namespace tavrel
