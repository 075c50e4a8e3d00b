#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace tavrel {

// Mono 16-bit audio at a known rate.
struct PcmAudio {
    int sampleRate = 0;
    std::vector<int16_t> samples;
    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0.0; }
};

// Reads a PCM WAV file (8, 16, 24 or 32-bit integer or 32-bit float, any
// channel count; channels are averaged). False with a reason on failure.
bool readWavFile(const QString& path, PcmAudio* out, QString* error = nullptr);
bool writeWavFile(const QString& path, const PcmAudio& audio);

// Band-limited sample-rate conversion (libsamplerate).
std::vector<int16_t> resample(const std::vector<int16_t>& in, int fromRate, int toRate);

// Root mean square level in dBFS (-120 for silence).
double rmsDbfs(const int16_t* samples, size_t count);
inline double rmsDbfs(const std::vector<int16_t>& s) { return rmsDbfs(s.data(), s.size()); }

// Adds white noise at a signal-to-noise ratio (dB) measured over the speech's
// active part; deterministic for a given seed.
void addNoise(std::vector<int16_t>& samples, double snrDb, unsigned seed);
// Mixes b into a from offset (clipping at the 16-bit range), scaled by gain.
void mixInto(std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset, double gain);
// Scales a block by a gain that moves from `from` to `to` across it (`to`
// reached at its last sample), clipping at the 16-bit range: a change of
// level without a click.
void rampGain(int16_t* samples, size_t count, double from, double to);

}  // namespace tavrel
