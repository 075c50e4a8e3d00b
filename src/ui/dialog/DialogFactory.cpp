/*
 * Builds dialogs and question panels that look up the window when they need it, and hands the
 * dialogs a shared clock and the test for whether speech is heard.
 */
#include "ui/dialog/DialogFactory.h"

#include "brain/core/BrainDefaults.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/OptionsView.h"

namespace tavrel {

// Without a clock the system's own is used.
TavrelDialogFactory::TavrelDialogFactory(QWidget* window, std::shared_ptr<BrainClock> clock)
    : window_(window), clock_(clock ? std::move(clock) : std::make_shared<SystemBrainClock>()) {}

std::shared_ptr<DialogInterface> TavrelDialogFactory::createDialog(const QString& title, const QString& message,
                                                                   DialogDelegate* delegate,
                                                                   const QString& spokenSentence) {
    // A copy of the guarded pointer: it turns null if the window is destroyed, and a later
    // setWindow() reaches only dialogs made afterwards.
    QPointer<QWidget> window = window_;
    auto clock = clock_;
    auto dialog = std::make_shared<Dialog>([window] { return window.data(); }, [clock] { return clock->now(); }, title,
                                           message, delegate, spokenSentence);
    // Copied as it is now; an empty function makes the dialog assume it is heard.
    dialog->setSpeechHeard(speechHeard_);
    return dialog;
}

std::shared_ptr<OptionsViewInterface> TavrelDialogFactory::createOptionsView(const QString& question,
                                                                             DialogDelegate* delegate) {
    QPointer<QWidget> window = window_;
    return std::make_shared<OptionsView>([window] { return window.data(); }, question, delegate);
}

}  // namespace tavrel
