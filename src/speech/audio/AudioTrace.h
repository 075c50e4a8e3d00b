#pragma once
#include <cstdarg>
#include <cstdint>

namespace tavrel {

// A frame-by-frame trace of the microphone's path (the echo canceller's
// levels and gate, the speech detector's verdicts and the utterances it
// ends) for tuning runs: TAVREL_AEC_TRACE_FILE=path writes it to that file,
// every line starting with the steady clock in ms, so the canceller's and
// the recogniser's threads line up. Written to a file, not the console,
// which drops lines when the program writes this much.
class AudioTrace {
public:
    // Whether tracing is on (the variable is read once).
    static bool on();
    // One line, `what` first ("aec", "vad", "utt" ...), then the format.
    static void line(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int64_t nowUs();
};

}  // namespace tavrel
