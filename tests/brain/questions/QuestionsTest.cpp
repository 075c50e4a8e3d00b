#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "brain/core/QtPrinters.h"
#include "brain/core/BrainDefaults.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/questions/QuestionWiring.h"
#include "brain/questions/TavrelBrainQuestions.h"
#include "brain/questions/testing/QuestionFakes.h"
#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

constexpr int kCancel = FakePrompt::kCancel;
constexpr int kOther = FakePrompt::kOther;

// Shared setup for the prompt tests. The service callbacks capture this fixture and append to its
// members, so a test checks a side effect by reading a list instead of setting expectations up
// front.
class Questions : public ::testing::Test {
protected:
    test::TempFolders folders;
    FakeBrainWorld world;
    InstalledFakes net;
    // Built from world.journal, so world has to stay declared above: members are initialised in
    // declaration order. Sharing one journal is what lets a test compare the order of prompt,
    // speech and application events.
    std::shared_ptr<FakePromptFactory> prompts = std::make_shared<FakePromptFactory>(world.journal);
    std::shared_ptr<FakeQuestionLanguage> language = std::make_shared<FakeQuestionLanguage>(world.journal);
    // Delayed work as pairs of milliseconds and callback. Nothing runs it by itself; a test calls
    // the callback to let the delay elapse.
    std::vector<std::pair<int, std::function<void()>>> later;
    QStringList posts, ads, traces;
    // Read through a callback when asked for, so a test can change it halfway and affect the next
    // prompt.
    float osVersion = 1200;

    void SetUp() override {
        world.start();
        // Clears static state that an earlier test in the same process could have left, such as
        // the last question or the counter of asked questions.
        TavrelBrainQuestions::reset();
        QuestionServices s;
        s.prompts = prompts;
        s.language = language;
        s.setApplicationSupportsShakeToEdit = [this](bool on) {
            world.journal->add(QStringLiteral("app.shakeToEdit(%1)").arg(yn(on)));
        };
        s.osVersion = [this] { return osVersion; };
        s.setStatus = [this](const QString& t) { posts << "status:" + t; };
        s.publishStream = [this](const QString& t) { posts << "stream:" + t; };
        s.getAd = [this](const QString& kind) { ads << kind; };
        s.username = [] { return QStringLiteral("demo"); };
        s.traceAction = [this](int type, int action) { traces << QStringLiteral("%1,%2").arg(type).arg(action); };
        s.runLater = [this](int ms, std::function<void()> f) { later.emplace_back(ms, std::move(f)); };
        // A borrowed pointer into this fixture, as are the captures of this above; TearDown has to
        // replace the services before the members are destroyed.
        s.httpClient = &net.http;
        s.clock = world.clock;
        s.random = world.random;
        world.random->value = 1;  // never a multiple of 3 unless a test says so
        TavrelBrainQuestions::setServices(std::move(s));
        // Requests are expected to carry this session id, see the sessionId check in
        // UnknownQuestionsGoToTheServer.
        netsession::setUserForTesting("demo", "S1");
        DeploymentSettings::instance().setOverride("server/host", "srv.test");
    }
    void TearDown() override {
        TavrelBrainQuestions::reset();
        // Drops the callbacks and the client pointer that refer to this fixture, which would
        // otherwise dangle in static storage until the next setServices().
        TavrelBrainQuestions::setServices({});
        netsession::setUserForTesting(QString(), QString());
        DeploymentSettings::instance().clearOverrides();
    }

    // The live count of requests to stop listening. It is 1 while a prompt is up and has to be
    // back at 0 once it closes.
    int holds() const { return TavrelBrain::getNumberOfDisableListeningRequests(); }
    // Signal 1 accompanies taking a hold and signal 5 releasing it. Both counts cover the time
    // since the journal was last cleared, so they also reveal a hold released twice, which holds()
    // alone might not.
    int holdsTaken() const { return world.journal->count("vic.respondToSignal(1)"); }
    int holdsReleased() const { return world.journal->count("vic.respondToSignal(5)"); }

