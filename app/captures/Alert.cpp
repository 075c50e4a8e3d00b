#include <QPointer>
#include <QTimer>

#include "../ScreenCaptures.h"
#include "Composite.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("alert"), 520, false, [](CaptureContext& c, QString*) -> QWidget* {
    // The new-version alert's face, as a plain alert (a real one would be
    // the only version alert of the run).
    auto* alert = new TavrelAlert(QStringLiteral("Version Upgrade"),
                                  QStringLiteral("Notice: There is a new version of Tavrel available on AppStore, its "
                                                 "highly recomended to get this update."),
                                  QStringLiteral("Dismiss"), {QStringLiteral("Upgrade")});
    alert->show();
    auto* shot = new CompositeShot(c.app.window(), alert);
    alert->dismissWithClickedButtonIndex(0);
    alert->deleteLater();
    QTimer::singleShot(0, shot, [shot] { shot->deleteLater(); });
    return shot;
}});
