/*
 * Shows the typed question and feedback prompts and deals with what the user enters. A dismissed
 * question is answered from local knowledge, carried out as a posting or "say:" command, or sent
 * to the server; feedback is posted and kept until the server has it. One process-wide state holds
 * the open prompts, the kept texts and the communicator. A single core object is the delegate for
 * prompts and requests, telling them apart by tag and request id. A prompt that opens turns
 * shake-to-edit off and enters edit mode, and its dismissal must undo both.
 */
#include "brain/questions/TavrelBrainQuestions.h"

#include "brain/core/BrainDefaults.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/questions/SentenceGeneratorLanguage.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/Xml.h"
#include "data/models/FaceBookAccount.h"
#include "data/net/RequestUrl.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/session/TavrelSession.h"
#include "platform/device/DeviceSettingsManager.h"

namespace tavrel {
namespace {

// EmotionParameter values used here.
constexpr int kRelief = 4;
constexpr int kSadness = 8;
constexpr int kShame = 10;
constexpr int kGuilt = 11;
constexpr int kAnger = 15;

constexpr int kSentenceType = 3;
constexpr float kOldSystemVersion = 400;

const QString kStatusPrefix = QStringLiteral("post to my fbs");
const QString kStreamPrefix = QStringLiteral("post to my fbw");
// Compared with the lower-cased question, so these prefixes must stay in lower case.
const QString kSayPrefix = QStringLiteral("say:");
// Where the text after a posting prefix begins (the prefix and one blank).
constexpr int kPostTextStart = 15;
constexpr int kSayTextStart = 5;

// The two prompt members own what is on screen, and a non-null one means that prompt is open.
// firstResponder is weak, so it does not keep a dismissed prompt alive.
struct QuestionState {
    QString lastQuestion;
    std::weak_ptr<PromptAlert> firstResponder;
    int numberOfAskedQuestion = 0;
    std::unique_ptr<Communicator> comm;
    // The prompts on screen, each holding one listening hold until it goes.
    std::shared_ptr<PromptAlert> questionPrompt;
    std::shared_ptr<PromptAlert> feedbackPrompt;
    // Feedback sent and not yet received by the server: the next feedback
    // prompt offers it again, so a report typed while the server is away is
    // not lost.
    QString unsentFeedback;
    // Whose they are: a prompt offers them only to the same user.
    QString lastQuestionUser;
    QString unsentFeedbackUser;
};

// Built on first use, so services can be installed before anything else here has run.
QuestionServices& services() {
    static QuestionServices s;
    return s;
}

QuestionState& state() {
    static QuestionState s;
    return s;
}

TavrelBrainQuestionsCore& theCore() {
    // Lives for the process: dialogs and requests may still point at it.
    static TavrelBrainQuestionsCore* core = new TavrelBrainQuestionsCore();
    return *core;
}

// The default is stored back into the services, so it is made once and stays until setServices()
// replaces the whole set.
QuestionLanguage& language() {
    auto& svc = services();
    if (!svc.language) svc.language = std::make_shared<SentenceGeneratorLanguage>();
    return *svc.language;
}

// The HTTP client is taken when the communicator is made. Services installed later do not reach an
// existing one; reset() or finalizeClass() has to drop it first.
Communicator& comm() {
    auto& s = state();
    if (!s.comm) s.comm = std::make_unique<Communicator>(services().httpClient);
    return *s.comm;
}

void setShakeToEdit(bool on) {
    if (services().setApplicationSupportsShakeToEdit) services().setApplicationSupportsShakeToEdit(on);
}

float osVersion() {
    return services().osVersion ? services().osVersion() : DeviceSettingsManager::getOSVersion();
}

QString username() { return services().username ? services().username() : TavrelSession::getUsername(); }

// The statement is built even when there is no voice controller; then it is simply not read.
void readSentence(int type, const QString& toDo, const QString& what) {
    const QString sentence = TavrelBrain::getStatementForType(type, toDo, what, kSentenceType);
    if (auto* vic = TavrelBrain::getVIC()) vic->readUnInterruptedSentence(sentence, nullptr, 0, false, false);
}

// Shown and spoken text are separate, so an answer can be read with the synthesiser's markup while
// the dialog shows it plain.
void showDialog(const QString& message, const QString& title, DialogDelegate* delegate, const QString& spoken) {
    TavrelBrain::presentDialogWithMessage(message, title, delegate, true, !TavrelBrain::isNavigationMode(), 0, false,
                                          spoken, {QStringLiteral("OK")});
}

void rememberFirstResponder(const std::shared_ptr<PromptAlert>& prompt) {
    state().firstResponder = prompt;
    // The coordinator takes the keyboard away and gives it back when the
    // application loses and regains the active state.
    if (auto* core = TavrelBrain::getTheCore()) {
        // The hooks hold the prompt weakly. They may outlast it, and then they do nothing.
        std::weak_ptr<PromptAlert> weak = prompt;
        core->setFirstResponderHooks(
            [weak] {
                if (auto p = weak.lock()) p->resignFirstResponder();
            },
            [weak] {
                if (auto p = weak.lock()) p->becomeFirstResponder();
            });
    }
}

// Without this the coordinator could hand the keyboard back to a prompt that is being dismissed.
void forgetFirstResponder() {
    state().firstResponder.reset();
    if (auto* core = TavrelBrain::getTheCore()) core->setFirstResponderHooks({}, {});
}

// Returns null when no prompt could be made. Callers store the result as their open prompt, so a
// null leaves the place free and the next request tries again.
std::shared_ptr<PromptAlert> showPrompt(const PromptDescription& description, int sentenceType, const QString& toDo,
                                        const QString& what) {
    auto prompts = services().prompts;
    if (!prompts) {
        logWarning("TavrelBrain", QStringLiteral("no prompt can be shown here"));
        return nullptr;
    }
    // 1.
    setShakeToEdit(false);
    // 2-5.
    std::shared_ptr<PromptAlert> prompt = prompts->createPrompt(description, &theCore());
    // Only shake-to-edit has been changed by now, so it is all that must be restored. Edit mode is
    // entered at the very end, once the prompt exists.
    if (!prompt) {
        setShakeToEdit(true);
        return nullptr;
    }
    // 6.
    prompt->show();
    prompt->becomeFirstResponder();
    rememberFirstResponder(prompt);
    // 7.
    readSentence(sentenceType, toDo, what);
    // 8.
    TavrelBrain::viewEnteredEditMode(nullptr);
    return prompt;
}

// Keeps the text as typed, blanks included, together with the user it belongs to. A cancelled or
// empty prompt does not come here, so the earlier question survives it.
void rememberQuestion(const QString& typed) {
    state().lastQuestion = typed;
    state().lastQuestionUser = username();
}

// Trimmed of blanks and line breaks at both ends.
QString trimmed(const QString& text) { return text.trimmed(); }

// The text after a prefix that starts a command ("post to my fbs", "say:").
QString textAfter(const QString& question, int start) { return trimmed(question.mid(start)); }

}  // namespace

// ---------------------------------------------------------------- wiring

void TavrelBrainQuestions::setServices(QuestionServices s) { services() = std::move(s); }

// The installed services stay. The two user names stay as well, but with both texts emptied they
// have nothing left to offer.
void TavrelBrainQuestions::reset() {
    auto& s = state();
    s.comm.reset();
    s.lastQuestion = QString();
    s.firstResponder.reset();
    s.numberOfAskedQuestion = 0;
    s.questionPrompt.reset();
    s.feedbackPrompt.reset();
    s.unsentFeedback = QString();
}

TavrelBrainQuestionsCore* TavrelBrainQuestions::getTheCore() { return &theCore(); }
QString TavrelBrainQuestions::getLastQuestion() { return state().lastQuestion; }
int TavrelBrainQuestions::getNumberOfAskedQuestion() { return state().numberOfAskedQuestion; }
// The pointer does not own the prompt: it is null once the prompt is gone and must not be kept
// beyond that.
PromptAlert* TavrelBrainQuestions::getFirstResponder() { return state().firstResponder.lock().get(); }
Communicator* TavrelBrainQuestions::getCommunicator() { return &comm(); }
QString TavrelBrainQuestions::getUnsentFeedback() { return state().unsentFeedback; }

// Open prompts and unsent feedback are left alone. A later request makes a new communicator.
void TavrelBrainQuestions::finalizeClass() {
    state().lastQuestion = QString();
    state().comm.reset();
}

// ---------------------------------------------------------------- prompts

void TavrelBrainQuestions::askQuestion() {
    auto& s = state();
    // One question prompt at a time: a second would take a second hold.
    if (s.questionPrompt) return;
    PromptDescription d;
    d.title = QStringLiteral("Ask Tavrel a question:");
    d.message = QStringLiteral("\n\n\n\n\n");
    d.cancelButtonTitle = QStringLiteral("Cancel");
    d.otherButtonTitle = QStringLiteral("Ask!");
    d.tag = kQuestionAlertTag;
    d.textViewFrame = QRect(16, 43, 252, 100);
    d.textViewTag = kQuestionTextViewTag;
    // The last question, all selected (typing replaces it), and only for
    // the user who asked it.
    d.text = s.lastQuestionUser == username() ? s.lastQuestion : QString();
    // Applies to the question prompt only. The feedback prompt leaves it off, so typing does not
    // wipe out a kept report.
    d.selectText = true;
    d.hasClearButton = true;
    d.clearButtonFrame = QRect(240, 110, 30, 30);
    d.clearButtonTag = kQuestionClearButtonTag;
    d.clearButtonImage = QStringLiteral("deleteIcon.png");
    if (osVersion() < kOldSystemVersion) d.translation = QPoint(0, 90);
    // Entering the prompt in the state is what blocks a second one. questionDismissed() takes it
    // out again.
    s.questionPrompt = showPrompt(d, 5, QStringLiteral("help"), QStringLiteral("you"));
}

void TavrelBrainQuestions::getUserFeedback() {
    auto& s = state();
    // The same rule as for questions, but with a place of its own, so an open question prompt does
    // not block feedback.
    if (s.feedbackPrompt) return;
    PromptDescription d;
    d.title = QStringLiteral("Tell me what you think!");
    d.message = QStringLiteral("\n\n\n");
    d.cancelButtonTitle = QStringLiteral("Cancel");
    d.otherButtonTitle = QStringLiteral("Send");
    d.tag = kFeedbackAlertTag;
    d.textViewFrame = QRect(16, 43, 252, 65);
    d.textViewTag = kFeedbackTextViewTag;
    d.text = s.unsentFeedbackUser == username() ? s.unsentFeedback : QString();
    if (osVersion() < kOldSystemVersion) d.translation = QPoint(0, 100);
    s.feedbackPrompt = showPrompt(d, 9, QString(""), QString(""));
}

void TavrelBrainQuestionsCore::alertViewWillDismissWithButtonIndex(PromptAlert& alert, int) {
    if (alert.tag() != TavrelBrainQuestions::kQuestionAlertTag && alert.tag() != TavrelBrainQuestions::kFeedbackAlertTag)
        return;
    // The keyboard is given up before the prompt goes, and the hooks are cleared with it. Prompts
    // with other tags are left untouched.
    alert.resignFirstResponder();
    forgetFirstResponder();
}

void TavrelBrainQuestionsCore::cleanQuestionTextField(PromptAlert& alert, int senderTag) {
    if (senderTag != TavrelBrainQuestions::kQuestionClearButtonTag) return;
    alert.setText(QString(""));
    // The stored question goes too, so cancelling after a clear does not bring the old text back
    // next time.
    state().lastQuestion = QString();
}

void TavrelBrainQuestionsCore::alertViewDidDismissWithButtonIndex(PromptAlert& alert, int buttonIndex) {
    // 1. Not gone yet.
    if (alert.hasSuperview()) return;
    // The tag picks the handler, which then checks that this very prompt is the one on record.
    if (alert.tag() == TavrelBrainQuestions::kQuestionAlertTag) TavrelBrainQuestions::questionDismissed(alert, buttonIndex);
    else if (alert.tag() == TavrelBrainQuestions::kFeedbackAlertTag)
        TavrelBrainQuestions::feedbackDismissed(alert, buttonIndex);
}

void TavrelBrainQuestions::questionDismissed(PromptAlert& alert, int buttonIndex) {
    auto& s = state();
    // Only the prompt that took the hold releases it, and only once.
    if (s.questionPrompt.get() != &alert) return;
    // Moving empties the place, so a repeated report for this prompt stops at the check above. The
    // local pointer keeps the prompt alive while alert is still used below.
    std::shared_ptr<PromptAlert> keep = std::move(s.questionPrompt);
    // 2.
    setShakeToEdit(true);
    // 3.
    const QString typed = alert.text();
    // The trimmed text is used for matching and sending, the typed one for remembering.
    const QString q = trimmed(typed);
    const QString lower = q.toLower();
    enum class Kind { Empty, Local, Status, Stream, Say, Server } kind = Kind::Server;
    QString answer;
    QString commandText;
    if (buttonIndex == alert.cancelButtonIndex() || q.isEmpty()) {
        kind = Kind::Empty;
    } else {
        // Local knowledge is asked before the prefixes are looked at, so a stored answer wins even
        // over text that begins like a command.
        answer = language().getAnswer(q);
        if (!answer.isEmpty()) {
            kind = Kind::Local;
        } else if (lower.startsWith(kStatusPrefix) || lower.startsWith(kStreamPrefix)) {
            kind = lower.startsWith(kStatusPrefix) ? Kind::Status : Kind::Stream;
            // Cut from q and not from the lower-cased copy, to keep the user's capitals: "Post to
            // my fbs Hello" matches the 14-character prefix and yields "Hello" from position 15.
            // The prefix alone yields nothing and becomes an empty prompt.
            commandText = textAfter(q, kPostTextStart);
        } else if (lower.startsWith(kSayPrefix)) {
            kind = Kind::Say;
            commandText = textAfter(q, kSayTextStart);
        }
        // A command prefix with nothing after it is an empty prompt: nothing
        // is posted, said or sent.
        if ((kind == Kind::Status || kind == Kind::Stream || kind == Kind::Say) && commandText.isEmpty())
            kind = Kind::Empty;
    }

    switch (kind) {
    case Kind::Empty:
        readSentence(6, QStringLiteral("noting"), QString(""));
        TavrelBrain::increaseEmotionParameter(kAnger, 20);
        break;
    case Kind::Local: {
        rememberQuestion(typed);
        const QString plain = trimmed(language().getPlainText(answer));
        // An answer that consists of markup alone has nothing to show, so it is only read aloud.
        if (!plain.isEmpty()) {
            showDialog(plain, QString(), &theCore(), answer);
        } else if (auto* vic = TavrelBrain::getVIC()) {
            vic->readUnInterruptedSentence(answer, nullptr, 0, false, false);
        }
        break;
    }
    case Kind::Status:
    case Kind::Stream: {
        rememberQuestion(typed);
        // An installed service takes precedence over the account's own call. post is a copy,
        // because it runs after this function has returned.
        std::function<void(const QString&)> post = kind == Kind::Status ? services().setStatus : services().publishStream;
        if (!post) {
            if (kind == Kind::Status) post = [](const QString& t) { FaceBookAccount::setStatus(t); };
            else post = [](const QString& t) { FaceBookAccount::publishStream(t); };
        }
        // The delay can be replaced as well; by default the action runs on the main thread.
        auto run = services().runLater ? services().runLater : [](int ms, std::function<void()> f) {
            runOnMainThreadAfter(ms, std::move(f));
        };
        run(kSocialPostDelayMs, [post, commandText] { post(commandText); });
        break;
    }
    case Kind::Say: {
        rememberQuestion(typed);
        const QString t = language().getPlainText(commandText);
        // Text that is empty once the markup is gone is dropped without a message. The dialog gets
        // no delegate here, unlike the one for a local answer.
        if (!t.isNull() && !trimmed(t).isEmpty()) showDialog(trimmed(t), QString(), nullptr, trimmed(t));
        break;
    }
    case Kind::Server:
        rememberQuestion(typed);
        sendQuestionToServer(q);
        break;
    }
    // Reached from each case above, an empty prompt included, so the edit mode entered by
    // showPrompt() always ends.
    TavrelBrain::viewFinishedEditMode(nullptr);
}

void TavrelBrainQuestions::sendQuestionToServer(const QString& question) {
    auto& s = state();
    auto& svc = services();
    // 1-2. key,value,key,value
    QStringList pieces;
    // Keys and values alternate in one comma-separated text: the rules a=1 and b=2 become
    // "a,1,b,2".
    for (const auto& [key, value] : language().getCurrentRulesForQuestionType()) pieces << key << value;
    const QString preferences = pieces.join(QLatin1Char(','));
    // 3.
    comm().sendRequest(&theCore(),
                       requesturl::joinPath({QStringLiteral("users"), QString::fromLatin1(requesturl::kUserNamePlaceholder),
                                             QStringLiteral("brain"), QStringLiteral("answer_question")}),
                       QStringLiteral("GET"), {{QStringLiteral("preferences"), preferences}, {QStringLiteral("question"), question}},
                       std::nullopt, QString::fromLatin1(kAskQuestionRequestId), QStringLiteral("Thinking ..."), false,
                       true, true);
    // 4.
    ++s.numberOfAskedQuestion;
    // Missing sources are filled in here and kept for the next question.
    if (!svc.clock) svc.clock = std::make_shared<SystemBrainClock>();
    if (!svc.random) svc.random = std::make_shared<ProcessRandomSource>();
    svc.random->seed(unsigned(qint64(svc.clock->now())));
    const int r = svc.random->next();
    // The count was raised before this test and runs since the last advertisement. A draw of 0, 3
    // or 6 brings one early, and reaching kQuestionsPerAdvertisement brings one whatever the draw.
    // The count restarts even when no getAd is installed.
    if (r % 3 == 0 || s.numberOfAskedQuestion >= kQuestionsPerAdvertisement) {
        if (svc.getAd) svc.getAd(QStringLiteral("short"));
        s.numberOfAskedQuestion = 0;
    }
}

void TavrelBrainQuestions::feedbackDismissed(PromptAlert& alert, int buttonIndex) {
    auto& s = state();
    if (s.feedbackPrompt.get() != &alert) return;
    // As with questions, this frees the place and keeps the prompt alive to the end of the
    // function.
    std::shared_ptr<PromptAlert> keep = std::move(s.feedbackPrompt);
    setShakeToEdit(true);
    const QString t = trimmed(alert.text());
    if (buttonIndex != alert.cancelButtonIndex() && !t.isEmpty()) {
        // The user's name is added to the posted text only. The bare text is what is kept and
        // offered again, so the line does not pile up when a report is resent.
        const QString desc = t + QStringLiteral("\n\nReported By: %1").arg(username());
        // Kept until the server has it (a failure, or a session the server
        // dropped, leaves it for the next prompt).
        s.unsentFeedback = t;
        s.unsentFeedbackUser = username();
        // The bare text also travels as user data, which lets finishedWithData() tell whether the
        // report that arrived is the one still kept. It is stored before the request starts, so a
        // quick reply already finds it.
        comm().sendRequest(&theCore(),
                           requesturl::joinPath({QStringLiteral("users"),
                                                 QString::fromLatin1(requesturl::kUserNamePlaceholder), QStringLiteral("bug")}),
                           QStringLiteral("POST"), {{QStringLiteral("desc"), desc}}, std::nullopt,
                           QString::fromLatin1(kFeedbackRequestId), QStringLiteral("Thank You..."), false, true, true, t);
        if (services().traceAction) services().traceAction(0, 8);
        else UserActionsTracker::traceActionByType(0, 8);
    } else {
        // Declined: a kept report is not offered again.
        s.unsentFeedback = QString();
        readSentence(10, QStringLiteral("noting"), QString(""));
        TavrelBrain::increaseEmotionParameter(kSadness, 5);
    }
    TavrelBrain::viewFinishedEditMode(nullptr);
}

// ---------------------------------------------------------------- requests

void TavrelBrainQuestionsCore::finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant& userData,
                                                const QString& requestId) {
    // Anything that is not a question's reply is treated as received feedback, so a new kind of
    // request with this delegate needs its own branch here.
    if (requestId == QLatin1String(TavrelBrainQuestions::kAskQuestionRequestId)) {
        TavrelBrainQuestions::readReceiveAnswers(data);
        return;
    }
    // The server has this report; a newer one typed meanwhile stays kept.
    if (state().unsentFeedback == userData.toString()) state().unsentFeedback = QString();
    readSentence(11, QStringLiteral("noting"), QString(""));
    TavrelBrain::increaseEmotionParameter(kRelief, 20);
}

