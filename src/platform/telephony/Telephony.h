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

// Telephony of a desktop: the carrier comes from the deployment setting
// "telephony/carrier" (empty: no carrier), calls go to the "tel:" handler.
class DesktopTelephony : public Telephony {
public:
    explicit DesktopTelephony(std::shared_ptr<UrlOpener> opener = nullptr);  // null: DesktopUrlOpener
    QString carrierName() override;
    bool openURL(const QUrl& url) override;

private:
    std::shared_ptr<UrlOpener> opener_;
};

}  // namespace tavrel