    // Returns the newest prompt in the factory. If a question prompt is already up no new one is
    // made, so close the earlier one first.
    FakePrompt& openQuestion() {
        TavrelBrainQuestions::askQuestion();
        return prompts->last();
    }
    // Types the question and touches a button; expects exactly one hold taken and released.
    void ask(const QString& text, int button = kOther) {
        // Clearing here makes said(), emotions() and the counts below describe this one round when
        // the test inspects them after ask() returns.
        world.journal->clear();
        FakePrompt& p = openQuestion();
        // The new prompt may already show the previous question. type() has to replace that text,
        // or the rows with empty text would send the old question again.
        p.type(text);
        p.touch(button);
        EXPECT_EQ(holdsTaken(), 1);
        EXPECT_EQ(holdsReleased(), 1);
        EXPECT_EQ(holds(), 0);
        // Shake to edit is off while the prompt is up and on again when it closes; the joined
        // string checks both the order and that neither call is repeated.
        EXPECT_EQ(world.journal->list().filter("app.shakeToEdit").join(' '), "app.shakeToEdit(NO) app.shakeToEdit(YES)");
    }
    // The counterpart of ask() for the feedback prompt, with the same rule of one hold taken and
    // one released.
    void feedback(const QString& text, int button = kOther) {
        world.journal->clear();
        TavrelBrainQuestions::getUserFeedback();
        FakePrompt& p = prompts->last();
        p.type(text);
        p.touch(button);
        EXPECT_EQ(holdsTaken(), 1);
        EXPECT_EQ(holdsReleased(), 1);
        EXPECT_EQ(holds(), 0);
    }
    // Decodes the value fully, so tests compare plain text with spaces and line breaks. A missing
    // key also gives an empty string; use hasQueryItem() where that difference matters.
    static QString param(const HttpRequest& r, const QString& key) {
        return QUrlQuery(QUrl::fromEncoded(r.url)).queryItemValue(key, QUrl::FullyDecoded);
    }
    static QString path(const HttpRequest& r) { return QUrl::fromEncoded(r.url).path(); }
    QStringList emotions() const { return world.journal->starting("emotion.increase"); }
    // Sentences read after the prompt's own opening sentence.
    QStringList said() const {
        // Drops the sentences read when the question prompt (5/help/you/3) and the feedback prompt
        // (9///3) open, leaving what was read as a result of the button.
        QStringList out;
        for (const QString& e : world.journal->starting("vic.readUnInterrupted"))
            if (!e.contains("S[5/help/you/3]") && !e.contains("S[9///3]")) out << e;
        return out;
    }
    // Borrowed from the fake world; null as long as no dialog has been made.
    FakeDialog* dialog() const { return world.dialogs->dialog.get(); }
};

}  // namespace

TEST_F(Questions, TheQuestionPrompt) {
    world.journal->clear();
    FakePrompt& p = openQuestion();
    // The whole sequence is compared, not just its members: shake to edit goes off before the
    // prompt exists, the keyboard focus comes after show, and the hold is taken last, after the
    // opening sentence is handed over.
    EXPECT_EQ(world.journal->list(),
              QStringList({"app.shakeToEdit(NO)", "prompts.create(10100)", "prompt10100.show",
                           "prompt10100.becomeFirstResponder", "kb.statement(5/help/you/3)",
                           "vic.readUnInterrupted(S[5/help/you/3],nil,0,NO,NO)", "vic.respondToSignal(1)"}));
    const PromptDescription& d = p.description;
    EXPECT_EQ(d.title, "Ask Tavrel a question:");
    EXPECT_EQ(d.message, "\n\n\n\n\n");
    EXPECT_EQ(d.cancelButtonTitle, "Cancel");
    EXPECT_EQ(d.otherButtonTitle, "Ask!");
    EXPECT_EQ(d.tag, 10100);
    EXPECT_EQ(d.textViewFrame, QRect(16, 43, 252, 100));
    EXPECT_EQ(d.textViewTag, 10101);
    EXPECT_EQ(d.fontSize, 16);
    EXPECT_EQ(d.cornerRadius, 5);
    EXPECT_TRUE(d.text.isEmpty());
    EXPECT_TRUE(d.hasClearButton);
    EXPECT_EQ(d.clearButtonFrame, QRect(240, 110, 30, 30));
    EXPECT_EQ(d.clearButtonTag, 10102);
    EXPECT_EQ(d.clearButtonImage, "deleteIcon.png");
    EXPECT_EQ(d.translation, QPoint(0, 0));
    EXPECT_EQ(p.delegate, TavrelBrainQuestions::getTheCore());
    EXPECT_EQ(TavrelBrainQuestions::getFirstResponder(), &p);
    EXPECT_EQ(holds(), 1);

    // A second request while the prompt is up shows nothing more.
    TavrelBrainQuestions::askQuestion();
    // The existing prompt is kept and no second hold is taken; an extra hold would not be matched
    // by the single dismissal below.
    EXPECT_EQ(prompts->prompts.size(), 1u);
    EXPECT_EQ(holds(), 1);
    p.touch(kCancel);
    EXPECT_EQ(TavrelBrainQuestions::getFirstResponder(), nullptr);
}