bool TavrelBrainQuestionsCore::failedWithError(const TavrelAlertMessage& error, const QVariant&,
                                               const QString& requestId) {
    // True is returned where the user has been told here. An unknown request id gets false and no
    // dialog.
    if (requestId == QLatin1String(TavrelBrainQuestions::kFeedbackRequestId)) {
        // The failure as the request layer would show it, and that nothing is lost.
        QString text = error.message().trimmed();
        // The blank goes in only after a message, so the notice does not begin with one when the
        // error has no text.
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QStringLiteral("Your feedback is kept: choose Feedback again to send it.");
        showDialog(text, error.title(), nullptr, text);
        return true;
    }
    if (requestId != QLatin1String(TavrelBrainQuestions::kAskQuestionRequestId)) return false;
    if (error.isTransportFailure() && !error.message().trimmed().isEmpty()) {
        // Nobody was asked: "I don't know" would pass off a dead server as
        // an answer. The same words as every other request that could not
        // reach it.
        showDialog(error.message(), error.title(), nullptr, error.message());
    } else {
        // Also used for a transport failure that carries no message, as there would be nothing to
        // show.
        const QString sorry = QStringLiteral("Sorry! I don't know.");
        showDialog(sorry, QStringLiteral("Sorry"), nullptr, sorry);
    }
    TavrelBrain::increaseEmotionParameter(kGuilt, 10);
    return true;
}

void TavrelBrainQuestions::readReceiveAnswers(const QByteArray& body) {
    // 1-2.
    const XmlDocument doc = XmlDocument::parse(body);
    // An empty body or one that does not parse ends here with an apology, before the language is
    // asked for anything.
    if (!doc || !doc.root()) {
        const QString text = QStringLiteral("I don't know...");
        showDialog(text, QStringLiteral("Sorry!"), nullptr, text);
        TavrelBrain::increaseEmotionParameter(kShame, 10);
        return;
    }
    // 3.
    QString answer = trimmed(language().runAnswerWithXMLElement(doc.root()));
    // An element that yields no sentence is replaced by a stock statement, so the user still gets
    // a reply.
    if (answer.isEmpty()) answer = TavrelBrain::getStatementForType(12, QStringLiteral("noting"), QString(""), kSentenceType);
    // 4.
    const QString plain = trimmed(language().getPlainText(answer));
    // Here the plain text is spoken as well as shown, while a local answer is read with its
    // markup. If only markup was left, no dialog appears.
    if (!plain.isEmpty()) showDialog(plain, QString(), &theCore(), plain);
    // 5.
    logDebug("TavrelBrain", QStringLiteral("spokenAnswer: %1").arg(answer));
}

}  // namespace tavrel
