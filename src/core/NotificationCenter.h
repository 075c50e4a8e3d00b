#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrel {

struct Notification {
    QString name;
    const void* object = nullptr;  // the poster, compared by identity only
    QVariantMap userInfo;
};

// A name-based notification centre. Posting is synchronous on the posting
// thread; observers may add or remove observers (themselves included) while
// being notified.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // An empty name observes every name; a null object observes every poster.
    // `owner` groups observers so that removeObserver(owner) drops them all.
    Token addObserver(const void* owner, const QString& name, const void* object, Handler handler);
    void removeObserver(Token token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name, const void* object = nullptr);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    std::size_t observerCount() const;

private:
    struct Entry {
        Token token;
        const void* owner;
        QString name;
        const void* object;
        Handler handler;
        bool removed = false;
    };
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

}  // namespace tavrel
