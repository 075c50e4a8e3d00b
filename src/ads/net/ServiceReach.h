#pragma once
#include <QString>

namespace tavrel::ads {

// Whether the advertising service answers, said on the console only when it
// changes: a service that is not running costs one line, not one per
// request, and its return is said too. Each failed request is debug
// chatter. Any thread.
void serviceUnreachable(const QString& why);  // why: "127.0.0.1:8090: Connection refused"
void serviceAnswered();
void forgetServiceReach();  // as at start: nothing said yet

}  // namespace tavrel::ads