TEST_F(Questions, OlderSystemsMoveThePromptsDown) {
    // The boundary lies between 399 and 400: below it the question prompt moves down by 90 and the
    // feedback prompt by 100, from 400 on the question prompt does not move.
    osVersion = 399;
    TavrelBrainQuestions::askQuestion();
    EXPECT_EQ(prompts->last().description.translation, QPoint(0, 90));
    // A feedback prompt opens even though the question prompt is still up; the guard against a
    // second prompt applies per kind here.
    TavrelBrainQuestions::getUserFeedback();
    EXPECT_EQ(prompts->last().description.translation, QPoint(0, 100));
    osVersion = 400;
    // Both have to close first, because an open question prompt would make the next askQuestion()
    // show nothing and last() would return an old prompt.
    prompts->prompts[0]->touch(kCancel);
    prompts->prompts[1]->touch(kCancel);
    TavrelBrainQuestions::askQuestion();
    EXPECT_EQ(prompts->last().description.translation, QPoint(0, 0));
}

TEST_F(Questions, CancelledOrEmptyQuestions) {
    // Gives the rows below a remembered question, so they can show that cancelling or sending
    // nothing leaves it alone.
    ask("what is love");  // sent to the server: remembered
    ASSERT_EQ(TavrelBrainQuestions::getLastQuestion(), "what is love");
    const std::size_t fetches = net.http.fetches.size();
    struct Row {
        const char* text;
        int button;
    };
    // Cancelling with text, sending white space, sending nothing and cancelling nothing all end
    // the same way: sentence 6 is read, the emotion changes by (15,20) and no request is made.
    for (const Row& row : {Row{"hello there", kCancel}, Row{"  \n \t", kOther}, Row{"", kOther}, Row{"", kCancel}}) {
        SCOPED_TRACE(row.text);
        ask(row.text, row.button);
        EXPECT_EQ(said(), QStringList({"vic.readUnInterrupted(S[6/noting//3],nil,0,NO,NO)"}));
        EXPECT_EQ(emotions(), QStringList({"emotion.increase(15,20)"}));
        EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), "what is love");
        // Cancelled text is not even looked up in the local knowledge base.
        EXPECT_FALSE(world.journal->contains("language.getAnswer(hello there)"));
    }
    EXPECT_EQ(net.http.fetches.size(), fetches);
}

