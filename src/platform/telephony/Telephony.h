#pragma once
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace tavrel {

// Opens addresses with whatever the desktop has registered for their scheme.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when nothing took the address.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The desktop's handlers through QDesktopServices. The platform's generic
// opener starts a helper and reports success whether or not anything can
// take the scheme, so the opener first asks whether a handler is
// registered for it.
class DesktopUrlOpener : public UrlOpener {
public:
    using HandlerProbe = std::function<bool(const QString& scheme)>;
    // Empty probe: ask the desktop's MIME database (xdg-mime) for a
    // "x-scheme-handler/<scheme>" default.
    explicit DesktopUrlOpener(HandlerProbe probe = {});
    bool openUrl(const QUrl& url) override;

    static bool desktopHasSchemeHandler(const QString& scheme);
    // The desktop's default handler for the scheme ("org.gnome.Calls.desktop"),
    // as `xdg-mime query default x-scheme-handler/<scheme>` answers (run
    // without a shell); empty when there is none or no xdg-mime.
    static QString desktopSchemeHandler(const QString& scheme);

private:
    HandlerProbe probe_;
};

// The phone's telephony as the assistant uses it: the carrier of the
// cellular network, and placing a call by opening a "tel:" address.
class Telephony {
public:
    virtual ~Telephony() = default;
    // The carrier's name; empty when there is no cellular network.
    virtual QString carrierName() = 0;
    // Opens the address (for example "tel:5551234"); false when the
    // platform refused it.
    virtual bool openURL(const QUrl& url) = 0;

    static std::shared_ptr<Telephony> shared();  // a DesktopTelephony unless replaced
    static void setShared(std::shared_ptr<Telephony> telephony);
};

// Telephony of a desktop: calls go to the "tel:" handler. The carrier is
// the deployment setting "telephony/carrier" when it is set; otherwise a
// registered "tel:" handler (a softphone, a phone paired with the desktop)
// is the network a call goes out on, and its name stands for the carrier.
// With neither there is no carrier.
class DesktopTelephony : public Telephony {
public:
    using HandlerLookup = std::function<QString(const QString& scheme)>;
    // Null opener: DesktopUrlOpener; empty lookup: the desktop's (xdg-mime).
    explicit DesktopTelephony(std::shared_ptr<UrlOpener> opener = nullptr, HandlerLookup lookup = {});
    QString carrierName() override;
    bool openURL(const QUrl& url) override;

private:
    std::shared_ptr<UrlOpener> opener_;
    HandlerLookup lookup_;
};

}  // namespace tavrel
