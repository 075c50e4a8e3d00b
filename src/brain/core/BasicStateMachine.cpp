/*
 * Turns voice commands into spoken answers, navigation and view actions, routed by the command's
 * sub type. System commands and item selections are done in one call. A view action goes from idle
 * to confirmed, directly or through a yes/no dialog, and then returns
 * StimulusResponseDispatchAgain, which leaves the execution to a further call made in the
 * confirmed state. That last call does not go back to idle; cleanUpAndReturnToSteadyState() does.
 * The voice controller, dialog and navigation host are looked up at each use and may be absent.
 */
#include "brain/core/BasicStateMachine.h"

#include <QStringList>

#include "brain/core/BrainSeams.h"
#include "brain/core/BrainViewProtocol.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"

namespace tavrel {

namespace {

// Starts at 1, because respondToLogout() computes its threshold from it. A refused logout raises
// it, and system commands and item selections that are carried out put it back to 1.
int tries = 1;

// Without a voice controller the sentence is dropped, and the command still counts as handled.
void say(const QString& sentence, bool continueAfter = false) {
    if (auto vic = TavrelBrain::getVIC()) vic->readUnInterruptedSentence(sentence, nullptr, 0, continueAfter, false);
}

void sayInterrupted(const QString& sentence) {
    if (auto vic = TavrelBrain::getVIC()) vic->readInterruptedSentence(sentence, nullptr, false, false);
}

QString kbAnswer(const QString& question) {
    auto generator = TavrelBrain::getSentenceGenerator();
    return generator ? generator->getAnswer(question) : QString();
}

QString kbAnswerWithId(const QString& question, const QString& identifier) {
    auto generator = TavrelBrain::getSentenceGenerator();
    return generator ? generator->getAnswerWithIdentifier(question, identifier) : QString();
}

void hideSharedDialog() {
    if (auto alert = TavrelBrain::getTheAlert()) alert->hide();
}

// A true result also proves that nav is not null, so callers use it afterwards without another
// check.
bool topIsTavrelViewController(NavigationHost* nav) { return nav && nav->topControllerIsTavrelViewController(); }

}  // namespace

BasicStateMachine::BasicStateMachine() { name_ = QStringLiteral("Basic SM"); }

int BasicStateMachine::getTries() { return tries; }
void BasicStateMachine::setTries(int value) { tries = value; }

// The dialog is shared, so it is hidden only if this machine was in the middle of an action. When
// idle, a dialog put up by someone else stays on screen.
void BasicStateMachine::cleanUpAndReturnToSteadyState() {
    if (currentState_ != kIdle) {
        actionToPerform_ = QString();
        hideSharedDialog();
    }
    currentState_ = kIdle;
}

int BasicStateMachine::respondToStimulus(const Stimulus& stimulus) {
    auto acoustic = dynamic_cast<const AcousticStimulus*>(&stimulus);
    if (!acoustic) return StimulusResponseNotHandled;
    auto command = acoustic->voiceCommand();
    if (!command) return StimulusResponseNotHandled;
    switch (command->getSubType()) {
    case VoiceCommandSubTypeSystem: return respondToSystemCommand(*command);
    case VoiceCommandSubTypeContextItem: return respondToItemSelection(*command);
    case VoiceCommandSubTypeViewAction:
    case VoiceCommandSubTypeViewActionOther:
    case VoiceCommandSubTypeConfirmation: return respondToViewAction(*command);
    // Unintelligible sound must not answer a pending question, so the machine stays active and
    // keeps waiting; in other states the sound is simply used up.
    case VoiceCommandSubTypeGarbage:
        return currentState_ == kWaitingForConfirmation ? StimulusResponseKeepActive : StimulusResponseFinished;
    // Sub types without a case of their own end here, cancel among them; the base class's handling
    // is not called.
    default: tries = 1; return StimulusResponseFinished;
    }
}

// The command's index selects the reply. Cases that break share the ending that resets the logout
// attempts, while those that return directly leave the counter to the method they call, or
// untouched when the command is not handled.
int BasicStateMachine::respondToSystemCommand(const VoiceCommand& command) {
    const QString cmd = command.getCmd();
    NavigationHost* nav = TavrelBrain::getMainNavController();
    switch (command.getIndex()) {
    case 0:
        if (topIsTavrelViewController(nav)) nav->titleTouch();
        say(QStringLiteral("going home"), true);
        break;
    case 1:
        if (nav) nav->popViewControllerAnimated(true);
        say(QStringLiteral("going back"), true);
        break;
    case 2:
    case 3:
        sayInterrupted(TavrelBrain::getStatementForType(14, QStringLiteral("introduce"), QStringLiteral("I"), 3));
        break;
    case 4: say(kbAnswerWithId(QStringLiteral("time?"), cmd)); break;
    case 5: say(kbAnswerWithId(QStringLiteral("date?"), cmd)); break;
    case 6: say(kbAnswer(QStringLiteral("I love you"))); break;
    case 7: say(kbAnswer(QStringLiteral("I hate you"))); break;
    case 8: sayInterrupted(kbAnswer(QStringLiteral("Are you smart?"))); break;
    case 9: sayInterrupted(kbAnswer(QStringLiteral("You're stupid"))); break;
    case 10: say(kbAnswer(QStringLiteral("Fuck you"))); break;
    case 11: say(kbAnswer(QStringLiteral("Suck it"))); break;
    case 12: return StimulusResponseNotHandled;  // a call: the phone-call machine's
    case 13: say(kbAnswer(QStringLiteral("Fuck you"))); break;
    case 14: return respondToHelp();
    case 15: say(kbAnswerWithId(QStringLiteral("Where am I?"), cmd)); break;
    case 16: say(kbAnswerWithId(QStringLiteral("Wassup?"), cmd)); break;
    case 17: return respondToBattery();
    case 18: return respondToLogout(command);
    case 19: say(kbAnswerWithId(QStringLiteral("Do you like Pandora"), cmd)); break;
    case 20: say(kbAnswerWithId(QStringLiteral("What is Pandora"), cmd)); break;
    case 21: say(kbAnswerWithId(QStringLiteral("Recommend a music App"), cmd)); break;
    case 22: say(kbAnswerWithId(QStringLiteral("Pandora"), cmd)); break;
    case 23: say(kbAnswerWithId(QStringLiteral("What is the number one App"), cmd)); break;
    case 24: say(kbAnswerWithId(QStringLiteral("What is your favorite app"), cmd)); break;
    case 25: say(kbAnswerWithId(QStringLiteral("What do you think of Pandora"), cmd)); break;
    case 26: say(kbAnswerWithId(QStringLiteral("Do you use Pandora"), cmd)); break;
    default: return StimulusResponseNotHandled;  // not a system command this machine knows
    }
    tries = 1;
    return StimulusResponseFinished;
}

int BasicStateMachine::respondToHelp() {
    // Read before showHelp(), which can change the active view; the layout notice below is meant
    // for the view that was active when the command came.
    BrainViewProtocol* remembered = TavrelBrain::getActiveView();
    NavigationHost* nav = TavrelBrain::getMainNavController();
    if (topIsTavrelViewController(nav)) {
        if (nav->topViewIsHelpView()) {
            say(QStringLiteral("I'm already trying to help you"), true);
            return StimulusResponseFinished;
        }
        nav->showHelp();
    }
    say(QStringLiteral("Accessing Help"), true);
    if (remembered) TavrelBrain::layoutDidFinished(remembered);
    tries = 1;
    return StimulusResponseFinished;
}

int BasicStateMachine::respondToBattery() {
    auto sensor = TavrelBrain::createEnvironmentalSensor();
    // A missing sensor is given the same -1.0 that the sensor returns for an unknown level, so one
    // exact comparison covers both.
    const double level = sensor ? sensor->getBatterLevel() : -1.0;
    if (level == -1.0)
        say(QStringLiteral("Unable to get battery Status"));
    else
        // The level usually comes from a whole percentage stored as a float
        // (0.57f is 0.5699999...); a hair of tolerance keeps 57 % from being
        // announced as 56 while still truncating real fractions.
        say(QStringLiteral("your battery level is %1 percent").arg(int(level * 100.0 + 1e-4)));
    tries = 1;
    return StimulusResponseFinished;
}

int BasicStateMachine::respondToLogout(const VoiceCommand& command) {
    // Each refusal lowers the confidence needed: above 0.55 on the first attempt, 0.45 on the
    // second, 0.35 on the third. The signal-to-noise limit of 45 stays the same throughout.
    const double threshold = 0.65 - 0.1 * tries;
    // Comparisons with a value that is not a number fail, so such a command is refused.
    if (double(command.getConfidence()) > threshold && double(command.getSNR()) > 45.0) {
        TavrelBrain::logout(this);
        tries = 1;
        return StimulusResponseFinished;
    }
    // A refusal finishes the command too, so the user has to say it again in full; only the raised
    // counter connects the attempts.
    say(QStringLiteral("There is too much noise!, please say it clearly"));
    tries += 1;
    return StimulusResponseFinished;
}

int BasicStateMachine::respondToItemSelection(const VoiceCommand& command) {
    BrainViewProtocol* view = TavrelBrain::getActiveView();
    if (!view) {
        tries = 1;
        return StimulusResponseFinished;
    }
    QString text = command.getCmd();
    // The listener hears the number they said: indices count from 0, spoken numbers from 1.
    const QString accessing = QStringLiteral("accessing item %1").arg(command.getIndex() + 1);
    // The text "custom" is a marker, not something to read out, so it is replaced by the numbered
    // phrase. Screens whose model is not an ItemModel, and header-body pagers, ignore such a
    // selection without a word.
    if (text == QLatin1String("custom")) {
        NavigationHost* nav = TavrelBrain::getMainNavController();
        if (topIsTavrelViewController(nav) && !nav->topControllerModelIsItemModel()) return StimulusResponseFinished;
        if (view->brainViewKind() == BrainViewKind::HeaderBodyPager) return StimulusResponseFinished;
        text = accessing;
    }
    // With index 2 and no text, the user hears "accessing item 3" while the view still receives
    // index 2. Only a null text is replaced; an empty one is passed on.
    if (text.isNull()) text = accessing;
    say(text, true);
    view->respondToVoiceCommand(text, command.getIndex());
    tries = 1;
    return StimulusResponseFinished;
}

// The current state decides what the command means: in idle it names an action, while waiting it
// answers the question, and once confirmed it merely triggers the action stored earlier.
int BasicStateMachine::respondToViewAction(const VoiceCommand& command) {
    const QString key = command.getCmd();
    BrainViewProtocol* view = TavrelBrain::getActiveView();

    if (currentState_ == kIdle) {
        // With no question pending, a yes or no has nothing to answer.
        if (command.getSubType() == VoiceCommandSubTypeConfirmation) return StimulusResponseAborted;
        std::shared_ptr<const ViewToolbarAction> action;
        if (view) {
            // The binding can be present and still hold a null action, so the test below covers no
            // view, no binding and a null action alike.
            if (auto bound = view->getToolbarActionAssignedToCommand(key)) action = *bound;
        }
        if (!action) {
            say(QStringLiteral("%1 is not working in this context").arg(key));
            return StimulusResponseFinished;
        }
        // Stored now because the command that later confirms carries the answer and not the
        // action's key.
        actionToPerform_ = key;
        const bool needsInput = action->inputType != 0;
        // Keys starting with "delete" or "share" ask for confirmation even when the action does
        // not request it, and an action that needs input goes through the dialog because the text
        // is typed there.
        if (!needsInput && !action->needConfirmation && !key.startsWith(QLatin1String("delete")) &&
            !key.startsWith(QLatin1String("share"))) {
            currentState_ = kConfirmed;
            return StimulusResponseDispatchAgain;
        }
        QString message;
        if (!action->inputDescription.isEmpty()) {
            message = action->inputDescription;
        } else {
            // A one-word label leaves this null, which the sentence generator reads as "this
            // item"; a label with a space already names its object and gets a non-null string.
            const QString what = action->label.contains(QLatin1Char(' ')) ? QStringLiteral("") : QString();
            message = TavrelBrain::getStatementForType(2, action->label, what, 1);
            // The generator may have no sentence, and the dialog and the voice both need one.
            if (message.isEmpty()) message = QStringLiteral("Sir, I need your confirmation to complete this operation?");
        }
        currentState_ = kWaitingForConfirmation;
        TavrelBrain::presentDialogWithMessage(message, QStringLiteral("Confirm"), nullptr, false, false, 7, needsInput,
                                              message, {QStringLiteral("Yes"), QStringLiteral("No")});
        say(message);
        if (auto vic = TavrelBrain::getVIC()) vic->switchToRecognitionMode(RecognitionModeYesNo);
        return StimulusResponseKeepActive;
    }

    if (currentState_ == kWaitingForConfirmation) {
        // The index alone decides, not the sub type: 1 means yes, and any other index cancels,
        // even when it comes from a new view action.
        if (command.getIndex() == 1) {
            // Asks again only when both readings are poor: confidence 0.5 with a ratio of 30 is
            // refused, but 0.5 with 45 is accepted. The logout check differs in that it needs both
            // to be good.
            if (command.getConfidence() < 0.6f && command.getSNR() < 40.0f) {
                say(QStringLiteral("There is too much noise!, please confirm clearly"));
                return StimulusResponseKeepActive;
            }
            currentState_ = kConfirmed;
            return StimulusResponseDispatchAgain;
        }
        hideSharedDialog();
        say(QStringLiteral("canceld"));
        actionToPerform_ = QString();
        currentState_ = kIdle;
        tries = 1;
        return StimulusResponseFinished;
    }

    if (currentState_ == kConfirmed) {
        // The active view is looked up afresh on each call, so it can be gone by the time the
        // action is confirmed.
        if (!view) {
            hideSharedDialog();
            say(QStringLiteral("canceled"));
            return StimulusResponseFinished;
        }
        hideSharedDialog();
        bool implemented = false;
        if (actionToPerform_.startsWith(QLatin1String("delete"))) {
            implemented = view->executeDeleteActionOnSelectedItem();
        } else if (actionToPerform_.startsWith(QLatin1String("share"))) {
            implemented = view->executeShareActionOnSelectedItem();
        } else {
            auto alert = TavrelBrain::getTheAlert();
            // The dialog is already hidden when its text is read, so hide() must leave the input
            // field's content in place.
            implemented = view->executeCustomActionOnSelectedItem(actionToPerform_, alert ? alert->inputText() : QString());
        }
        // A view that returns false did not carry out the action, and the user hears that as a
        // cancellation.
        say(implemented ? QStringLiteral("confirmed") : QStringLiteral("canceled"));
        return StimulusResponseFinished;
    }

    // setCurrentState() takes any number, so a value such as 2, which is none of the three states,
    // ends here and is put back to idle.
    currentState_ = kIdle;
    hideSharedDialog();
    return StimulusResponseAborted;
}

}  // namespace tavrel