TEST_F(Questions, TheKnowledgeBaseAnswersLocally) {
    // The answer mixes a \pause command, a ###...### marker and a trailing space, to show which of
    // them survive in the dialog and which in the speech.
    language->answers["who made you"] = "I was made \\pause=300 by ###USER_NAME### friends ";
    // The lookup gets the trimmed text "who made you", while the remembered question keeps the
    // leading spaces and the line break.
    ask("  who made you\n");
    EXPECT_TRUE(world.journal->contains("language.getAnswer(who made you)"));
    ASSERT_NE(dialog(), nullptr);
    // Command and marker are removed and the gaps they leave collapse to one space. The spoken
    // sentence below keeps the raw text, so the pause can still take effect.
    EXPECT_EQ(dialog()->message, "I was made by friends");
    EXPECT_EQ(dialog()->spokenSentence, "I was made \\pause=300 by ###USER_NAME### friends ");
    EXPECT_TRUE(dialog()->title.isNull());
    EXPECT_EQ(dialog()->delegate, TavrelBrainQuestions::getTheCore());
    EXPECT_TRUE(dialog()->speakable);
    EXPECT_TRUE(dialog()->autoDismiss);
    EXPECT_FALSE(dialog()->enableInput);
    EXPECT_EQ(dialog()->dialogType, 0);
    EXPECT_EQ(dialog()->button1, "OK");
    EXPECT_TRUE(dialog()->button2.isNull());
    // A local answer sends no request and leaves the counter that paces advertisements at 0.
    EXPECT_TRUE(net.http.fetches.empty());
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);
    EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), "  who made you\n");  // as typed

    // In navigation mode the dialog stays until it is closed.
    TavrelBrain::setIsNavigationMode(true);
    ask("who made you");
    EXPECT_FALSE(dialog()->autoDismiss);
}

TEST_F(Questions, ALocalAnswerWithoutPlainTextIsReadWithItsMarkup) {
    // Once the command and the marker are removed nothing is left to display, so no dialog is made
    // and the raw answer is read directly.
    language->answers["hum"] = "\\pause=500 ###NOTHING###";
    ask("hum");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(said(), QStringList({"vic.readUnInterrupted(\\pause=500 ###NOTHING###,nil,0,NO,NO)"}));
}

TEST_F(Questions, PostingPrefixes) {
    struct Row {
        const char* typed;
        const char* posted;
    };
    // The prefix matches in any letter case and after leading white space, but the posted text
    // keeps its own case. "fbs" leads to setStatus and "fbw" to publishStream.
    const std::vector<Row> rows = {
        {"POST TO MY FBS Hello World", "status:Hello World"},
        {"post to my fbs MiXeD case text", "status:MiXeD case text"},
        {"Post To My FBW Look at This", "stream:Look at This"},
        {"  post to my fbw spaced out  \n", "stream:spaced out"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        posts.clear();
        // Without this, later[0] would still be the callback of an earlier row.
        later.clear();
        ask(row.typed);
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(later[0].first, 100);
        EXPECT_TRUE(posts.isEmpty());  // only after the delay
        later[0].second();
        EXPECT_EQ(posts, QStringList({row.posted}));
        // The remembered question is the whole typed line, with prefix and outer spaces, not the
        // posted part.
        EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), row.typed);
    }
    EXPECT_TRUE(net.http.fetches.empty());
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);
    EXPECT_TRUE(ads.isEmpty());
}

TEST_F(Questions, APrefixWithNothingAfterItIsAnEmptyPrompt) {
    ask("remember me");
    // In "post to my fbsX" the single character straight after the prefix does not count as text
    // to post, so the row is handled as empty, like a bare prefix or one followed by white space.
    for (const char* typed : {"post to my fbs", "POST TO MY FBW   ", "post to my fbsX", "say:", "say:   \n"}) {
        SCOPED_TRACE(typed);
        ask(typed);
        // An empty post must not reach the delay queue, where it would be sent 100 ms later.
        EXPECT_TRUE(later.empty());
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(said(), QStringList({"vic.readUnInterrupted(S[6/noting//3],nil,0,NO,NO)"}));
        EXPECT_EQ(emotions(), QStringList({"emotion.increase(15,20)"}));
        EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), "remember me");
    }
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_EQ(net.http.fetches.size(), 1u);  // "remember me" only
}

TEST_F(Questions, SayShowsAndSpeaksThePlainText) {
    // Unlike a local answer, the text after "say:" is spoken in its stripped form too: both
    // message and speech are "Hello there", without the pause.
    ask("Say: Hello \\pause=200 there ###FOO###");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "Hello there");
    EXPECT_EQ(dialog()->spokenSentence, "Hello there");
    EXPECT_TRUE(dialog()->title.isNull());
    // No delegate is set for this dialog, whereas the dialog with a local answer reports to the
    // core.
    EXPECT_EQ(dialog()->delegate, nullptr);
    EXPECT_TRUE(net.http.fetches.empty());
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);
}

