#include "platform/telephony/Telephony.h"

#include <QDesktopServices>
#include <QProcess>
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

bool DesktopUrlOpener::desktopHasSchemeHandler(const QString& scheme) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return false;
    QProcess process;
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                         QStringLiteral("x-scheme-handler/") + scheme});
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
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
    auto& t = sharedTelephony();
    if (!t) t = std::make_shared<DesktopTelephony>();
    return t;
}

void Telephony::setShared(std::shared_ptr<Telephony> telephony) { sharedTelephony() = std::move(telephony); }

DesktopTelephony::DesktopTelephony(std::shared_ptr<UrlOpener> opener)
    : opener_(opener ? std::move(opener) : std::make_shared<DesktopUrlOpener>()) {}

QString DesktopTelephony::carrierName() {
    return DeploymentSettings::instance().string(QStringLiteral("telephony/carrier"));
}

bool DesktopTelephony::openURL(const QUrl& url) { return opener_->openUrl(url); }

}  // namespace tavrel
