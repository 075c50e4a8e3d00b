/*
 * Opens addresses through the desktop and names the carrier a call would go out on. Both paths
 * rest on one lookup, the xdg-mime query for a scheme's default handler: openUrl() needs a
 * non-empty answer before it passes the address on, and carrierName() turns the answer into a
 * name. A probe, opener or lookup given at construction takes the place of the real one.
 */
#include "platform/telephony/Telephony.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {
namespace {
std::shared_ptr<Telephony>& sharedTelephony() {
    static std::shared_ptr<Telephony> t;
    return t;
}
}  // namespace

DesktopUrlOpener::DesktopUrlOpener(HandlerProbe probe) : probe_(std::move(probe)) {}

QString DesktopUrlOpener::desktopSchemeHandler(const QString& scheme) {
    // A scheme is letters, digits, "+", "-" and "."; anything else is no
    // scheme at all and never reaches the tool.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    if (!valid.match(scheme).hasMatch()) return {};
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return {};
    QProcess process;
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                         QStringLiteral("x-scheme-handler/") + scheme.toLower()});
    // Blocks the caller for up to three seconds. A tool that fails to start or hangs counts as no
    // handler, and the wait after kill() lets the process end before the QProcess is destroyed.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    // One line: the handler's desktop file.
    return QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool DesktopUrlOpener::desktopHasSchemeHandler(const QString& scheme) {
    return !desktopSchemeHandler(scheme).isEmpty();
}

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    const QString scheme = url.scheme();
    const bool registered = probe_ ? probe_(scheme) : desktopHasSchemeHandler(scheme);
    if (!registered) {
        logWarning("Telephony", QStringLiteral("no handler is registered for \"%1:\" addresses").arg(scheme));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

std::shared_ptr<Telephony> Telephony::shared() {
    // A reference to the stored pointer, so the assignment below fills it for later callers. After
    // setShared(nullptr) the next call builds a new DesktopTelephony.
    auto& t = sharedTelephony();
    if (!t) t = std::make_shared<DesktopTelephony>();
    return t;
}

void Telephony::setShared(std::shared_ptr<Telephony> telephony) { sharedTelephony() = std::move(telephony); }

DesktopTelephony::DesktopTelephony(std::shared_ptr<UrlOpener> opener, HandlerLookup lookup)
    : opener_(opener ? std::move(opener) : std::make_shared<DesktopUrlOpener>()),
      lookup_(lookup ? std::move(lookup) : HandlerLookup(&DesktopUrlOpener::desktopSchemeHandler)) {}

QString DesktopTelephony::carrierName() {
    // Trimmed, so a setting of blanks counts as unset and the handler lookup decides.
    const QString carrier = DeploymentSettings::instance().string(QStringLiteral("telephony/carrier")).trimmed();
    if (!carrier.isEmpty()) return carrier;
    QString handler = lookup_(QStringLiteral("tel"));
    // The suffix has eight characters: "org.gnome.Calls.desktop" becomes "org.gnome.Calls". An
    // empty answer passes through unchanged and means no carrier.
    if (handler.endsWith(QLatin1String(".desktop"))) handler.chop(8);
    return handler;
}

bool DesktopTelephony::openURL(const QUrl& url) { return opener_->openUrl(url); }

}  // namespace tavrel
