// A typed question and a feedback report against the sample server on
// 127.0.0.1, with the shipped knowledge base answering what it can.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTcpServer>

#include "brain/core/QtPrinters.h"
#include "SampleServer.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/questions/SentenceGeneratorLanguage.h"
#include "brain/questions/TavrelBrainQuestions.h"
#include "brain/questions/testing/QuestionFakes.h"
#include "core/Settings.h"
#include "core/Xml.h"
#include "data/net/HttpClient.h"
#include "data/net/SessionBridge.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// Runs the flows over real HTTP with the real sentence generator, while prompts, dialogs, clock
// and random source stay fake. The server lives in this process, so both its side and the client's
// make progress only while the event loop is being run.
class QuestionsAgainstTheSampleServer : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    sample::SampleServer server;
    // Lent to SentenceGenerator as a raw pointer in SetUp; TearDown sets that back to null before
    // this member is destroyed.
    EmotionEngine engine{std::make_unique<NullEmotionStateStore>()};
    FakeBrainWorld world;
    std::shared_ptr<FakePromptFactory> prompts = std::make_shared<FakePromptFactory>(world.journal);

    void SetUp() override {
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        // Port 0 lets the system pick free ports, so the real numbers are known, and can be put
        // into the settings, only after this call.
        ASSERT_TRUE(server.listen(0, 0)) << server.errorString().toStdString();
        auto& settings = DeploymentSettings::instance();
        settings.setOverride("server/host", "127.0.0.1");
        settings.setOverride("server/httpPort", server.httpPort());
        settings.setOverride("server/httpsPort", server.httpsPort());
        settings.setOverride("tls/caFile", sample::SampleServer::caFile());
        HttpClient::setShared(nullptr);

        // Pins the default locale so results do not depend on the machine's regional settings;
        // TearDown restores the system's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The knowledge base and the generator hold static state, so they are dropped both here
        // and in TearDown to keep tests independent.
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(&engine);
        LanguageServices& ls = LanguageServices::instance();
        ls.firstName = [] { return QStringLiteral("Dana"); };
        ls.userName = [] { return QStringLiteral("demo"); };
        ls.sessionLocation = [] { return std::optional<LocationSensorData>(); };
        ls.storeSessionLocation = [](const LocationSensorData&) {};
        ls.currentPlace = [] { return std::optional<LocationSensorData>(); };
        ls.locationStatus = [] { return 0; };
        ls.traceAction = [](int, int, const QString&, const QString&) {};
        ls.increaseEmotion = [](int, int) {};

        world.start();
        TavrelBrainQuestions::reset();
        // No httpClient is given here, unlike in the fixture with the fake network, so requests go
        // out for real.
        QuestionServices s;
        s.prompts = prompts;
        s.language = std::make_shared<SentenceGeneratorLanguage>();
        s.setApplicationSupportsShakeToEdit = [](bool) {};
        s.osVersion = [] { return 1200.0f; };
        s.getAd = [](const QString&) {};
        s.username = [] { return QStringLiteral("demo"); };
        s.traceAction = [](int, int) {};
        s.clock = world.clock;
        s.random = world.random;
        world.random->value = 1;
        TavrelBrainQuestions::setServices(std::move(s));
        // Kept last because an ASSERT inside signIn() leaves just that function, and later steps
        // of SetUp would still run. After such a failure gtest skips the test body.
        signIn();
    }
    void TearDown() override {
        TavrelBrainQuestions::reset();
        TavrelBrainQuestions::setServices({});
        netsession::setUserForTesting(QString(), QString());
        netsession::setActiveToken(QString());
        DeploymentSettings::instance().clearOverrides();
        LanguageServices::reset();
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    // Signs "demo" in with the server's own handler and gives the request
    // layer the session it answered with.
    void signIn() {
        // Builds the login body: one tavrelItem whose attribute elements carry each field as a
        // label and a value.
        XmlDocument doc = XmlDocument::create("Tavrel");
        XmlElement item = doc.root().addChild("tavrelItems").addChild("tavrelItem");
        for (const auto& [label, value] : {std::pair<QString, QString>{"userName", "demo"}, {"password", "tavrel-demo"}}) {
            XmlElement a = item.addChild("attribute");
            a.setAttribute("label", label);
            a.setAttribute("value", value);
        }
        sample::SampleRequest login;
        login.method = "POST";
        login.path = "/Pelmora/rest/users/demo/sessions/dummy";
        login.body = doc.toBytes();
        // Calls the handler directly rather than over the network, so no event loop is needed yet
        // and a login problem shows up apart from transport problems.
        const sample::SampleReply reply = server.handle(login);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const XmlDocument answer = XmlDocument::parse(reply.body);
        QString sessionId;
        for (XmlElement a : answer.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute"))
            if (a.attribute("label") == QLatin1String("sessionId")) sessionId = a.attribute("value");
        ASSERT_FALSE(sessionId.isEmpty());
        netsession::setUserForTesting("demo", sessionId);
        // The token is an attribute of the reply's root element, while the session id is one of
        // the labelled attributes below it. TearDown clears both.
        netsession::setActiveToken(answer.root().attribute("active_token"));
    }

    template <typename Done>
    bool waitFor(Done done) {
        // Replies arrive as Qt events, so blocking here would stall them. Events are processed in
        // slices of up to 50 ms until the condition holds or 20 seconds have passed.
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Asks once more, so a condition that became true in the last slice still counts as
        // success.
        return done();
    }
};

}  // namespace

