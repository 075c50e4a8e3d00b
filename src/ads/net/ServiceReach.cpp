/*
 * Keeps one process-wide atomic state so that an outage and its end are each logged once.
 */
#include "ads/net/ServiceReach.h"

#include <atomic>

#include "core/Log.h"

namespace tavrel::ads {

namespace {
enum Reach { Unknown, Answers, Unreachable };
std::atomic<int> reach{Unknown};
}  // namespace

void serviceUnreachable(const QString& why) {
    // exchange() hands back the old state, so of several threads failing together one sees the
    // change and warns.
    if (reach.exchange(Unreachable) != Unreachable)
        logWarning("Advertising",
                   QStringLiteral("the advertising service cannot be reached (%1); no advertisements until it answers").arg(why));
    else
        logDebug("Advertising", QStringLiteral("still not reached: %1").arg(why));
}

void serviceAnswered() {
    // A first answer from Unknown stays silent.
    if (reach.exchange(Answers) == Unreachable) log("Advertising", QStringLiteral("the advertising service answers again"));
}

void forgetServiceReach() { reach = Unknown; }

}  // namespace tavrel::ads