TEST_F(Questions, UnknownQuestionsGoToTheServer) {
    // The rules are flattened into one comma separated field, name before value: {mood, happy} and
    // {timeOfDay, 2} become "mood,happy,timeOfDay,2".
    language->rules = {{"mood", "happy"}, {"timeOfDay", "2"}};
    ask(" What is love? ");
    ASSERT_EQ(net.http.fetches.size(), 1u);
    const HttpRequest& r = net.http.last().request();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(path(r), "/Pelmora/rest/users/demo/brain/answer_question");
    EXPECT_EQ(param(r, "preferences"), "mood,happy,timeOfDay,2");
    EXPECT_EQ(param(r, "question"), "What is love?");
    EXPECT_EQ(param(r, "sessionId"), "S1");
    EXPECT_TRUE(r.url.startsWith("https://"));  // it carries the session
    // Feedback requests put a different id under the same key, which tells the two kinds apart.
    EXPECT_EQ(net.http.last().userData.value("requestIdKey").toString(), "ASK_QUESTION_REQUEST_ID");
    ASSERT_EQ(net.coordinator.dialogs.size(), 1);
    EXPECT_EQ(net.coordinator.dialogs[0].request.message, "Thinking ...");
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 1);
    // The random source is reseeded from the clock for a server question; SameSecondSameDraw shows
    // the consequence.
    EXPECT_EQ(world.random->seeds.back(), unsigned(world.clock->t));

    // No rules: an empty preferences field.
    language->rules.clear();
    ask("and now?");
    // param() cannot tell an empty field from a missing one, so the presence of the key is checked
    // separately.
    EXPECT_TRUE(QUrlQuery(QUrl::fromEncoded(net.http.last().request().url)).hasQueryItem("preferences"));
    EXPECT_EQ(param(net.http.last().request(), "preferences"), "");
}

TEST_F(Questions, TheServersAnswerIsShownAndSpoken) {
    ask("what is the weather");
    // Has to exist before the reply is delivered, because the answer is logged while it is
    // handled.
    test::LogCapture logs;
    net.http.last().succeedXml(
        "<answer><preparedSentence sentenceType=\"3\"><sentence> Sunny \\pause=100 in Lisbon </sentence>"
        "</preparedSentence></answer>");
    ASSERT_NE(dialog(), nullptr);
    // The server's sentence loses its outer spaces and the pause in both display and speech; just
    // the log line keeps the command.
    EXPECT_EQ(dialog()->message, "Sunny in Lisbon");
    EXPECT_EQ(dialog()->spokenSentence, "Sunny in Lisbon");
    EXPECT_TRUE(dialog()->title.isNull());
    EXPECT_EQ(dialog()->delegate, TavrelBrainQuestions::getTheCore());
    EXPECT_TRUE(logs.contains("spokenAnswer: Sunny \\pause=100 in Lisbon"));
}

TEST_F(Questions, AnAnswerWithoutTextGivesTheBuiltInSentence) {
    ask("what is the weather");
    // The sentence element is there but holds white space alone, which counts as no answer: the
    // knowledge base's statement 12 takes its place, written by the fake as S[12/noting//3].
    net.http.last().succeedXml("<answer><preparedSentence sentenceType=\"3\"><sentence>  </sentence>"
                               "</preparedSentence></answer>");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "S[12/noting//3]");
    EXPECT_TRUE(world.journal->contains("kb.statement(12/noting//3)"));
}

TEST_F(Questions, AnUnreadableAnswer) {
    ask("what is the weather");
    world.journal->clear();
    // The transfer succeeds but the body cannot be parsed. This path has its own wording and
    // emotion change (10,10), distinct from the (11,10) of a failed request.
    net.http.last().succeed("this is <not xml");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "I don't know...");
    EXPECT_EQ(dialog()->title, "Sorry!");
    EXPECT_EQ(dialog()->spokenSentence, "I don't know...");
    EXPECT_EQ(emotions(), QStringList({"emotion.increase(10,10)"}));
}