TEST_F(QuestionsAgainstTheSampleServer, AQuestionTheKnowledgeBaseCannotAnswer) {
    const QString question = "What is the capital of Portugal?";
    // A guard on the test's premise: if the knowledge base could answer this, the question would
    // not go to the server.
    ASSERT_TRUE(SentenceGenerator::getAnswer(question).isEmpty()) << "the knowledge base knows this one";
    TavrelBrainQuestions::askQuestion();
    prompts->last().type(question);
    prompts->last().touch(FakePrompt::kOther);
    // Already counted when the request is sent; the reply cannot have been handled before the
    // event loop runs.
    EXPECT_EQ(TavrelBrainQuestions::getNumberOfAskedQuestion(), 1);
    // Tests the pointer first, since there is no dialog until the answer arrives.
    ASSERT_TRUE(waitFor([this] { return world.dialogs->dialog && world.dialogs->dialog->shown; }));
    EXPECT_EQ(world.dialogs->dialog->message, "The capital of Portugal is Lisbon.");
    EXPECT_EQ(world.dialogs->dialog->spokenSentence, "The capital of Portugal is Lisbon.");
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
}

TEST_F(QuestionsAgainstTheSampleServer, FeedbackTheServerRecords) {
    TavrelBrainQuestions::getUserFeedback();
    prompts->last().type("  Loving the places skill \n");
    prompts->last().touch(FakePrompt::kOther);
    // This emotion change marks the handled success reply, so by then the server has recorded the
    // report and the thanks have been read.
    ASSERT_TRUE(waitFor([this] { return world.journal->contains("emotion.increase(4,20)"); }));
    EXPECT_EQ(server.feedback(), QStringList({"Loving the places skill\n\nReported By: demo"}));
    EXPECT_TRUE(world.journal->contains("vic.readUnInterrupted(S[11/noting//3],nil,0,NO,NO)"));
}

TEST_F(QuestionsAgainstTheSampleServer, FeedbackTypedWhileTheServerIsDownIsOfferedAgain) {
    // The server is down: nothing listens where it was.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The port is read while the probe still listens. Closing the probe then leaves an address
    // that was free a moment ago and has no listener, so the connection fails.
    DeploymentSettings::instance().setOverride("server/httpsPort", probe.serverPort());
    probe.close();
    TavrelBrainQuestions::getUserFeedback();
    prompts->last().type("The news skill is great");
    prompts->last().touch(FakePrompt::kOther);
    // With no fetch left the attempt is over, and only then is it settled whether the report is
    // kept.
    ASSERT_TRUE(waitFor([] { return TavrelBrainQuestions::getCommunicator()->fetchCount() == 0; }));
    EXPECT_EQ(TavrelBrainQuestions::getUnsentFeedback(), "The news skill is great");
    EXPECT_TRUE(server.feedback().isEmpty());

    // The next prompt offers it again; sent once the server is back.
    DeploymentSettings::instance().setOverride("server/httpsPort", server.httpsPort());
    TavrelBrainQuestions::getUserFeedback();
    EXPECT_EQ(prompts->last().description.text, "The news skill is great");
    // Nothing is typed here: the text offered by the prompt is what gets sent.
    prompts->last().touch(FakePrompt::kOther);
    ASSERT_TRUE(waitFor([this] { return !server.feedback().isEmpty(); }));
    // Exactly one entry, so the failed attempt left no trace on the server and the retry was not
    // doubled.
    EXPECT_EQ(server.feedback(), QStringList({"The news skill is great\n\nReported By: demo"}));
    // The server records the report before the client has handled the reply, so clearing the kept
    // copy needs a wait of its own.
    ASSERT_TRUE(waitFor([] { return TavrelBrainQuestions::getUnsentFeedback().isEmpty(); }));

    // Declining a kept report forgets it.
    DeploymentSettings::instance().setOverride("server/httpsPort", probe.serverPort());
    TavrelBrainQuestions::getUserFeedback();
    prompts->last().type("Lost on purpose");
    prompts->last().touch(FakePrompt::kOther);
    ASSERT_TRUE(waitFor([] { return TavrelBrainQuestions::getCommunicator()->fetchCount() == 0; }));
    TavrelBrainQuestions::getUserFeedback();
    EXPECT_EQ(prompts->last().description.text, "Lost on purpose");
    // Cancelling discards the kept report, whereas cancelling a question prompt leaves the last
    // question remembered.
    prompts->last().touch(FakePrompt::kCancel);
    EXPECT_TRUE(TavrelBrainQuestions::getUnsentFeedback().isEmpty());
}
