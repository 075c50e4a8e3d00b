// Alerts: markup in messages, the microphone held while one is up, the
// version alerts' own actions, the typed prompts and the terms of service.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "SampleServer.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/Settings.h"
#include "core/Xml.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"
#include "support/TestSupport.h"
#include "ui/alerts/AlertServices.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/alerts/TavrelPrompt.h"
#include "ui/alerts/TermOfUse.h"

using namespace tavrel;

namespace {

// Drives the alerts through clicks and direct dismissals and checks what reaches the rest of the
// program: the count of listening holds, opened URLs, cached skills, the client patch version and
// the dashboard callback. The fixture swaps URL opening and the dashboard for recorders, so a test
// reads those effects from `opened` and `dashboards`. The cache, the session, the setting
// overrides and the version alert flag outlive a single test, so they are cleared around each one.
// Within a test the flag carries over from one alert to the next, which makes the order of steps
// matter.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        world.start();
        TavrelAlert::setVersionAlertShown(false);
        TavrelAlert::setShowDashboard([this] { ++dashboards; });
        DeploymentSettings::instance().setOverride("store/url", "https://store.example/tavrel");
        // Returning true reports the address as opened, though it is only recorded.
        Util::setUrlOpener([this](const QString& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override {
        // Both callbacks capture the fixture, so they are replaced before it is destroyed; a later
        // call would otherwise write to dead members.
        Util::setUrlOpener({});
        TavrelAlert::setShowDashboard({});
        TavrelAlert::setVersionAlertShown(false);
        DeploymentSettings::instance().clearOverrides();
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
    }

    // One skill in the cache, so clearing it shows.
    void cacheASkill() {
        XmlDocument doc = XmlDocument::parse(QByteArray(
            "<tavrelItem id=\"7\"><attribute refID=\"name\"><value>News</value></attribute>"
            "<attribute refID=\"version\"><value>3</value></attribute></tavrelItem>"));
        TavrelCache::cacheSkill(doc.root());
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_FALSE(TavrelCache::getAvailableSkillsVersions().isEmpty());
    }
    bool skillsCached() { return !TavrelCache::getAvailableSkillsVersions().isEmpty(); }
    // A count rather than a flag, so a hold taken twice or released twice can show up in the
    // tests.
    static int holds() { return TavrelBrain::getNumberOfDisableListeningRequests(); }

    // Declared before `world`, so the folders exist first and are removed last.
    test::TempFolders folders{true};
    fakes::FakeBrainWorld world;
    QStringList opened;
    int dashboards = 0;
};

}  // namespace

TEST_F(AlertTest, HoldsTheMicrophoneWhileUpAndShowsPlainText) {
    auto* alert = new TavrelAlert(QStringLiteral("Note"), QStringLiteral("\\pause=200 all \\stress done"),
                                  QStringLiteral("OK"), {});
    // Both markup commands are dropped, the number with the first, and the remaining "all done"
    // gets a capital.
    EXPECT_EQ(alert->message(), QStringLiteral("All done"));
    EXPECT_FALSE(alert->originalMessage().isNull());
    // Building an alert takes no hold; only showing it does.
    EXPECT_EQ(holds(), 0);
    QList<int> answers;
    alert->didDismiss = [&](int i) { answers << i; };
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(holds(), 1);
    QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(holds(), 0);
    EXPECT_EQ(answers, QList<int>{0});
    delete alert;
    // The click already released the hold, so deleting the dismissed alert must not release it
    // again.
    EXPECT_EQ(holds(), 0);
    // An alert deleted while up gives the microphone back.
    auto* up = new TavrelAlert(QStringLiteral("Up"), QStringLiteral("still up"), QStringLiteral("OK"), {});
    up->show();
    EXPECT_EQ(holds(), 1);
    delete up;
    EXPECT_EQ(holds(), 0);
}

TEST_F(AlertTest, VersionAlertsActOnTheirOwn) {
    // Codes 1 and 5, on either side of the 2 to 4 used below, give null, so a caller has to check
    // before showing.
    EXPECT_EQ(TavrelAlert::versionAlert(1), nullptr);
    EXPECT_EQ(TavrelAlert::versionAlert(5), nullptr);

    // A new version, dismissed: nothing happens, and no second one shows.
    cacheASkill();
    // The alert deletes itself after dismissal; a QPointer turns null then, where a raw pointer
    // would dangle.
    QPointer<TavrelAlert> v3 = TavrelAlert::versionAlert(3);
    EXPECT_EQ(v3->title(), QStringLiteral("Version Upgrade"));
    EXPECT_EQ(v3->buttonAt(0)->text(), QStringLiteral("Dismiss"));
    v3->show();
    v3->dismissWithClickedButtonIndex(v3->cancelButtonIndex());
    EXPECT_TRUE(skillsCached());
    EXPECT_TRUE(opened.isEmpty());
    // Showing the first alert set the shown flag and dismissing it did not clear it, so this one
    // is suppressed.
    QPointer<TavrelAlert> again = TavrelAlert::versionAlert(4);
    again->show();
    // Deferred deletions wait for an event loop, which is not running here, so they are delivered
    // by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());  // suppressed and gone
    EXPECT_TRUE(v3.isNull());     // a version alert frees itself
    EXPECT_EQ(holds(), 0);

    // The server is incompatible: shown all the same; any button clears the
    // cached skills and opens the store.
    auto* v2 = TavrelAlert::versionAlert(2);
    // With no cancel button, index 0 is an action and not a way out.
    EXPECT_EQ(v2->cancelButtonIndex(), -1);
    v2->show();
    EXPECT_TRUE(v2->isVisible());
    v2->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(skillsCached());
    EXPECT_EQ(opened, QStringList{"https://store.example/tavrel"});

    // A new patch, refreshed: the patch is installed, the dashboard shows and
    // the next version alert may show again.
    cacheASkill();
    TavrelSession::setAttributeForKey(TavrelSession::kPatchVersion, QStringLiteral("12"));
    // The flag is still set from the alerts above and would suppress this one too.
    TavrelAlert::setVersionAlertShown(false);
    auto* v4 = TavrelAlert::versionAlert(4);
    v4->show();
    EXPECT_TRUE(TavrelAlert::versionAlertShown());
    v4->dismissWithClickedButtonIndex(1);
    EXPECT_FALSE(skillsCached());
    // The refresh copies the session's patch version, "12", to the client's.
    EXPECT_EQ(TavrelSession::getClientPatchVersion(), QStringLiteral("12"));
    EXPECT_EQ(dashboards, 1);
    // Refreshing clears the flag itself, so the next alert appears without a reset by the test.
    EXPECT_FALSE(TavrelAlert::versionAlertShown());
    QPointer<TavrelAlert> next = TavrelAlert::versionAlert(3);
    next->show();
    EXPECT_TRUE(next->isVisible());
    next->dismissWithClickedButtonIndex(1);
    // One address from the incompatible server alert and one from this upgrade; the patch refresh
    // opened none.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(AlertTest, ThePromptReportsItsButtonsAndTheClearButtonOnTouchDown) {
    struct Delegate : PromptAlertDelegate {
        QStringList calls;
        void alertViewWillDismissWithButtonIndex(PromptAlert& a, int i) override {
            calls << QStringLiteral("will %1 %2").arg(i).arg(a.text());
        }
        void alertViewDidDismissWithButtonIndex(PromptAlert& a, int i) override {
            // The bool is formatted as a number, so a trailing 0 means the prompt had already left
            // the screen.
            calls << QStringLiteral("did %1 %2").arg(i).arg(a.hasSuperview());
        }
        void cleanQuestionTextField(PromptAlert& a, int tag) override {
            calls << QStringLiteral("clear %1").arg(tag);
            // The delegate empties the field; the prompt only reports the touch.
            a.setText(QString());
        }
    } delegate;
    PromptDescription d;
    d.title = QStringLiteral("Ask a question");
    d.cancelButtonTitle = QStringLiteral("Cancel");
    d.otherButtonTitle = QStringLiteral("Ask!");
    d.tag = 10100;
    d.textViewFrame = QRect(12, 45, 260, 80);
    d.text = QStringLiteral("earlier question");
    d.hasClearButton = true;
    d.clearButtonTag = 10102;
    TavrelPromptFactory factory;
    // The cast gives access to `clearButton()` and `alert()`. The delegate is passed as a plain
    // pointer and is declared earlier, so it outlives the prompt.
    auto prompt = std::dynamic_pointer_cast<TavrelPrompt>(factory.createPrompt(d, &delegate));
    ASSERT_TRUE(prompt);
    prompt->show();
    EXPECT_TRUE(prompt->hasSuperview());
    EXPECT_EQ(prompt->tag(), 10100);
    EXPECT_EQ(holds(), 1);
    // Pressed without a release, so the call recorded next must come from the press alone.
    QTest::mousePress(prompt->clearButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls, QStringList{"clear 10102"});
    EXPECT_TRUE(prompt->text().isEmpty());
    QTest::mouseRelease(prompt->clearButton(), Qt::LeftButton);
    prompt->setText(QStringLiteral("What is the capital of Portugal?"));
    QTest::mouseClick(prompt->alert()->buttonAt(1), Qt::LeftButton);
    // Still a single "clear" entry, so the release added none. The text is readable in the "will"
    // call, and the prompt is gone by the "did" call.
    EXPECT_EQ(delegate.calls, (QStringList{"clear 10102", "will 1 What is the capital of Portugal?", "did 1 0"}));
    EXPECT_EQ(holds(), 0);
}

TEST_F(AlertTest, TheTermsArriveFromTheServerAndTheAnswerGoesBack) {
    sample::SampleServer server;
    // Port 0 lets the system pick free ports, so the real numbers are read back for the settings
    // below.
    ASSERT_TRUE(server.isValid() && server.listen(0, 0));
    auto& s = DeploymentSettings::instance();
    s.setOverride("server/host", "127.0.0.1");
    s.setOverride("server/httpPort", server.httpPort());
    s.setOverride("server/httpsPort", server.httpsPort());
    s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");

    QList<QPair<int, int>> answers;
    TermsOfUseRequest request;
    request.title = QStringLiteral("Terms of Service");
    request.cancelButtonTitle = QStringLiteral("Exit");
    request.confirmButtonTitle = QStringLiteral("Agree");
    request.tag = 20100;
    request.answered = [&](int tag, int index) { answers << qMakePair(tag, index); };
    TavrelAlertHooks hooks({});
    hooks.showTermsOfUse(request);
    TermOfUse* terms = nullptr;
    // The hook hands back no pointer, so the dialog is looked up among the visible top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<TermOfUse*>(w); t && t->isVisible()) terms = t;
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->tag(), 20100);
    EXPECT_EQ(holds(), 1);
    // The text arrives after the dialog is up, so it has to be waited for.
    ASSERT_TRUE(test::waitFor([&] { return !terms->termsText()->toPlainText().isEmpty(); }, 20000));
    EXPECT_TRUE(terms->termsText()->toPlainText().startsWith(QStringLiteral("Tavrel Terms of Service")));
    EXPECT_TRUE(terms->termsText()->isReadOnly());
    QTest::mouseClick(terms->buttonAt(1), Qt::LeftButton);
    // The request's own tag comes back with the button index, 1 for "Agree".
    EXPECT_EQ(answers, (QList<QPair<int, int>>{{20100, 1}}));
    EXPECT_EQ(holds(), 0);
}

TEST_F(AlertTest, TermsThatCannotBeFetchedLeaveTheButtonsWorking) {
    // Nobody listens on this port.
    auto& s = DeploymentSettings::instance();
    s.setOverride("server/host", "127.0.0.1");
    s.setOverride("server/httpPort", 9);
    s.setOverride("server/httpsPort", 9);
    auto* terms = new TermOfUse(QStringLiteral("Terms"), QStringLiteral("Exit"), QStringLiteral("Agree"));
    QSignalSpy dismissed(terms, &TavrelAlert::dismissed);
    terms->show();
    // Clicked straight after showing, so the answer cannot depend on the fetch having finished.
    QTest::mouseClick(terms->buttonAt(0), Qt::LeftButton);
    ASSERT_EQ(dismissed.size(), 1);
    EXPECT_EQ(dismissed.first().first().toInt(), 0);
    EXPECT_TRUE(terms->termsText()->toPlainText().isEmpty());
    // Unlike a version alert, this one is still there after dismissal, so the test reads its text
    // and then deletes it.
    delete terms;
}