TEST_F(Questions, AFailedQuestion) {
    ask("what is the weather");
    world.journal->clear();
    // The title "Oops" and the text "Broken" from the server are not passed on; the user gets the
    // fixed apology instead.
    net.http.last().fail(500, "<error title=\"Oops\">Broken</error>");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message, "Sorry! I don't know.");
    EXPECT_EQ(dialog()->title, "Sorry");
    EXPECT_EQ(dialog()->spokenSentence, "Sorry! I don't know.");
    EXPECT_EQ(dialog()->delegate, nullptr);
    EXPECT_EQ(emotions(), QStringList({"emotion.increase(11,10)"}));
    // The request layer's own reaction came first; its error dialog did not show.
    EXPECT_EQ(net.coordinator.emotions.size(), 1);
    EXPECT_EQ(net.coordinator.dialogs.size(), 1);  // the loading message only
}

TEST_F(Questions, AdvertisementCadence) {
    // Never a multiple of three: the fourth server question asks for one.
    for (int i = 1; i <= 3; ++i) {
        ask(QStringLiteral("question %1").arg(i));
        EXPECT_TRUE(ads.isEmpty());
        EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), i);
    }
    // Questions 1 to 3 brought the counter to 3. The local answer and the post leave it there, so
    // "question 4" is the fourth server question, triggers the "short" advertisement and sets the
    // counter back to 0.
    language->answers["local"] = "a local answer";
    ask("local");  // answered here: does not count
    ask("post to my fbs hi");
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 3);
    ask("question 4");
    EXPECT_EQ(ads, QStringList({"short"}));
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);

    // A draw that is a multiple of three asks at once.
    world.random->value = 6;
    // 6 is divisible by 3, so the advertisement comes although the counter had just restarted, and
    // the counter ends at 0 again.
    ask("question 5");
    EXPECT_EQ(ads, QStringList({"short", "short"}));
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);
}

TEST_F(Questions, SameSecondSameDraw) {
    QuestionServices s;
    s.prompts = prompts;
    s.language = language;
    s.httpClient = &net.http;
    s.clock = world.clock;
    s.getAd = [this](const QString& kind) { ads << kind; };
    // Uses the process-wide generator in place of the fake, so that seeding from the clock has a
    // real effect on the draw.
    s.random = std::make_shared<ProcessRandomSource>();
    s.setApplicationSupportsShakeToEdit = [this](bool on) {
        world.journal->add(QStringLiteral("app.shakeToEdit(%1)").arg(yn(on)));
    };
    TavrelBrainQuestions::setServices(s);
    srand(unsigned(world.clock->t));
    // Predicts the draw by seeding the same generator with the same clock value. Both questions
    // reseed identically, so they either both bring an advertisement or neither does; two
    // questions alone do not reach the fourth-question rule.
    const bool adExpected = rand() % 3 == 0;
    ask("first");
    ask("second");  // the clock has not moved
    EXPECT_EQ(ads.size(), adExpected ? 2 : 0);
}

TEST_F(Questions, ReopeningShowsTheLastQuestionUntilCleared) {
    ask("  Where is Lisbon?\n");
    FakePrompt& again = openQuestion();
    EXPECT_EQ(again.text(), "  Where is Lisbon?\n");
    // The clear button empties the field and also forgets the remembered question, so the next
    // prompt starts blank even though this one is cancelled.
    again.touchClearButton();
    EXPECT_EQ(again.text(), "");
    EXPECT_TRUE(TavrelBrainQuestions::getLastQuestion().isNull());
    again.touch(kCancel);
    FakePrompt& third = openQuestion();
    EXPECT_TRUE(third.text().isEmpty());
    // Another button of the prompt does not clear it.
    third.type("keep");
    // 10101 is the tag of the text view, not that of the clear button, 10102, so the call has to
    // leave the text alone.
    third.delegate->cleanQuestionTextField(third, 10101);
    EXPECT_EQ(third.text(), "keep");
    third.touch(kCancel);
    EXPECT_EQ(holds(), 0);
}

