/*
 * Puts a question with three numbered choices on the coordinator's options panel and pictures the
 * window with it.
 */
#include <QTimer>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("options"), 510, false, [](CaptureContext& c, QString* error) -> QWidget* {
    OptionsViewInterface* options = TavrelBrain::presentOptionViewWithQuestion(
        QStringLiteral("Which number shall I call?\n\n1. Mobile\n2. Home\n3. Work"), nullptr);
    if (!options || !options->isShown()) {
        *error = QStringLiteral("the question panel did not show");
        return nullptr;
    }
    // Hidden at a later event pass, once the tour has grabbed the window.
    QTimer::singleShot(0, [options] { options->hide(); });
    return c.app.window();
}});
