/*
 * Hands each address to Qt's desktop services and returns their answer.
 */
#include "platform/social/SocialBrowser.h"

#include <QDesktopServices>

namespace tavrel {

bool DesktopBrowser::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace tavrel