TEST_F(Questions, TheKeyboardFollowsTheApplication) {
    FakePrompt& p = openQuestion();
    world.journal->clear();
    // The notifications go to the coordinator, which has to pass them on to the open prompt: the
    // keyboard goes away when the application is inactive and returns with it.
    TavrelBrain::getTheCore()->handleNotActiveNotification();
    EXPECT_FALSE(p.firstResponder);
    TavrelBrain::getTheCore()->handleActiveNotification();
    EXPECT_TRUE(p.firstResponder);
    p.touch(kCancel);
    world.journal->clear();
    // After the prompt has closed, becoming active again must not give it the focus. The factory
    // keeps closed prompts, so p can still be inspected.
    TavrelBrain::getTheCore()->handleActiveNotification();
    EXPECT_FALSE(p.firstResponder);
    EXPECT_TRUE(world.journal->starting("prompt").isEmpty());
}

TEST_F(Questions, OnlyAPromptThatHasGoneIsHandledAndOnlyOnce) {
    FakePrompt& p = openQuestion();
    p.type("hello");
    // Still on screen: nothing happens.
    p.superview = true;
    TavrelBrainQuestions::getTheCore()->alertViewDidDismissWithButtonIndex(p, kOther);
    EXPECT_EQ(holds(), 1);
    EXPECT_TRUE(net.http.fetches.empty());
    p.superview = false;
    TavrelBrainQuestions::getTheCore()->alertViewDidDismissWithButtonIndex(p, kOther);
    // The repeated report must neither release the hold a second time nor send the question twice;
    // the counts below check both.
    TavrelBrainQuestions::getTheCore()->alertViewDidDismissWithButtonIndex(p, kOther);
    EXPECT_EQ(holds(), 0);
    EXPECT_EQ(world.journal->count("vic.respondToSignal(5)"), 1);
    EXPECT_EQ(net.http.fetches.size(), 1u);

    // Some other alert is none of the flows' business.
    PromptDescription other;
    // A tag other than 10100 and 30100, the two the flows give their own prompts, so this
    // dismissal has to be ignored although it reaches the same delegate.
    other.tag = 20100;
    FakePrompt stranger(world.journal, other, TavrelBrainQuestions::getTheCore());
    stranger.touch(kOther);
    EXPECT_EQ(world.journal->count("vic.respondToSignal(5)"), 1);
}

TEST_F(Questions, TheFeedbackPrompt) {
    world.journal->clear();
    TavrelBrainQuestions::getUserFeedback();
    FakePrompt& p = prompts->last();
    // The same order of steps as for the question prompt, with tag 30100 and sentence 9 instead.
    EXPECT_EQ(world.journal->list(),
              QStringList({"app.shakeToEdit(NO)", "prompts.create(30100)", "prompt30100.show",
                           "prompt30100.becomeFirstResponder", "kb.statement(9///3)",
                           "vic.readUnInterrupted(S[9///3],nil,0,NO,NO)", "vic.respondToSignal(1)"}));
    const PromptDescription& d = p.description;
    EXPECT_EQ(d.title, "Tell me what you think!");
    EXPECT_EQ(d.message, "\n\n\n");
    EXPECT_EQ(d.cancelButtonTitle, "Cancel");
    EXPECT_EQ(d.otherButtonTitle, "Send");
    EXPECT_EQ(d.textViewFrame, QRect(16, 43, 252, 65));
    EXPECT_EQ(d.textViewTag, 30101);
    EXPECT_FALSE(d.hasClearButton);
    EXPECT_TRUE(d.text.isEmpty());
    p.touch(kCancel);
}

TEST_F(Questions, FeedbackIsSentAsABugReport) {
    feedback("  The music skill \n stops after a song  \n");
    ASSERT_EQ(net.http.fetches.size(), 1u);
    const HttpRequest& r = net.http.last().request();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(path(r), "/Pelmora/rest/users/demo/bug");
    // Outer white space goes, the line break inside the report stays, and a signature with the
    // user name follows after a blank line.
    EXPECT_EQ(param(r, "desc"), "The music skill \n stops after a song\n\nReported By: demo");
    EXPECT_EQ(net.http.last().userData.value("requestIdKey").toString(), "FEEDBACK_REQUEST_ID");
    EXPECT_EQ(net.coordinator.dialogs[0].request.message, "Thank You...");
    EXPECT_EQ(traces, QStringList({"0,8"}));
    // Sending alone changes no emotion; the thanks and the change by (4,20) wait for the server's
    // success reply below.
    EXPECT_TRUE(emotions().isEmpty());
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 0);

    world.journal->clear();
    net.http.last().succeedXml("<message>Thank you</message>");
    EXPECT_EQ(said(), QStringList({"vic.readUnInterrupted(S[11/noting//3],nil,0,NO,NO)"}));
    EXPECT_EQ(emotions(), QStringList({"emotion.increase(4,20)"}));
}

