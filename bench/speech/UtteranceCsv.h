/*
 * Writes a header and then one flushed row per decode to a caller-opened stdio stream, the two
 * functions being tied together only by column order.
 */
#pragma once
// One CSV line per decoded utterance: what was said and what the decoder
// made of it. Shared by the benchmark and the tuning tool.
#include <cstdio>

#include "speech/recognizer/RecordingRecognizer.h"

namespace tavrel {

inline void writeUtteranceCsvHeader(FILE* f) {
    // These names match the row's format string by position alone, so a column added, moved or
    // removed here needs the same change there and in its arguments.
    std::fprintf(f, "phrase,expected,voice,speed,noise,got,confidence,competing,best,loop,frames,words,ms,searchms,loopms,fillerframes,regionframes,minword,refmargin,wordmargin,ownconf,cpums,results,snr,rival,rivalgap,rivalconf,samegap,sameconf,rivalsms,lastword,lastframes,lastafter,lastoptional,firstword,firstframes,firstoptional,wordsnr\n");
}

// Needs a non-null stream, and diagnostics from the same decode as the outcome. Text goes out
// unquoted, so a comma or line break inside a field would shift the columns.
inline void writeUtteranceCsv(FILE* f, const QString& phrase, const QString& expected, const QString& voice, int speed,
                              const QString& noise,
                              const RecordingRecognizer::Outcome& o, const PocketSphinxKit::Diagnostics& d) {
    const QString got = o.results.isEmpty() ? QString() : o.results.first()->semantic("value");
    // Every result handed on, with its confidence: two runs that decide
    // alike give the same column.
    QStringList handed;
    // Results "number three" at 0.5 and "next" at 0.25 end up as "number three:0.500;next:0.250"
    // in one column.
    for (const auto& r : o.results) handed << QStringLiteral("%1:%2").arg(r->result).arg(double(r->confidence), 0, 'f', 3);
    // With no results, the value is empty, the confidence is 0.000 and the signal-to-noise ratio
    // comes from the outcome instead of the first result.
    std::fprintf(f, "%s,%s,%s,%d,%s,%s,%.3f,%d,%d,%d,%d,%s,%.1f,%.1f,%.1f,%d,%d,%.2f,%.2f,%.2f,%.3f,%.1f,%s,%.1f,%s,%.2f,%.3f,%.2f,%.3f,%.1f,%.2f,%d,%d,%d,%.2f,%d,%d,%.1f\n",
                 qPrintable(phrase), qPrintable(expected),
                 qPrintable(voice), speed, qPrintable(noise), qPrintable(got), o.results.isEmpty() ? 0.0 : double(o.results.first()->confidence),
                 int(o.competing), d.best, d.loop, d.frames, qPrintable(d.words.join(' ')), o.decodeMs,
                 d.combinedMs, d.loopMs, d.fillerFrames, d.speechRegionFrames, d.minWordMargin, d.referenceMargin, d.wordMargin,
                 double(d.ownConfidence), o.cpuMs, qPrintable(handed.join(';')),
                 o.results.isEmpty() ? double(o.snr) : double(o.results.first()->singnalToNoiseRatio), qPrintable(d.rival), d.rivalGap,
                 double(d.rivalOwnConfidence), d.sameGap, double(d.sameOwnConfidence), d.rivalsCpuMs, d.lastWordMargin,
                 d.lastWordFrames, d.lastWordAfterSpeech, int(d.lastWordOptional), d.firstWordMargin, d.firstWordFrames,
                 int(d.firstWordOptional), d.wordsToNoise);
    // Rows already written survive if a later decode aborts the process.
    std::fflush(f);
}

}  // namespace tavrel
