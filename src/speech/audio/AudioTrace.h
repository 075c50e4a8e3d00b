#pragma once
#include <cstdarg>
#include <cstdint>

namespace tavrel {

// A frame-by-frame trace of the microphone's path (the echo canceller's
// levels and gate, the speech detector's verdicts and the utterances it
// ends) for tuning runs: TAVREL_AEC_TRACE_FILE=path writes it to that file,
// every line starting with the steady clock in ms, so the canceller's and
// the recogniser's threads line up. Written to a file: the console drops
// lines when the program writes this much. TAVREL_AEC_TRACE=1 puts the
// lines on the console too (prefixed "trace"), TAVREL_AEC_TRACE=path only
// the path finder's and the time line's.
class AudioTrace {
public:
    // Whether tracing is on, to a file or the console (the variables are read once).
    static bool on();
    // One line, `what` first ("aec", "vad", "utt" ...), then the format.
    static void line(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int64_t nowUs();
};

}  // namespace tavrel
