#pragma once
#include <QByteArray>
#include <QList>

namespace tavrel {

// Which echo canceller keeps the assistant's own voice out of the
// microphone: the deployment setting "audio/echoCanceller".
//  - program (the default): always the program's own.
//  - auto: the sound server's, when it offers an echo-cancelled microphone
//    and speaker (PulseAudio's module-echo-cancel, which a user sets up with
//    one line); otherwise the program's own.
//  - server: asks the sound server for its canceller (the streams want the
//    "echo-cancel" filter, which PulseAudio's module-filter-apply honours by
//    loading module-echo-cancel between the microphone and the speaker);
//    the program's own is then off.
enum class EchoCancelChoice { Auto, Program, Server };
EchoCancelChoice echoCancelChoice();

// Called once at start, before anything opens a sound device: with
// "server" the process's streams carry the request (PULSE_PROP), so that
// every one of them is routed through the server's canceller.
void askSoundServerForEchoCancelling();

// The server's echo-cancelled device among `ids` (the sound devices of one
// direction, by their server names), or empty: none offered, or the setting
// does not want it. Monitors of the cancelled output are not microphones.
QByteArray serverEchoCancelledDevice(const QList<QByteArray>& ids);

// Whether what the microphone hands over has already had the assistant's
// voice taken out by the sound server, so that the program's own canceller
// stays out of the way: set when the microphone opens (on `device`), and
// said on the console the first time and whenever it changes.
bool soundServerCancelsEcho();
void setSoundServerCancelsEcho(bool cancels, const QByteArray& device);

}  // namespace tavrel
