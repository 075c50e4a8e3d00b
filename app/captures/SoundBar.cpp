#include <QTimer>
#include <QToolButton>

#include "../ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/kit/Kit.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/sound/SoundControlView.h"

using namespace tavrel;

// The dashboard with the sound panel up over the toolbar and the balloon
// pointing at the microphone.
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("sound_bar"), 120, false, [](CaptureContext& c, QString* error) -> QWidget* {
    TavrelNavigationController* nav = c.driver.skillsNavigation();
    SoundControlView* bar = nav ? nav->soundControl() : nullptr;
    if (!bar || !nav->toolbarButtonFor(nav->soundBarItem())) {
        *error = QStringLiteral("the screens have no sound bar");
        return nullptr;
    }
    nav->toolbarButtonFor(nav->soundBarItem())->click();
    // The tour runs without sound devices; the picture shows the balloon as
    // a machine with a microphone has it.
    const bool listening = bar->isListeningAvailable();
    bar->setListeningAvailable(true);
    bar->showMicHint();
    const bool up = c.driver.waitFor([bar] {
        return bar->pos() == QPoint(10, 385) && kit::opacity(bar) >= 1.0 && kit::opacity(bar->micHintView()) >= 1.0;
    });
    if (!up) {
        *error = QStringLiteral("the sound panel did not come up");
        return nullptr;
    }
    QPointer<SoundControlView> guard(bar);
    QTimer::singleShot(0, [guard, listening] {
        if (!guard) return;
        guard->hideSoundCrtl();
        guard->hideMicHint();
        guard->setListeningAvailable(listening);
    });
    return c.app.window();
}});
