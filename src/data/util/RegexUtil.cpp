#include <clocale>
#include <locale.h>
#include <regex.h>

#include "data/util/Util.h"

namespace tavrel {
namespace {

// Matching runs on the UTF-8 form of the text; a UTF-8 character type makes
// "." and bracket expressions take whole characters, whatever locale the
// process was started with. The locale is switched for this thread only.
class Utf8Ctype {
public:
    Utf8Ctype() {
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8) previous_ = uselocale(utf8);
    }
    ~Utf8Ctype() {
        if (previous_) uselocale(previous_);
    }
    Utf8Ctype(const Utf8Ctype&) = delete;
    Utf8Ctype& operator=(const Utf8Ctype&) = delete;

private:
    locale_t previous_ = locale_t(0);
};

class CompiledRegex {
public:
    CompiledRegex(const QByteArray& pattern, int flags) { ok_ = regcomp(&re_, pattern.constData(), flags) == 0; }
    ~CompiledRegex() {
        if (ok_) regfree(&re_);
    }
    CompiledRegex(const CompiledRegex&) = delete;
    CompiledRegex& operator=(const CompiledRegex&) = delete;
    bool ok() const { return ok_; }
    const regex_t* get() const { return &re_; }

private:
    regex_t re_{};
    bool ok_ = false;
};

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
int utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

QByteArray expandTemplate(const QByteArray& tmpl, const QByteArray& text, const regmatch_t* groups, size_t groupCount) {
    QByteArray out;
    out.reserve(tmpl.size());
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl.at(i);
        if (c == '\\' && i + 1 < tmpl.size() && tmpl.at(i + 1) >= '1' && tmpl.at(i + 1) <= '9') {
            const size_t g = size_t(tmpl.at(i + 1) - '0');
            if (g < groupCount && groups[g].rm_so >= 0) {
                out.append(text.constData() + groups[g].rm_so, groups[g].rm_eo - groups[g].rm_so);
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

}  // namespace

QString RegexUtil::stringByReplacingOccurrencesOfRegex(const QString& text, const QString& replacement,
                                                        const QString& pattern, int options) {
    if (text.isEmpty() || pattern.isEmpty()) return text;
    Utf8Ctype utf8;
    const int flags = REG_EXTENDED | (options == IgnoreCase ? REG_ICASE : 0);
    CompiledRegex re(pattern.toUtf8(), flags);
    if (!re.ok()) return text;

    const QByteArray bytes = text.toUtf8();
    const QByteArray tmpl = replacement.toUtf8();
    constexpr size_t kGroups = 10;
    regmatch_t groups[kGroups];
    QByteArray out;
    regoff_t pos = 0;
    const regoff_t end = regoff_t(bytes.size());
    bool changed = false;

    // One pass from left to right. REG_STARTEND keeps the whole text as
    // context, so "^" only matches at the real start.
    while (pos <= end) {
        groups[0].rm_so = pos;
        groups[0].rm_eo = end;
        if (regexec(re.get(), bytes.constData(), kGroups, groups, REG_STARTEND) != 0) break;
        const regoff_t so = groups[0].rm_so;
        const regoff_t eo = groups[0].rm_eo;
        if (so >= end) break;  // nothing is replaced at the very end of the text
        out.append(bytes.constData() + pos, so - pos);
        out.append(expandTemplate(tmpl, bytes, groups, kGroups));
        changed = true;
        if (eo > so) {
            pos = eo;
        } else {
            // An empty match: keep the character after it and search on.
            const int step = utf8Length(static_cast<unsigned char>(bytes.at(so)));
            const regoff_t next = qMin<regoff_t>(so + step, end);
            out.append(bytes.constData() + so, next - so);
            pos = next;
            if (pos == end) break;
        }
    }
    if (!changed) return text;
    if (pos < end) out.append(bytes.constData() + pos, end - pos);
    return QString::fromUtf8(out);
}

}  // namespace tavrel
