#pragma once
#include <QUrl>

namespace tavrel {

// Opens an address in the user's browser. The real one goes through the
// desktop; tests put their own in its place so that no browser ever opens.
class SocialBrowser {
public:
    virtual ~SocialBrowser() = default;
    // False when no browser could be asked.
    virtual bool openUrl(const QUrl& url) = 0;
};

class DesktopBrowser : public SocialBrowser {
public:
    bool openUrl(const QUrl& url) override;
};

}  // namespace tavrel
