/*
 * Holds one process-wide record of hook pointers, which the setters overwrite and the getters read
 * at the moment of each call. An uninstalled hook comes back as null, so callers test for that.
 * Device facts differ: they fall back to an implementation that asks Qt.
 */
#include "data/net/NetHooks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QTimeZone>

namespace tavrel {
namespace {

class SystemDeviceInfo : public DeviceInfoHooks {
public:
    QString deviceType() const override { return QSysInfo::currentCpuArchitecture(); }
    QString osVersion() const override { return QSysInfo::productVersion(); }
    QString clientVersion() const override {
        const QString v = QCoreApplication::applicationVersion();
        return v.isEmpty() ? QStringLiteral("0.1.0") : v;
    }
    int timeZoneOffsetSeconds() const override {
        // The offset is taken for the present instant, so daylight saving counts: a zone at UTC+1
        // in winter gives 7200 in summer.
        return QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc());
    }
};

struct Installed {
    CoordinatorHooks* coordinator = nullptr;
    AlertHooks* alerts = nullptr;
    AnnouncementHooks* announcements = nullptr;
    AdPlaybackHooks* adPlayback = nullptr;
    DeviceInfoHooks* deviceInfo = nullptr;
};

Installed& installed() {
    static Installed i;
    return i;
}

}  // namespace

CoordinatorHooks* NetHooks::coordinator() { return installed().coordinator; }

void NetHooks::showMessage(const QString& message, const QString& title, bool autoDismissAlways) {
    CoordinatorHooks* brain = coordinator();
    // With no coordinator installed the message is dropped, not queued for later.
    if (!brain) return;
    DialogRequest d;
    d.message = message;
    d.spokenSentence = message;
    d.title = title;
    d.speakable = true;
    // In navigation mode the dialog waits for "OK" unless the caller passed true; outside it, the
    // dialog dismisses itself either way.
    d.autoDismiss = autoDismissAlways || !brain->isNavigationMode();
    d.buttonTitles = {QStringLiteral("OK")};
    brain->presentDialog(d);
}
AlertHooks* NetHooks::alerts() { return installed().alerts; }
AnnouncementHooks* NetHooks::announcements() { return installed().announcements; }
AdPlaybackHooks* NetHooks::adPlayback() { return installed().adPlayback; }

DeviceInfoHooks& NetHooks::deviceInfo() {
    static SystemDeviceInfo system;
    // Chosen anew at each call, so clearing the hook brings this fallback back at once.
    return installed().deviceInfo ? *installed().deviceInfo : system;
}

void NetHooks::setCoordinator(CoordinatorHooks* hooks) { installed().coordinator = hooks; }
void NetHooks::setAlerts(AlertHooks* hooks) { installed().alerts = hooks; }
void NetHooks::setAnnouncements(AnnouncementHooks* hooks) { installed().announcements = hooks; }
void NetHooks::setAdPlayback(AdPlaybackHooks* hooks) { installed().adPlayback = hooks; }
void NetHooks::setDeviceInfo(DeviceInfoHooks* hooks) { installed().deviceInfo = hooks; }

}  // namespace tavrel
