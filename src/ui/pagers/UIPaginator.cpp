/*
 * Splits a text into pages by asking a TextMeasure how many characters fit, then pulling the cut
 * back to the last full stop or comma. submitText stores the whole text as the last entry of
 * pages_, and start() runs main(), which keeps replacing that entry with a finished page followed
 * by the unsplit rest. Each page is reported through the delegate, whose callbacks may cancel,
 * submit new text or destroy the paginator, so the loop checks for all three between pages.
 */
#include "ui/pagers/UIPaginator.h"

#include <QCoreApplication>
#include <QTextLayout>
#include <QThread>

#include "core/Log.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {

// Runs `f` on the main thread and waits for it.
template <class F>
void onMainThreadWaiting(F f) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the thread that makes it would deadlock, so on the main thread `f`
    // runs directly.
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

}  // namespace

QFont paginationFont(const QString& name, int size) {
    // The phone's Helvetica is drawn in the application's sans face.
    return kit::font(size > 0 ? size : 12, name.contains(QLatin1String("Bold"), Qt::CaseInsensitive));
}

int QtTextMeasure::fittingLength(const QString& text, int from, const QSizeF& window, const QFont& font) const {
    if (from < 0 || from >= text.size() || window.width() <= 0 || window.height() <= 0) return 0;
    QString rest = text.mid(from);
    // Line breaks of the text break lines here too (same length).
    rest.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(rest, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int end = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(window.width());
        // Only whole lines count, with 0.001 of slack for rounding. With 14 high lines and a
        // window 30 high, two lines fit (28) and the third (42) ends the loop. A first line that
        // is too tall leaves `end` at 0.
        if (y + line.height() > window.height() + 0.001) break;
        y += line.height();
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return end;
}

UIPaginator::UIPaginator(std::shared_ptr<const TextMeasure> measure)
    : measure_(measure ? std::move(measure) : std::make_shared<QtTextMeasure>()) {}

UIPaginator::~UIPaginator() {
    *alive_ = false;
    cancel();
}

void UIPaginator::submitText(const QString& text) {
    cancelWithBlock();
    ++generation_;
    pages_.clear();
    // A null text leaves no page, while an empty one that is not null becomes a single empty page.
    if (!text.isNull()) pages_.append(text);
    if (startIssued_ && !executing_) start();
}

void UIPaginator::repaginateWithPreferences(const QVariantMap& preferences) {
    cancelWithBlock();
    preferences_ = preferences;
    submitText(pages_.isEmpty() ? QString() : pages_.join(QLatin1Char(' ')));
}

void UIPaginator::start() {
    startIssued_ = true;
    if (pages_.isEmpty() || executing_) return;
    cancelled_ = false;
    finished_ = false;
    executing_ = true;
    std::shared_ptr<bool> alive = alive_;
    main();
    // The delegate may have destroyed this object during main(). The local copy of the flag
    // outlives it and must be read before any member is touched.
    if (!*alive) return;
    executing_ = false;
    finished_ = true;
}

void UIPaginator::cancel() {
    startIssued_ = false;
    cancelled_ = true;
}

void UIPaginator::cancelWithBlock() {
    // The split runs on this thread: a running one is inside a delegate's
    // callback below us, and stops as soon as that returns.
    if (executing_) cancel();
}

QString UIPaginator::getTextOfPage(int page) const {
    if (page < 0 || page >= pages_.size()) return QString();
    return pages_.at(page);
}

void UIPaginator::main() {
    const QSizeF window = preferences_.value(QString::fromLatin1(kWindowSize)).toSizeF();
    const int fontSize = preferences_.value(QString::fromLatin1(kFontSize)).toInt();
    const QFont font = paginationFont(preferences_.value(QString::fromLatin1(kFontName)).toString(), fontSize);
    int i = int(pages_.size()) - 1;
    if (pages_.isEmpty()) {
        log("UIPaginator", QStringLiteral("Warning: empty text no pagings"));
        return;
    }
    const quint64 generation = generation_;
    std::shared_ptr<bool> alive = alive_;
    const QString text = pages_.at(i);
    const int length = int(text.size());
    int position = 0;
    // The body runs before the length is tested, so an empty text still reports its one page.
    do {
        if (cancelled_) break;
        const int first = position;
        int count = measure_->fittingLength(text, position, window, font);
        // A window that cannot hold one character would never let the split
        // end: the rest becomes the last page.
        if (count <= 0 || first + count > length) count = length - first;
        if (length > first + count) {
            // The mark stays on the page it ends. For "One, two" with 6 characters fitting, the
            // search goes from index 5 back to the comma at 3, so count becomes 4 and the rest is
            // " two". Without a mark the measured cut stands.
            for (int r = first + count - 1; r >= first; --r) {
                const QChar c = text.at(r);
                if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
                    count = r + 1 - first;
                    break;
                }
            }
        }
        position += count;
        const QString page = text.mid(first, count);
        const QString rest = text.mid(first + count);
        while (pages_.size() <= i) pages_.append(QString());
        pages_[i] = page;
        while (pages_.size() > i + 1) pages_.removeLast();
        if (!rest.isEmpty()) pages_.append(rest);
        notifyDelegatePage(i);
        // `alive` is tested first because generation_ is a member and is gone with the object.
        if (!*alive || generation != generation_) return;
        ++i;
    } while (position < length);
    // A cancelled split also arrives here, with the unsplit rest counted in the total.
    notifyDelegateComplete();
}

void UIPaginator::notifyDelegatePage(int page) {
    onMainThreadWaiting([this, page] {
        if (delegate_) delegate_->splitCompletePage(page, int(pages_.size()));
    });
}

void UIPaginator::notifyDelegateComplete() {
    onMainThreadWaiting([this] {
        if (delegate_) delegate_->splitCompleted(int(pages_.size()));
    });
}

}  // namespace tavrel
