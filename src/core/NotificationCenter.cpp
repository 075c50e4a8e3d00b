/*
 * Delivers named notifications to registered handlers on the posting thread, in order of
 * registration. The list is guarded by a mutex, but handlers run without it: post first gathers
 * the matching entries, then calls them one by one. Entries are shared, so one that is removed
 * during a round stays alive until that round ends.
 */
#include "core/NotificationCenter.h"

#include <algorithm>

namespace tavrel {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const QString& name,
                                                          const void* object, Handler handler) {
    std::lock_guard lock(mutex_);
    // Tokens count up from 1, so 0 can serve callers as "no token".
    auto entry = std::make_shared<Entry>(Entry{next_++, owner, name, object, std::move(handler)});
    entries_.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) {
        if (e->token != token) return false;
        // Erasing alone would not reach a post that already holds this entry; the flag does.
        e->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) {
        if (e->owner != owner) return false;
        e->removed = true;
        return true;
    });
}

// The name must match exactly, so an empty one drops just the observers registered with an empty
// name. A null object drops the owner's entries for that name whatever their object.
void NotificationCenter::removeObserver(const void* owner, const QString& name, const void* object) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) {
        if (e->owner != owner || e->name != name) return false;
        if (object && e->object != object) return false;
        e->removed = true;
        return true;
    });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& n) {
    // Observers added by a handler are not in this list and first hear the next post.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (!e->name.isEmpty() && e->name != n.name) continue;
            if (e->object && e->object != n.object) continue;
            matching.push_back(e);
        }
    }
    for (const auto& e : matching) {
        bool removed;
        {
            // The lock covers the flag alone. Holding it during the handler would deadlock a
            // handler that adds, removes or posts, since std::mutex is not recursive.
            std::lock_guard lock(mutex_);
            removed = e->removed;
        }
        // An observer removed by an earlier one in this round is not called.
        if (!removed && e->handler) e->handler(n);
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace tavrel