TEST_F(Questions, AFailedFeedbackSaysWhyAndThatItIsKept) {
    feedback("it broke");
    world.journal->clear();
    net.http.last().fail(500, "<error title=\"Feedback\">No</error>");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title, "Feedback");
    // Unlike a failed question, this dialog uses the server's own title and text, "Feedback" and
    // "No", and appends the note that the report is kept.
    EXPECT_EQ(dialog()->message, "No Your feedback is kept: choose Feedback again to send it.");
    EXPECT_TRUE(emotions().isEmpty());
    EXPECT_EQ(net.coordinator.dialogs.size(), 1);  // the loading message only: no second error dialog
    EXPECT_EQ(TavrelBrainQuestions::getUnsentFeedback(), "it broke");
    TavrelBrainQuestions::getUserFeedback();
    // The kept report fills the new prompt, so the user can send it again without retyping.
    EXPECT_EQ(prompts->last().description.text, "it broke");
}

TEST_F(Questions, CancelledOrEmptyFeedback) {
    for (const auto& [text, button] : std::vector<std::pair<QString, int>>{{"words", kCancel}, {" \n ", kOther}, {"", kOther}}) {
        SCOPED_TRACE(text.toStdString());
        feedback(text, button);
        EXPECT_EQ(said(), QStringList({"vic.readUnInterrupted(S[10/noting//3],nil,0,NO,NO)"}));
        EXPECT_EQ(emotions(), QStringList({"emotion.increase(8,5)"}));
    }
    EXPECT_TRUE(net.http.fetches.empty());
    // The trace "0,8" belongs to sending a report, so abandoned feedback leaves none.
    EXPECT_TRUE(traces.isEmpty());
}

TEST_F(Questions, FinalizeReleasesTheLastQuestion) {
    ask("keep this");
    EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), "keep this");
    // The last question is static and outlives the prompt, so finalizing has to drop it
    // explicitly.
    TavrelBrainQuestions::finalizeClass();
    EXPECT_TRUE(TavrelBrainQuestions::getLastQuestion().isNull());
}

TEST_F(Questions, TheCoordinatorOpensThePromptsOnceWiredAndReleasesThemWhenFinalized) {
    // Not wired: the coordinator only says so.
    {
        test::LogCapture log;
        TavrelBrain::askQuestion();
        TavrelBrain::getUserFeedback();
        EXPECT_TRUE(prompts->prompts.empty());
        EXPECT_TRUE(log.contains("no question prompt is wired"));
        EXPECT_TRUE(log.contains("no feedback prompt is wired"));
    }
    // The adjustment is set before install(), so the services handed to the coordinator already
    // include the question and feedback entry points.
    world.adjust = [](BrainServices& s) { installQuestionServices(s); };
    world.install();
    world.start();
    TavrelBrain::askQuestion();
    ASSERT_EQ(prompts->prompts.size(), 1u);
    EXPECT_EQ(prompts->last().description.tag, TavrelBrainQuestions::kQuestionAlertTag);
    prompts->last().type("What is the capital of Portugal?");
    prompts->last().touch(kOther);
    EXPECT_EQ(TavrelBrainQuestions::getLastQuestion(), "What is the capital of Portugal?");
    TavrelBrain::getUserFeedback();
    ASSERT_EQ(prompts->prompts.size(), 2u);
    EXPECT_EQ(prompts->last().description.tag, TavrelBrainQuestions::kFeedbackAlertTag);
    prompts->last().touch(kCancel);
    // Finalizing the coordinator has to reach the questions class as well, which shows in the last
    // question being gone.
    TavrelBrain::finalizeClass();
    EXPECT_TRUE(TavrelBrainQuestions::getLastQuestion().isEmpty());
}
