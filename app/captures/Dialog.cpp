/*
 * Raises the coordinator's shared message dialog with a question and two answers, and pictures the
 * whole window with it showing.
 */
#include <QTimer>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("dialog"), 500, false, [](CaptureContext& c, QString* error) -> QWidget* {
    const QString message = QStringLiteral("Do you want to share this headline with your friends?");
    DialogInterface* dialog = TavrelBrain::presentDialogWithMessage(
        message, QStringLiteral("Confirm"), nullptr, false, false, 0, false, message,
        {QStringLiteral("Yes"), QStringLiteral("No")});
    if (!dialog || !dialog->isShown()) {
        *error = QStringLiteral("the shared dialog did not show");
        return nullptr;
    }
    // Put away once the picture is taken.
    QTimer::singleShot(0, [] {
        // The dialog is asked for again when the timer fires, not carried over from the capture,
        // and a null answer is passed over.
        if (DialogInterface* d = TavrelBrain::getTheAlert()) d->hide();
    });
    return c.app.window();
}});
