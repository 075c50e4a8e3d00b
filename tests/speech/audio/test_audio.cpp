/*
 * Checks the audio helpers from files up to the recogniser: WAV reading and writing, resampling,
 * added noise, output sinks and file recognition. WAV input is either built byte by byte, to reach
 * layouts and faults the writer is not asked for, or written by writeWavFile and read back. The
 * output volume, device and sink factory are global, so the test that changes them must not leave
 * its factory behind.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <cmath>

#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/AudioUtil.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// Puts a 44-byte header before `data`. Numbers are appended lowest byte first, as WAV wants them,
// whatever the host's byte order. Nothing is validated, so a caller can ask for a depth the reader
// must refuse.
QByteArray wavBytes(int rate, int channels, int bits, const QByteArray& data) {
    QByteArray b("RIFF");
    auto put32 = [&](quint32 v) { b.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24)); };
    auto put16 = [&](quint16 v) { b.append(char(v)).append(char(v >> 8)); };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. With 400 bytes of data it is 436.
    put32(quint32(36 + data.size()));
    b.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(rate));
    // Bytes a second, then bytes a frame: 44100 Hz, 2 channels, 16 bits give 176400 and 4.
    put32(quint32(rate * channels * bits / 8));
    put16(quint16(channels * bits / 8));
    put16(quint16(bits));
    b.append("data");
    put32(quint32(data.size()));
    return b + data;
}
}  // namespace

TEST(Wav, ReadsStereoAndEightBitAsMonoAndRoundTrips) {
    test::TempFolders folders;
    QByteArray stereo;
    for (int i = 0; i < 100; ++i) {
        const qint16 l = 1000, r = 3000;
        stereo.append(reinterpret_cast<const char*>(&l), 2).append(reinterpret_cast<const char*>(&r), 2);
    }
    ASSERT_TRUE(test::writeFile(folders.documentPath("s.wav"), wavBytes(44100, 2, 16, stereo)));
    PcmAudio a;
    QString error;
    ASSERT_TRUE(readWavFile(folders.documentPath("s.wav"), &a, &error)) << qPrintable(error);
    EXPECT_EQ(a.sampleRate, 44100);
    ASSERT_EQ(a.samples.size(), 100u);
    // The two channels are averaged: (1000 + 3000) / 2.
    EXPECT_EQ(a.samples[0], 2000);
    // Eight-bit WAV samples are unsigned with silence at 128, so 192 stands 64 above it and scales
    // to 16384 in 16 bits.
    ASSERT_TRUE(test::writeFile(folders.documentPath("b.wav"), wavBytes(8000, 1, 8, QByteArray(10, char(128 + 64)))));
    ASSERT_TRUE(readWavFile(folders.documentPath("b.wav"), &a, &error));
    EXPECT_EQ(a.samples[0], 64 * 256);
    // A header cut short, an empty file, and a whole header with a 12-bit depth: each must fail
    // with a message.
    for (const QByteArray& bad : {QByteArray("RIFF...."), QByteArray(), wavBytes(8000, 1, 12, QByteArray(4, 0))}) {
        ASSERT_TRUE(test::writeFile(folders.documentPath("x.wav"), bad));
        EXPECT_FALSE(readWavFile(folders.documentPath("x.wav"), &a, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    PcmAudio tone{16000, {}};
    for (int i = 0; i < 1600; ++i) tone.samples.push_back(int16_t(10000 * std::sin(i * 0.1)));
    ASSERT_TRUE(writeWavFile(folders.documentPath("t.wav"), tone));
    ASSERT_TRUE(readWavFile(folders.documentPath("t.wav"), &a, &error));
    EXPECT_EQ(a.samples, tone.samples);
}

// One second at 22050 Hz must stay about one second, so near 16000 samples, and within half a dB
// of its level.
TEST(Wav, ResampleKeepsLengthAndLevel) {
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050; ++i) tone.push_back(int16_t(10000 * std::sin(2 * M_PI * 440 * i / 22050.0)));
    const auto out = resample(tone, 22050, 16000);
    EXPECT_NEAR(double(out.size()), 16000.0, 20.0);
    EXPECT_NEAR(rmsDbfs(out), rmsDbfs(tone), 0.5);
    std::vector<int16_t> quiet(16000, 0);
    addNoise(quiet, 20, 1);  // no speech: nothing to measure against, left alone
    // Digital silence reads as a floor of -120, not minus infinity.
    EXPECT_EQ(rmsDbfs(quiet), -120.0);
    auto noisy = out;
    addNoise(noisy, 20, 1);
    double noise = 0;
    // Subtracting the clean tone leaves only the noise, whose mean square is then taken against
    // full scale. The tone lies near -13.3 dBFS, so 20 dB of signal to noise puts the noise near
    // -33.3.
    for (size_t i = 0; i < out.size(); ++i) noise += double(noisy[i] - out[i]) * (noisy[i] - out[i]);
    const double noiseDbfs = 10 * std::log10(noise / double(out.size()) / (32768.0 * 32768.0));
    EXPECT_NEAR(rmsDbfs(out) - noiseDbfs, 20.0, 1.0);
}

TEST(CapturingSink, KeepsEverySampleAndCountsPrompts) {
    CapturingAudioSink sink;
    const int16_t a[] = {1, 2, 3};
    sink.begin(22050);
    EXPECT_TRUE(sink.write(a, 3));
    sink.begin(22050);
    EXPECT_TRUE(sink.write(a, 2));
    // A second begin() adds a prompt but keeps the samples of the first.
    EXPECT_EQ(sink.samples(), (std::vector<int16_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(sink.prompts(), 2);
    EXPECT_EQ(sink.sampleRate(), 22050);
}

TEST(OutputSinks, EverySinkMadeFollowsTheOutputVolumeAndDeviceForItsLifetime) {
    std::vector<std::shared_ptr<CapturingAudioSink>> made;
    setAudioOutputSinkFactory([&made] {
        // The test holds a reference of its own to each sink, so it can look at one after the
        // factory has handed it out.
        made.push_back(std::make_shared<CapturingAudioSink>());
        return made.back();
    });
    setOutputVolume(0.4);
    setOutputDevice("usb:1");
    std::shared_ptr<AudioOutputSink> first = makeAudioOutputSink();
    EXPECT_DOUBLE_EQ(made[0]->volume(), 0.4);  // made after the change: starts with it
    EXPECT_EQ(made[0]->device(), "usb:1");

    std::shared_ptr<AudioOutputSink> second = makeAudioOutputSink();
    setOutputVolume(1.5);  // clamped
    setOutputDevice({});
    for (const auto& s : made) {
        EXPECT_DOUBLE_EQ(s->volume(), 1.0);
        EXPECT_EQ(s->device(), "");
    }
    EXPECT_DOUBLE_EQ(outputVolume(), 1.0);

    // A sink nobody holds any more is not told; the others still are.
    first.reset();
    // With `first` reset, this was the first sink's last holder; index 0 is now the second sink.
    made.erase(made.begin());
    setOutputVolume(-1);
    EXPECT_DOUBLE_EQ(made[0]->volume(), 0.0);
    // The two owners are `made` and `second`; a list that owned its sinks would make it three.
    EXPECT_EQ(made[0].use_count(), 2);  // the list keeps no sink alive

    setOutputVolume(1.0);
    // The factory captures `made` by reference, so it must be gone before `made` is.
    setAudioOutputSinkFactory({});
}

TEST(ListenTool, JsonLineOfAFileAtAnotherRate) {
    test::TempFolders folders;
    RecordingRecognizer rec;
    ASSERT_TRUE(rec.ok());
    ASSERT_TRUE(rec.addGrammarFile(test::sourcePath("tests/speech/fixtures/commands.gram")));
    EXPECT_EQ(rec.grammars(), QStringList({"commands"}));
    ASSERT_TRUE(rec.activate());
    // Quiet at 8 kHz: a file is read, resampled and gives no words.
    ASSERT_TRUE(writeWavFile(folders.documentPath("quiet.wav"), PcmAudio{8000, std::vector<int16_t>(8000, 0)}));
    RecordingRecognizer::Outcome o;
    QString error;
    ASSERT_TRUE(rec.recognizeFile(folders.documentPath("quiet.wav"), &o, &error)) << qPrintable(error);
    const QJsonObject j = RecordingRecognizer::toJson("quiet.wav", o);
    EXPECT_EQ(j.value("file").toString(), "quiet.wav");
    // No words heard is written as null, not as an empty string.
    EXPECT_TRUE(j.value("words").isNull());
    EXPECT_TRUE(j.contains("snr"));
    EXPECT_FALSE(rec.recognizeFile(folders.documentPath("missing.wav"), &o, &error));
    // The group is never closed, so the grammar is refused and the error names the missing
    // parenthesis.
    EXPECT_FALSE(rec.addGrammar("broken", "#ABNF 1.0 UTF-8; root $a; public $a = (one;"));
    EXPECT_TRUE(rec.error().contains("expected ')'")) << qPrintable(rec.error());
}
