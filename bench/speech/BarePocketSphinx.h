#pragma once
// Bare PocketSphinx, to compare with: one plain decoder with the same
// acoustic model and dictionary, searching a finite-state grammar made from
// the same ABNF grammars, over the whole recording, with its default
// settings. No speech detector, no reference loop, no confidence.
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/GrammarNetwork.h"
#include "speech/recognizer/PocketSphinxKit.h"
#include "speech/recognizer/Pronunciation.h"

namespace tavrel::bench {

class BarePocketSphinx {
public:
    // Grammar texts by name; error() says what failed.
    explicit BarePocketSphinx(const QList<QPair<QString, QString>>& grammars) {
        err_set_logfp(nullptr);
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", TAVREL_PS_MODELDIR "/en-us/en-us", "-dict",
                              TAVREL_PS_MODELDIR "/en-us/cmudict-en-us.dict", "-samprate", "16000", "-logfn",
                              "/dev/null", nullptr);
        ps_ = config_ ? ps_init(config_) : nullptr;
        if (!ps_) {
            error_ = QStringLiteral("cannot load the acoustic model");
            return;
        }
        for (const auto& [name, text] : grammars) {
            auto g = std::make_shared<AbnfGrammar>();
            if (!g->parse(text, &error_)) return;
            grammars_.push_back(g);
            if (!network_.addGrammar(name, *g, [](const QString&) { return std::shared_ptr<AbnfGrammar>(); }, &error_))
                return;
        }
        // Words the dictionary lacks get the same pronunciations ours get.
        for (const QString& w : network_.words()) {
            char* known = ps_lookup_word(ps_, w.toUtf8().constData());
            if (known) {
                ckd_free(known);
                continue;
            }
            const QString phones = pronounce(w);
            if (phones.isEmpty() || ps_add_word(ps_, w.toUtf8().constData(), phones.toUtf8().constData(), TRUE) < 0) {
                error_ = QStringLiteral("no pronunciation for \"%1\"").arg(w);
                return;
            }
        }
        // The same finite-state grammar our recogniser hands the decoder.
        const bool ok = PocketSphinxKit::setSearch(ps_, config_, "bare", network_) && ps_set_search(ps_, "bare") == 0;
        if (!ok) error_ = QStringLiteral("PocketSphinx refused the grammar");
        else ready_ = true;
    }
    ~BarePocketSphinx() {
        if (ps_) ps_free(ps_);
        if (config_) cmd_ln_free_r(config_);
    }
    BarePocketSphinx(const BarePocketSphinx&) = delete;
    BarePocketSphinx& operator=(const BarePocketSphinx&) = delete;

    bool ok() const { return ready_; }
    QString error() const { return error_; }

    // The best path's "value" over a whole 16 kHz recording; empty when the
    // search found no path.
    QString decode(const std::vector<int16_t>& samples) {
        if (!ready_) return {};
        ps_start_utt(ps_);
        ps_process_raw(ps_, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(ps_);
        int32 score = 0;
        const char* hyp = ps_get_hyp(ps_, &score);
        if (!hyp || !*hyp) return {};
        GrammarNetwork::Interpretation in;
        if (!network_.interpret(QString::fromUtf8(hyp).split(QLatin1Char(' '), Qt::SkipEmptyParts), &in)) return {};
        return in.semantics.value(QStringLiteral("value"), in.words.join(QLatin1Char(' ')));
    }

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* ps_ = nullptr;
    std::vector<std::shared_ptr<AbnfGrammar>> grammars_;
    GrammarNetwork network_;
    QString error_;
    bool ready_ = false;
};

}  // namespace tavrel::bench
