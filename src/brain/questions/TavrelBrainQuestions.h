#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "brain/core/BrainSeams.h"
#include "brain/questions/QuestionPorts.h"
#include "data/net/Communicator.h"

namespace tavrel {

class HttpClient;

// What the question and feedback flows are built from. Anything left empty
// gets the real thing (or, where there is none yet, a harmless stand-in).
struct QuestionServices {
    // The prompts (TavrelAlert); without it no prompt can be shown.
    std::shared_ptr<PromptFactory> prompts;
    // The sentence generator (default: SentenceGenerator).
    std::shared_ptr<QuestionLanguage> language;
    // The platform's shake-to-edit switch (off while a prompt is up).
    std::function<void(bool)> setApplicationSupportsShakeToEdit;
    // major x 100 + minor x 10 + patch (default: DeviceSettingsManager).
    std::function<float()> osVersion;
    // The social-network account: post a status, post to the feed
    // (default: FaceBookAccount).
    std::function<void(const QString&)> setStatus;
    std::function<void(const QString&)> publishStream;
    // The advertising adapter's getAd: ("short").
    std::function<void(const QString&)> getAd;
    // The signed-in user's name (default: TavrelSession).
    std::function<QString()> username;
    // The user-action tracker (type, action).
    std::function<void(int, int)> traceAction;
    // A delayed run on the main loop (default: runOnMainThreadAfter).
    std::function<void(int ms, std::function<void()>)> runLater;
    // The HTTP client of the question requests (null: the shared one).
    HttpClient* httpClient = nullptr;
    // Seconds since 1970 and the process random generator (default: the real ones).
    std::shared_ptr<BrainClock> clock;
    std::shared_ptr<BrainRandomSource> random;
};

// The coordinator's delegate object for the prompts and the question and
// feedback requests (the prompt callbacks, the clear button, the request
// callbacks). One lives for the process.
class TavrelBrainQuestionsCore : public PromptAlertDelegate, public CommunicatorDelegate, public DialogDelegate {
public:
    // PromptAlertDelegate.
    void alertViewWillDismissWithButtonIndex(PromptAlert& alert, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(PromptAlert& alert, int buttonIndex) override;
    void cleanQuestionTextField(PromptAlert& alert, int senderTag) override;
    // CommunicatorDelegate.
    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override;
    bool failedWithError(const TavrelAlertMessage& error, const QVariant& userData, const QString& requestId) override;
};

// The coordinator's typed question and feedback: the prompts, what a typed
// question turns into (a local answer, a social post, a said text, or a
// question to the server), the server's answer, and the feedback report.
// Class operations; main thread only.
//
// Hooks the coordinator gives: TavrelBrain::askQuestion() and
// getUserFeedback() call the operations of the same names, and its
// finalizeClass() calls finalizeClass() here.
class TavrelBrainQuestions {
public:
    static constexpr int kQuestionAlertTag = 10100;
    static constexpr int kQuestionTextViewTag = 10101;
    static constexpr int kQuestionClearButtonTag = 10102;
    static constexpr int kFeedbackAlertTag = 30100;
    static constexpr int kFeedbackTextViewTag = 30101;
    static constexpr const char* kAskQuestionRequestId = "ASK_QUESTION_REQUEST_ID";
    static constexpr const char* kFeedbackRequestId = "FEEDBACK_REQUEST_ID";
    static constexpr int kQuestionsPerAdvertisement = 4;
    static constexpr int kSocialPostDelayMs = 100;

    static void setServices(QuestionServices services);
    // Forgets everything (tests).
    static void reset();

    static void askQuestion();
    static void getUserFeedback();
    static void readReceiveAnswers(const QByteArray& body);
    // Releases the last question (the coordinator's finalizeClass).
    static void finalizeClass();

    static TavrelBrainQuestionsCore* getTheCore();
    static QString getLastQuestion();
    static int getNumberOfAskedQuestion();
    // The prompt on screen whose text view has the keyboard; null when none.
    static PromptAlert* getFirstResponder();
    static Communicator* getCommunicator();
    // Feedback the server has not received yet (offered by the next prompt).
    static QString getUnsentFeedback();

private:
    friend class TavrelBrainQuestionsCore;
    static void questionDismissed(PromptAlert& alert, int buttonIndex);
    static void feedbackDismissed(PromptAlert& alert, int buttonIndex);
    static void sendQuestionToServer(const QString& question);
};

}  // namespace tavrel
