#pragma once
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace tavrel {

// How much of a text fits a window: the number of characters, from `from`
// on, that fill whole lines of `window` drawn in `font`. 0 when not even one
// character fits.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int fittingLength(const QString& text, int from, const QSizeF& window, const QFont& font) const = 0;
};

// The measure of what the screen really draws: Qt's text layout, wrapping at
// word boundaries (anywhere when a word is wider than the window), line
// breaks kept.
class QtTextMeasure : public TextMeasure {
public:
    int fittingLength(const QString& text, int from, const QSizeF& window, const QFont& font) const override;
};

// The font a page is drawn in, from the preferences' name and size.
QFont paginationFont(const QString& name, int size);

class UIPaginatorDelegate {
public:
    virtual ~UIPaginatorDelegate() = default;
    // Page `page` is ready; `total` texts are held (one more than the page
    // while text remains to split).
    virtual void splitCompletePage(int page, int total) = 0;
    virtual void splitCompleted(int total) = 0;
    // Never sent by the splitter; there for delegates that want them.
    virtual void splitStarted() {}
    virtual void splitCanceled() {}
};

// Splits a text into pages that each fit a window in a font, ending a page
// just after the last full stop or comma that fits. The split runs on the
// caller's thread when started (the main thread here) and reports each page
// and the end to the delegate on the main thread, in order.
//
//   UIPaginator p;
//   p.setDelegate(this);
//   p.setPaginationPrefrenses({{"windowSize", QSizeF(280, 250)}, {"fontSize", 12}, {"fontName", "Helvetica"}});
//   p.submitText(body);
//   p.start();                       // splitCompletePage 0.., then splitCompleted
//   QString second = p.getTextOfPage(1);
class UIPaginator {
public:
    static constexpr const char* kWindowSize = "windowSize";
    static constexpr const char* kFontSize = "fontSize";
    static constexpr const char* kFontName = "fontName";

    // Without a measure the real text layout is used.
    explicit UIPaginator(std::shared_ptr<const TextMeasure> measure = nullptr);
    ~UIPaginator();
    UIPaginator(const UIPaginator&) = delete;
    UIPaginator& operator=(const UIPaginator&) = delete;

    void setDelegate(UIPaginatorDelegate* delegate) { delegate_ = delegate; }
    UIPaginatorDelegate* delegate() const { return delegate_; }
    void setPaginationPrefrenses(const QVariantMap& preferences) { preferences_ = preferences; }
    const QVariantMap& paginationPrefrenses() const { return preferences_; }

    // A new text to split (a null text: nothing to split). Starts the split
    // at once when a start was asked for and not cancelled since.
    void submitText(const QString& text);
    // New settings: the pages held are joined by single spaces and split again.
    void repaginateWithPreferences(const QVariantMap& preferences);
    void start();
    // A running split stops before its next page.
    void cancel();
    void cleanup() { cancel(); }
    void cancelWithBlock();

    // Null outside 0 to the number of texts held - 1. While splitting, the
    // last text is the part not split yet.
    QString getTextOfPage(int page) const;
    const QStringList& pages() const { return pages_; }
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    bool startIssued() const { return startIssued_; }

private:
    void main();
    void notifyDelegatePage(int page);
    void notifyDelegateComplete();

    std::shared_ptr<const TextMeasure> measure_;
    UIPaginatorDelegate* delegate_ = nullptr;  // not owned
    QVariantMap preferences_;
    QStringList pages_;
    bool startIssued_ = false;
    bool executing_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    // Counts submissions, so a split that a delegate's callback replaced
    // with new text stops touching the pages.
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel
