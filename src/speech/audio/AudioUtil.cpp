/*
 * Reads and writes WAV files as mono 16-bit samples, converts their rate, and measures or changes
 * their level. The reader folds each encoding it accepts onto the 16-bit scale while decoding, so
 * the other functions handle a single sample type. They share no state and can be called in any
 * order. The ones that add or scale work in double and clamp before narrowing, because a sum past
 * the 16-bit range would otherwise wrap to the opposite sign.
 */
#include "speech/audio/AudioUtil.h"

#include <samplerate.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace tavrel {

namespace {
// Each byte goes through uint8_t first: where char is signed, a byte such as 0x80 would otherwise
// sign-extend and set all the bits above it.
uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}
uint16_t le16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}
}  // namespace

bool readWavFile(const QString& path, PcmAudio* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(error, QStringLiteral("cannot open %1").arg(path));
    const QByteArray data = f.readAll();
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return fail(error, QStringLiteral("not a WAV file"));
    int format = 0, channels = 0, rate = 0, bits = 0;
    const char* samples = nullptr;
    qsizetype sampleBytes = 0;
    qsizetype pos = 12;
    // Decoding waits until the walk is over, so the format and data chunks may come in either
    // order; unknown chunks are stepped over, and a repeated one replaces the earlier.
    while (pos + 8 <= data.size()) {
        const char* chunk = data.constData() + pos;
        const qsizetype size = qsizetype(le32(chunk + 4));
        const qsizetype body = pos + 8;
        // A chunk claiming more than the file holds is cut to what is there, so a truncated
        // recording still yields its samples.
        const qsizetype avail = std::min<qsizetype>(size, data.size() - body);
        if (!memcmp(chunk, "fmt ", 4) && avail >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = int(le32(chunk + 12));
            bits = le16(chunk + 22);
            // 0xFFFE marks the extensible header, whose real format code is the first two bytes of
            // the subformat 24 bytes into the body, hence the 26 needed.
            if (format == 0xFFFE && avail >= 26) format = le16(chunk + 8 + 24);
        } else if (!memcmp(chunk, "data", 4)) {
            samples = chunk + 8;
            sampleBytes = avail;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 bytes.
        pos = body + size + (size & 1);
    }
    // Also keeps a zero channel count out of the divisions below.
    if (!samples || channels <= 0 || rate <= 0) return fail(error, QStringLiteral("WAV file without format or data"));
    const bool isFloat = format == 3;
    if (!(format == 1 || (isFloat && bits == 32)) || !(bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return fail(error, QStringLiteral("unsupported WAV encoding %1/%2 bits").arg(format).arg(bits));
    const int bytes = bits / 8;
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const qsizetype frames = sampleBytes / (bytes * channels);
    out->sampleRate = rate;
    out->samples.assign(size_t(frames), 0);
    for (qsizetype i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            const char* p = samples + (i * channels + c) * bytes;
            double v;
            if (isFloat) {
                float fv;
                memcpy(&fv, p, 4);
                v = double(fv) * 32767.0;
            } else if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 255
                // becomes 32512.
                v = (double(uint8_t(p[0])) - 128.0) * 256.0;
            } else if (bits == 16) {
                v = double(int16_t(le16(p)));
            } else if (bits == 24) {
                // The three bytes fill the top of the word so that their sign bit lands on bit 31;
                // the shift then keeps the sign and drops the lowest byte.
                int32_t x = int32_t(uint32_t(uint8_t(p[0])) << 8 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 24);
                v = double(x >> 16);
            } else {
                v = double(int32_t(le32(p)) >> 16);
            }
            sum += v;
        }
        out->samples[size_t(i)] = int16_t(std::clamp(sum / channels, -32768.0, 32767.0));
    }
    return true;
}

bool writeWavFile(const QString& path, const PcmAudio& audio) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    auto put32 = [&](uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        f.write(b, 4);
    };
    auto put16 = [&](uint16_t v) {
        char b[2] = {char(v), char(v >> 8)};
        f.write(b, 2);
    };
    const uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
    f.write("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    put32(36 + dataBytes);
    f.write("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(uint32_t(audio.sampleRate));
    put32(uint32_t(audio.sampleRate * 2));
    put16(2);
    put16(16);
    f.write("data");
    put32(dataBytes);
    f.write(reinterpret_cast<const char*>(audio.samples.data()), qint64(dataBytes));
    return true;
}

std::vector<int16_t> resample(const std::vector<int16_t>& in, int fromRate, int toRate) {
    if (fromRate == toRate || in.empty()) return in;
    std::vector<float> fin(in.size());
    src_short_to_float_array(in.data(), fin.data(), int(in.size()));
    const double ratio = double(toRate) / fromRate;
    // The 64 spare frames cover rounding in the estimate; output_frames_gen later tells how many
    // were really filled.
    std::vector<float> fout(size_t(double(in.size()) * ratio) + 64);
    SRC_DATA d{};
    d.data_in = fin.data();
    d.input_frames = long(fin.size());
    d.data_out = fout.data();
    d.output_frames = long(fout.size());
    d.src_ratio = ratio;
    // A one-shot conversion keeps no filter state between calls, so consecutive blocks converted
    // separately would not join smoothly. Failure gives an empty vector.
    if (src_simple(&d, SRC_SINC_FASTEST, 1) != 0) return {};
    std::vector<int16_t> out(size_t(d.output_frames_gen));
    src_float_to_short_array(fout.data(), out.data(), int(out.size()));
    return out;
}

double rmsDbfs(const int16_t* samples, size_t count) {
    if (!count) return -120.0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(count));
    // The floor keeps the logarithm away from zero. An rms of 3276.8 gives -20.
    return rms < 1e-3 ? -120.0 : 20.0 * std::log10(rms / 32768.0);
}

void addNoise(std::vector<int16_t>& samples, double snrDb, unsigned seed) {
    if (samples.empty()) return;
    // Speech power over its active 10 ms frames, so leading and trailing
    // silence do not lower the target.
    const size_t frame = 160;
    double sum = 0;
    size_t n = 0;
    std::vector<double> energies;
    // An incomplete last frame is not measured, and input shorter than one frame ends up returned
    // without noise.
    for (size_t i = 0; i + frame <= samples.size(); i += frame) {
        double e = 0;
        for (size_t j = 0; j < frame; ++j) e += double(samples[i + j]) * samples[i + j];
        energies.push_back(e / frame);
    }
    double peak = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
    // Active means within 20 dB of the loudest frame. The strict comparison leaves all-zero input
    // with no active frame, so it stays untouched.
    for (double e : energies)
        if (e > peak * 0.01) {
            sum += e;
            ++n;
        }
    if (!n) return;
    const double signalPower = sum / double(n);
    // A signal power of 1000000 at 20 dB gives a noise power of 10000, so an rms of 100.
    const double noiseRms = std::sqrt(signalPower / std::pow(10.0, snrDb / 10.0));
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, noiseRms);
    for (auto& s : samples) s = int16_t(std::clamp(double(s) + dist(rng), -32768.0, 32767.0));
}

void mixInto(std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset, double gain) {
    // Grows with silence where b runs past the end, never shrinks: 100 samples with 50 mixed in at
    // 80 become 130.
    if (a.size() < offset + b.size()) a.resize(offset + b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i)
        a[offset + i] = int16_t(std::clamp(double(a[offset + i]) + double(b[i]) * gain, -32768.0, 32767.0));
}

void rampGain(int16_t* samples, size_t count, double from, double to) {
    for (size_t i = 0; i < count; ++i) {
        // Counting from i + 1 lets the next block start from this one's `to` without repeating a
        // gain: 0 to 1 over four samples gives 0.25, 0.5, 0.75, 1.
        const double g = from + (to - from) * double(i + 1) / double(count);
        samples[i] = int16_t(std::lround(std::clamp(samples[i] * g, -32768.0, 32767.0)));
    }
}

}  // namespace tavrel
