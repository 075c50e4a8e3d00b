/*
 * Makes the picture of the terms alert: a fresh alert is shown, its text awaited, the application
 * window and alert combined into one widget, and the alert dismissed. Without text within the
 * wait, the result is null and the error says so.
 */
#include <QPlainTextEdit>
#include <QTimer>

#include "../ScreenCaptures.h"
#include "Composite.h"
#include "ui/alerts/TermOfUse.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("terms"), 530, false, [](CaptureContext& c, QString* error) -> QWidget* {
    auto* terms = new TermOfUse(QStringLiteral("Terms of Service"), QStringLiteral("Exit"), QStringLiteral("Agree"));
    terms->show();
    const bool arrived = c.driver.waitFor([&] { return !terms->termsText()->toPlainText().isEmpty(); });
    runPostedEvents();  // pictured before them, the text had no scroll bar
    QWidget* shot = arrived ? new CompositeShot(c.app.window(), terms) : nullptr;
    if (!arrived) *error = QStringLiteral("the terms did not arrive");
    terms->dismissWithClickedButtonIndex(0);
    terms->deleteLater();
    // The returned widget lives only until the event loop next runs, so the caller must take its
    // picture before processing events.
    if (shot) QTimer::singleShot(0, shot, [shot] { shot->deleteLater(); });
    return shot;
}});
