// The paths a new user walks in the whole application against the sample
// server, with the typed console of `tavrel --typed` beside it: what the
// console shows, what keeps the window awake, the ways out of the tutorial,
// the bar's titles and what the program leaves on its console meanwhile.
#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <algorithm>
#include <vector>
#include <functional>
#include <QDirIterator>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QListWidget>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QAbstractButton>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "brain/core/TavrelBrain.h"
#include "brain/voice/VoiceInteractionController.h"
#include "core/Settings.h"
#include "support/AppWorldTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/TableView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/HeaderBodySingleItemDetailView.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/forms/FormField.h"
#include "ui/login/LoginViewController.h"
#include "ui/login/RegisterPanels.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/settings/TavrelSettingView.h"
#include "data/models/FaceBookAccount.h"
#include "platform/social/LoopbackSocialClient.h"
#include "platform/social/testing/RedirectFollowingBrowser.h"
#include "ui/forms/TavrelControl.h"
#include "data/session/TavrelSession.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelView.h"
#include "ui/screens/TavrelViewController.h"
#include "data/models/TavrelModel.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/window/TavrelWindow.h"
#include "speech/recognizer/RecognizerKit.h"
#include "speech/synthesizer/Espeak.h"
#include "speech/synthesizer/InlineTags.h"

using namespace tavrel;

namespace {

// Files under `dir`, at any depth.
int filesUnder(const QString& dir) {
    int n = 0;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++n;
    return n;
}

// One recognition hypothesis as the kit hands it over, with its meaning.
asrkit::Hypothesis hypothesis(const QString& text, float confidence, const QString& grammar, const QString& baseType,
                              const QString& type) {
    asrkit::Hypothesis h;
    h.text = text;
    h.confidence = confidence;
    h.roNameAndRule = QStringLiteral("rp_en-us/") + grammar;
    h.numberOfWords = int(text.split(QLatin1Char(' ')).size());
    asrkit::SemanticElement root;
    root.sons = {{1, "baseType", baseType, {}}, {1, "type", type, {}}, {1, "value", text, {}}};
    h.interpretations = {root};
    return h;
}

// What the recogniser hands over for one utterance, at 30 dB: the
// hypotheses, best first; `doubted` when it advises that they compete.
asrkit::Result recognised(QList<asrkit::Hypothesis> hypotheses, bool doubted) {
    asrkit::Result result;
    result.signalToNoiseRatio = 30;
    if (doubted) result.rejectionAdvice = asrkit::AdviceCompeting;
    result.hypotheses = std::move(hypotheses);
    return result;
}

}  // namespace

class UserWalk : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
    TavrelWindow* window() const { return qobject_cast<TavrelWindow*>(app->window()); }
    // The conversation's lines from line `from` on, one text.
    static QString conversationSince(qsizetype from) {
        return Transcript::shared().lines().mid(from).join(QLatin1Char('\n'));
    }
    bool locked() const { return window()->lockedScreenView() && window()->lockedScreenView()->isShown(); }
    // Whether every line of the console's conversation shows whole: inside
    // the list's width and as tall as its text wrapped to that width.
    void expectEveryLineWhole(const char* when) {
        SCOPED_TRACE(when);
        QListWidget* list = typedConsole->transcript();
        const int width = list->viewport()->width();
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            SCOPED_TRACE(text.toStdString());
            const QRect shown = list->visualItemRect(list->item(i));
            EXPECT_LE(shown.right(), list->viewport()->rect().right());
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
            EXPECT_GE(shown.height(), wrapped.height());
        }
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }
    // The recogniser, unsure between "time" and "repeat": the assistant asks
    // "Did you mean time".
    void heardTimeOrRepeat() {
        const qsizetype before = Transcript::shared().lines().size();
        const auto said = [&] { return conversationSince(before); };
        recognizer->completeWith(recognised(
            {hypothesis(QStringLiteral("time"), 0.7f, QStringLiteral("system"), QStringLiteral("system"), QStringLiteral("4")),
             hypothesis(QStringLiteral("repeat"), 0.5f, QStringLiteral("vic"), QStringLiteral("vic"), QStringLiteral("6"))},
            true));
        ASSERT_TRUE(driver->waitFor([&] { return said().contains(QStringLiteral("Tavrel: Did you mean time")); }))
            << qPrintable(Transcript::shared().lines().join(QLatin1Char('\n')));
    }
    // Once the question has been asked, as the user hears it end: the answer
    // `words` of `grammar` (meaning `type`), heard well; `doubted` as the
    // recogniser doubts a single word.
    void answerWhenAsked(const char* words, const char* grammar, const char* type, bool doubted) {
        auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
        ASSERT_TRUE(vic);
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen(); }));
        QTest::qWait(300);
        recognizer->completeWith(recognised({hypothesis(QString::fromLatin1(words), 0.97f, QString::fromLatin1(grammar),
                                                        QString::fromLatin1(grammar), QString::fromLatin1(type))},
                                             doubted));
    }
};

// The conversation's long lines (the tutorial's reading, an answer) wrap
// inside the console's window, at its first size and once made narrower.
TEST_F(UserWalk, TheConsoleWrapsLongLinesInsideItsWindow) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));
    ASSERT_TRUE(driver->closeTutorial());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    typeInConsole(QStringLiteral("who are you"));
    QListWidget* list = typedConsole->transcript();
    ASSERT_TRUE(driver->waitFor([&] { return list->count() >= 2; }));

    const struct {
        const char* when;
        int width;
    } sizes[] = {{"as opened", 0}, {"made narrower", 220}};
    for (const auto& size : sizes) {
        if (size.width) typedConsole->resize(size.width, typedConsole->height());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // At least one line that one row of the window cannot hold.
        bool longLine = false;
        for (int i = 0; i < list->count(); ++i)
            longLine = longLine ||
                       QFontMetrics(list->font()).horizontalAdvance(list->item(i)->text()) > list->viewport()->width();
        ASSERT_TRUE(longLine) << size.when;
        expectEveryLineWhole(size.when);
    }
}

// Typing in the console, as someone talking to the assistant, keeps the
// window from locking; only a whole minute with nothing typed or touched
// locks it.
TEST_F(UserWalk, TypingInTheConsoleKeepsTheWindowAwake) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    ASSERT_TRUE(window());
    window()->checkIdle();  // the minute of the sign-in ends
    ASSERT_FALSE(locked());
    for (const char* words : {"what time is it", "what is the date", "who are you"}) {
        SCOPED_TRACE(words);
        typeInConsole(QString::fromLatin1(words));
        window()->checkIdle();  // a minute later
        EXPECT_FALSE(locked());
    }
    window()->checkIdle();  // a minute with nothing typed
    EXPECT_TRUE(locked());
}

// Talking to the assistant, as someone with a headset does without touching
// the screen, keeps the window from locking as typing does: each command
// heard counts as the user at work. A murmur taken for nothing (the garbage
// grammar's filler) does not, nor does a minute with nothing said.
TEST_F(UserWalk, TalkingToTheAssistantKeepsTheWindowAwake) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_TRUE(window());
    window()->checkIdle();  // the minute of the sign-in ends
    ASSERT_FALSE(locked());
    const struct {
        const char* words;
        const char* grammar;
        const char* type;
        bool keepsAwake;
    } heard[] = {
        {"what time is it", "system", "4", true},
        {"what is the date", "system", "5", true},
        {"my options", "vic", "0", true},
        {"tavrel", "call_tavrel", "0", true},
        {"ah", "garbage", "-1", false},
    };
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    for (const auto& h : heard) {
        SCOPED_TRACE(h.words);
        // Said once the assistant listens again (it does not while it reads
        // an answer through).
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen(); }));
        const qsizetype before = Transcript::shared().lines().size();
        recognizer->completeWith(recognised({hypothesis(QString::fromLatin1(h.words), 0.95f, QString::fromLatin1(h.grammar),
                                                        QString::fromLatin1(h.grammar), QString::fromLatin1(h.type))},
                                             false));
        ASSERT_TRUE(driver->waitFor([&] {
            const QStringList lines = Transcript::shared().lines();
            return lines.size() > before && lines.mid(before).join(QLatin1Char('\n')).contains(QStringLiteral("You: ") + h.words);
        }));
        QTest::qWait(200);
        window()->checkIdle();  // a minute later
        EXPECT_EQ(locked(), !h.keepsAwake);
        if (locked()) break;
    }
    window()->checkIdle();  // a minute with nothing said
    EXPECT_TRUE(locked());
}

// "go back" and "go home" typed while the tutorial shows leave it: back to
// the screen it covered, home to the dashboard; the tutorial comes up over
// the dashboard at the first sign-in and from the help's toolbar.
TEST_F(UserWalk, GoingBackOrHomeLeavesTheTutorial) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown() && tile(QStringLiteral("News")); }));
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    DashboardViewController* dashboard = nav()->dashBoardViewController();

    const struct {
        const char* words;
        bool fromASkill;  // the tutorial opened over News, else over the dashboard
        bool endsHome;
    } cases[] = {
        {"go back", false, true},
        {"go home", false, true},
        {"go back", true, false},
        {"go home", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words) + (c.fromASkill ? " over a skill" : " over the dashboard"));
        if (!driver->isTutorialShown()) {
            if (top() != dashboard) driver->say(QStringLiteral("go home"));  // from the dashboard's grid
            ASSERT_TRUE(driver->waitFor([&] { return top() == dashboard && dashboard->isShowingMainView(); }));
            if (c.fromASkill) {
                ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("News")); }));
                QTest::mouseClick(tile(QStringLiteral("News")), Qt::LeftButton);
                ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("World")); }));
            }
            // Help's toolbar offers the tutorial again.
            QToolButton* help = toolbarButton(QStringLiteral("Help"));
            ASSERT_TRUE(help);
            QTest::mouseClick(help, Qt::LeftButton);
            QToolButton* tutorial = nullptr;
            ASSERT_TRUE(driver->waitFor([&] { return (tutorial = toolbarButton(QStringLiteral("Tutorial"))) != nullptr; }));
            QTest::mouseClick(tutorial, Qt::LeftButton);
            ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));
        }
        TavrelViewController* covered = top();
        ASSERT_EQ(covered == dashboard, !c.fromASkill);
        typeInConsole(QString::fromLatin1(c.words));
        EXPECT_TRUE(driver->waitFor([&] { return !driver->isTutorialShown(); }));
        EXPECT_TRUE(driver->waitFor([&] { return top() == (c.endsHome ? dashboard : covered); }));
        EXPECT_FALSE(nav()->tutorialVC()->isVisible());
    }
}

// The server's cacheable files are kept in the documents folder the
// program uses now, with no warning on the console: after the folder was
// removed between two runs in one process, and in a second run with another
// documents folder (as one test after another runs).
TEST_F(UserWalk, TheDiskCacheFollowsTheDocumentsFolder) {
    test::ConsoleCapture console;
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QByteArray before = qgetenv("TAVREL_DOCUMENTS_DIR");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"the folder removed between two runs",
         [] { ASSERT_TRUE(QDir(DeploymentSettings::documentsDir()).removeRecursively()); }},
        {"another documents folder", [&] { qputenv("TAVREL_DOCUMENTS_DIR", other.path().toUtf8()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
        quitApp();
        ASSERT_NO_FATAL_FAILURE(c.change());
        launchApp();
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
        const QString cache = DeploymentSettings::documentsDir() + QStringLiteral("/HttpCache");
        EXPECT_TRUE(driver->waitFor([&] { return filesUnder(cache) > 0; })) << cache.toStdString();
        ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
    }
    qputenv("TAVREL_DOCUMENTS_DIR", before);
    for (const QString& line : console.lines()) EXPECT_FALSE(line.contains(QStringLiteral("QNetworkDiskCache"))) << qPrintable(line);
}

// The bar's title and Back show whole where they fit, on each screen of a
// walk through the skills: a title's last fraction of a point once left it
// ending with "…" ("Plac…" in a bar with room to spare).
TEST_F(UserWalk, TheBarShowsShortTitlesWhole) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    // Whole when the bar has room for it: the buttons' titles are short.
    auto expectWhole = [&](const char* where) {
        SCOPED_TRACE(where);
        for (kit::FittingPushButton* b : {nav()->titleButton(), nav()->backButton()}) {
            if (!b->isVisible()) continue;
            const qreal need = QFontMetricsF(b->font()).horizontalAdvance(b->fullText());
            ASSERT_LT(need, 150.0) << b->fullText().toStdString() << ": a title the bar may not hold";
            EXPECT_EQ(b->text().toStdString(), b->fullText().toStdString()) << b->width() << " points for " << need;
        }
    };
    const struct {
        const char* skill;
        const char* inside;  // a tile of the skill's grid to open next, or null for its list's first row
    } walks[] = {{"News", "World"}, {"Places", nullptr}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.skill);
        ASSERT_TRUE(driver->waitFor([&] { return top() == nav()->dashBoardViewController() && tile(QString::fromLatin1(walk.skill)); }));
        QTest::mouseClick(tile(QString::fromLatin1(walk.skill)), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return top() != nav()->dashBoardViewController() && nav()->titleButton()->fullText() == QString::fromLatin1(walk.skill); }));
        TavrelViewController* first = top();
        if (walk.inside) {
            ASSERT_TRUE(driver->waitFor([&] { return tile(QString::fromLatin1(walk.inside)); }));
            expectWhole("the skill's grid");
            QTest::mouseClick(tile(QString::fromLatin1(walk.inside)), Qt::LeftButton);
        } else {
            ASSERT_TRUE(driver->waitFor([&] { return first->model() && first->model()->getTavrelItemsCount() > 0; }));
            expectWhole("the skill's list");
            auto* list = first->mainView() ? first->mainView()->widget() : nullptr;
            ASSERT_TRUE(list);
            QList<kit::TableViewCell*> rows = list->findChildren<kit::TableViewCell*>();
            rows.erase(std::remove_if(rows.begin(), rows.end(), [](QWidget* r) { return !r->isVisible(); }), rows.end());
            ASSERT_FALSE(rows.isEmpty());
            QTest::mouseClick(rows.first(), Qt::LeftButton);
        }
        ASSERT_TRUE(driver->waitFor([&] { return top() != first && nav()->backButton()->isVisible(); }));
        ASSERT_TRUE(driver->waitFor([&] { return top()->model() && top()->model()->getTavrelItemsCount() > 0; }));
        QCoreApplication::processEvents();
        expectWhole("one step further");
        EXPECT_EQ(nav()->backButton()->fullText(), QString::fromLatin1(walk.skill));
        QTest::mouseClick(nav()->titleButton(), Qt::LeftButton);
    }
    // And the sample world's other titles, one after another in the bar's
    // title as the screens give them (each one's width has its own fraction).
    ASSERT_TRUE(driver->waitFor([&] { return top() == nav()->dashBoardViewController(); }));
    const char* titles[] = {"Places", "My cities", "Technology", "Sports", "Science", "Music", "Jokes",
                            "Lisbon", "Porto", "Add a city", "Comments", "Help", "Settings", "Places"};
    for (const char* title : titles) {
        nav()->titleButton()->setFullText(QString::fromLatin1(title));
        QCoreApplication::processEvents();
        expectWhole(title);
    }
}

// The assistant, unsure of what it heard, asks "Did you mean time"; its own
// question, heard back by the microphone as "do it" as it is played, is not
// its answer. The question stays open until the user answers it (typed
// here), the answer is acted on, and the conversation goes on as before.
TEST_F(UserWalk, AQuestionIsAnsweredByTheUserNotByItsOwnEcho) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const auto saidSince = [](qsizetype from, const QString& words) {
        const QStringList lines = Transcript::shared().lines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(words)) return true;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(heardTimeOrRepeat());

    // Its own voice, back at once: a voice starts, then "do it".
    const qsizetype asked = Transcript::shared().lines().size();
    recognizer->sendEvent(asrkit::EventVoiceStarted, 0);
    recognizer->waitForEvents();
    recognizer->completeWith(recognised(
        {hypothesis(QStringLiteral("do it"), 0.95f, QStringLiteral("confirmation"), QStringLiteral("confirmation"), QStringLiteral("true"))},
        false));
    ASSERT_TRUE(driver->waitFor([&] { return saidSince(asked, QStringLiteral("You: do it")); }))
        << qPrintable(Transcript::shared().lines().join(QLatin1Char('\n')));
    QTest::qWait(200);
    EXPECT_EQ(Transcript::shared().lines().size(), asked + 1)
        << qPrintable(conversationSince(asked));

    // The user's answer, typed: the guess is acted on (the time is told).
    typeInConsole(QStringLiteral("yes"));
    EXPECT_TRUE(test::waitFor([&] { return saidSince(asked, QStringLiteral("Tavrel: It's")); }))
        << qPrintable(conversationSince(asked));
    EXPECT_FALSE(saidSince(asked, QStringLiteral("Oops")));
    // Nothing stays stuck: the next command is heard and answered.
    QTest::qWait(3000);
    const qsizetype next = Transcript::shared().lines().size();
    typeInConsole(QStringLiteral("what is the date"));
    EXPECT_TRUE(test::waitFor([&] { return saidSince(next, QStringLiteral("Tavrel: Today is")); }))
        << qPrintable(conversationSince(asked));
}

// "Did you mean time" left unanswered while the user touches a skill: the
// skill's screen gives back the grammars of its commands, and the next
// command heard is what the user asked for, not the guess still open.
TEST_F(UserWalk, ACommandAfterAQuestionLeftOpenIsNotTakenAsTheGuess) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const qsizetype before = Transcript::shared().lines().size();
    const auto lines = [&] { return conversationSince(before); };
    ASSERT_NO_FATAL_FAILURE(heardTimeOrRepeat());
    TavrelIconLabelView* news = tile(QStringLiteral("News"));
    ASSERT_TRUE(news);
    QTest::mouseClick(news, Qt::LeftButton);
    // The screen's commands, not the question's answers, are listened for.
    ASSERT_TRUE(driver->waitFor([&] { return recognizer->activeROs().contains(QStringLiteral("rp_en-us/system")); }))
        << qPrintable(recognizer->activeROs().join(QLatin1Char(',')));
    ASSERT_TRUE(driver->waitFor([&] { return lines().contains(QStringLiteral("news sources")); }))
        << qPrintable(lines());
    const qsizetype asked = Transcript::shared().lines().size();
    const auto since = [&] { return conversationSince(asked); };
    answerWhenAsked("who are you", "system", "2", false);
    // Every way it introduces itself says its name.
    const QRegularExpression introduced(QStringLiteral("Tavrel: .*(I'm|is) Tavrel"));
    EXPECT_TRUE(driver->waitFor([&] { return since().contains(introduced); })) << qPrintable(lines());
    QTest::qWait(300);
    EXPECT_FALSE(since().contains(QStringLiteral("Tavrel: It's"))) << qPrintable(lines());
    // The question is put away: the next command is answered as itself.
    const qsizetype next = Transcript::shared().lines().size();
    answerWhenAsked("what is the date", "system", "5", false);
    EXPECT_TRUE(driver->waitFor([&] {
        return conversationSince(next).contains(QStringLiteral("Tavrel: Today is"));
    })) << qPrintable(lines());
}

// Words typed while the assistant gives an answer it may not be
// interrupted in (its microphone is off) are not lost: they are taken once
// it has finished, in the order typed, and the console says they wait.
TEST_F(UserWalk, WhatIsTypedOverAnAnswerIsTakenOnceItIsSaid) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    ASSERT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));
    const qsizetype before = Transcript::shared().lines().size();
    const auto lines = [&] { return conversationSince(before); };
    // The answer goes on being said until the test lets it end.
    std::atomic<bool> holdOne{true};
    synth->setHold([&](const QString& text) { return text.contains(QStringLiteral("It's")) && holdOne.exchange(false); });
    typeInConsole(QStringLiteral("what time is it"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->holding(); })) << qPrintable(lines());
    const quint64 answer = synth->lastPromptId();
    ASSERT_GT(TavrelBrain::getNumberOfDisableListeningRequests(), 0) << "the answer does not hold the microphone";
    typeInConsole(QStringLiteral("what is the date"));
    typeInConsole(QStringLiteral("what time is it"));
    EXPECT_TRUE(lines().contains(QStringLiteral("heard once the assistant has finished speaking"))) << qPrintable(lines());
    QTest::qWait(300);
    EXPECT_FALSE(lines().contains(QStringLiteral("Tavrel: Today is"))) << "answered over an answer it may not interrupt";
    synth->sendEvent(ttskit::TTSEVT_ENDOFSPEECH, answer);
    // The date, then the time once more: both answered, in the order typed.
    const auto dateThenTime = [&] {
        const QString said = lines();
        const qsizetype date = said.indexOf(QStringLiteral("Tavrel: Today is"));
        return date >= 0 && said.indexOf(QStringLiteral("Tavrel: It's"), date) > date;
    };
    EXPECT_TRUE(driver->waitFor(dateThenTime)) << qPrintable(lines());
    // Nothing stays held: a command typed afterwards is taken at once.
    ASSERT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));
    const qsizetype next = Transcript::shared().lines().size();
    typeInConsole(QStringLiteral("what time is it"));
    EXPECT_TRUE(driver->waitFor([&] {
        return conversationSince(next).contains(QStringLiteral("Tavrel: It's"));
    }));
    EXPECT_FALSE(conversationSince(next).contains(QStringLiteral("finished speaking")));
}

// The recogniser doubts a single word even when it heard it well. A clear
// "no" or "cancel" said to "Did you mean time" puts the question away (the
// time is not told, and it is not asked again); a clear "yes", as doubtful,
// is asked about no further either: the guess is acted on.
TEST_F(UserWalk, AClearOneWordAnswerToAQuestionIsTakenThoughTheRecogniserDoubtsIt) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    const struct {
        const char* words;
        const char* grammar;
        const char* type;
        const char* answer;
    } answers[] = {
        {"no", "confirmation", "false", "Oops, sorry! I am listening"},
        {"cancel", "cancel", "0", "Oops, sorry! I am listening"},
        {"yes", "confirmation", "true", "It's"},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.words);
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen(); }));
        const qsizetype before = Transcript::shared().lines().size();
        const auto said = [&] { return conversationSince(before); };
        ASSERT_NO_FATAL_FAILURE(heardTimeOrRepeat());
        const qsizetype asked = Transcript::shared().lines().size();
        ASSERT_NO_FATAL_FAILURE(answerWhenAsked(a.words, a.grammar, a.type, true));
        const auto reply = [&] { return conversationSince(asked); };
        EXPECT_TRUE(driver->waitFor([&] { return reply().contains(QStringLiteral("Tavrel: ") + a.answer); })) << qPrintable(said());
        QTest::qWait(300);
        EXPECT_FALSE(reply().contains(QStringLiteral("hear you well"))) << qPrintable(said());
        EXPECT_FALSE(reply().contains(QStringLiteral("Did you mean"))) << qPrintable(said());
        if (QString::fromLatin1(a.words) != QLatin1String("yes")) {
            EXPECT_FALSE(reply().contains(QStringLiteral("It's"))) << qPrintable(said());
        }
    }
    // Nothing stays stuck: the next command is heard and answered.
    const qsizetype next = Transcript::shared().lines().size();
    typeInConsole(QStringLiteral("what is the date"));
    EXPECT_TRUE(driver->waitFor([&] { return conversationSince(next).contains(QStringLiteral("Tavrel: Today is")); }));
}

// Left alone a while, the assistant listens only for its name. The name,
// heard but doubted by the recogniser (alone, or well heard against a
// murmur), wakes it: it answers "Yes" and hears commands again. It is not
// met with "excuse me?!" while listening stays on the name only.
TEST_F(UserWalk, TheNameDoubtedByTheRecogniserStillWakesTheAssistant) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    const struct {
        const char* what;
        float confidence;
    } heard[] = {{"half sure", 0.5f}, {"well heard", 0.91f}};
    for (const auto& h : heard) {
        SCOPED_TRACE(h.what);
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen() && !vic->speechEngine()->isReading(); }));
        vic->loseAttention();  // as the heartbeat does after half a minute of quiet
        ASSERT_EQ(vic->listeningEngine()->activeRecognitionMode(), RecognitionModeAttention);
        const qsizetype before = Transcript::shared().lines().size();
        const auto said = [&] { return conversationSince(before); };
        recognizer->completeWith(recognised({hypothesis(QStringLiteral("tavrel"), h.confidence, QStringLiteral("call_tavrel"),
                                                        QStringLiteral("call_tavrel"), QStringLiteral("0"))},
                                             true));
        EXPECT_TRUE(driver->waitFor([&] { return said().contains(QStringLiteral("Tavrel: Yes")); })) << qPrintable(said());
        EXPECT_FALSE(said().contains(QStringLiteral("excuse me"), Qt::CaseInsensitive)) << qPrintable(said());
        EXPECT_TRUE(driver->waitFor([&] { return vic->listeningEngine()->activeRecognitionMode() != RecognitionModeAttention; }));
        // Awake: the next command is heard and answered.
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen(); }));
        const qsizetype next = Transcript::shared().lines().size();
        recognizer->completeWith(recognised({hypothesis(QStringLiteral("what is the date"), 0.95f, QStringLiteral("system"),
                                                        QStringLiteral("system"), QStringLiteral("5"))},
                                             false));
        EXPECT_TRUE(driver->waitFor([&] {
            return conversationSince(next).contains(QStringLiteral("Tavrel: Today is"));
        })) << qPrintable(said());
    }
}

// A call's questions are left with a clear "cancel" though the recogniser
// doubts the one word: at each step the dialogue ends ("Canceled") and the
// assistant hears commands again, never "excuse me?!" with the question
// left on the screen.
TEST_F(UserWalk, AClearCancelEndsACallAtEachStepThoughTheRecogniserDoubtsIt) {
    auto& settings = DeploymentSettings::instance();
    settings.setOverride("contacts/file", test::sourcePath("tools/sample-server/fixtures/contacts.vcf"));
    settings.setOverride("telephony/carrier", QStringLiteral("Tavrel Mobile"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    const struct {
        const char* step;
        std::vector<const char*> said;
        const char* question;
    } steps[] = {
        {"dial or contact", {"call"}, "Tavrel: Would you like to dial a number or call a contact?"},
        {"the contact's name", {"call", "contact"}, "Tavrel: Please say the name of the contact"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        const qsizetype before = Transcript::shared().lines().size();
        const auto said = [&] { return conversationSince(before); };
        for (const char* words : s.said) driver->say(QString::fromLatin1(words));
        ASSERT_TRUE(driver->waitFor([&] { return said().contains(QString::fromLatin1(s.question)); })) << qPrintable(said());
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen() && !vic->speechEngine()->isReading(); }));
        const qsizetype asked = Transcript::shared().lines().size();
        const auto reply = [&] { return conversationSince(asked); };
        recognizer->completeWith(recognised(
            {hypothesis(QStringLiteral("cancel"), 0.92f, QStringLiteral("cancel"), QStringLiteral("cancel"), QStringLiteral("0"))}, true));
        EXPECT_TRUE(driver->waitFor([&] { return reply().contains(QStringLiteral("Tavrel: Canceled")); })) << qPrintable(said());
        EXPECT_FALSE(reply().contains(QStringLiteral("excuse me"), Qt::CaseInsensitive)) << qPrintable(said());
        EXPECT_TRUE(driver->waitFor([&] { return vic->listeningEngine()->activeRecognitionMode() == RecognitionModeGeneral; }));
        // The dialogue is over: a command is answered as any other.
        const qsizetype next = Transcript::shared().lines().size();
        driver->say(QStringLiteral("what is the date"));
        EXPECT_TRUE(driver->waitFor([&] {
            return conversationSince(next).contains(QStringLiteral("Tavrel: Today is"));
        })) << qPrintable(said());
    }
}

// Answering the assistant's own question is use, as a command is: a "no"
// or "cancel" said to "Did you mean time" keeps the window from locking at
// the next idle tick, though nothing else is done.
TEST_F(UserWalk, AnAnswerToItsQuestionKeepsTheWindowAwake) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    const struct {
        const char* words;
        const char* grammar;
        const char* type;
    } answers[] = {{"no", "confirmation", "false"}, {"cancel", "cancel", "0"}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.words);
        driver->say(QStringLiteral("what time is it"));
        ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen() && !vic->speechEngine()->isReading(); }));
        window()->checkIdle();  // a tick: nothing since the command
        ASSERT_FALSE(locked());
        const qsizetype before = Transcript::shared().lines().size();
        const auto said = [&] { return conversationSince(before); };
        ASSERT_NO_FATAL_FAILURE(heardTimeOrRepeat());
        ASSERT_NO_FATAL_FAILURE(answerWhenAsked(a.words, a.grammar, a.type, false));
        ASSERT_TRUE(driver->waitFor([&] { return said().contains(QStringLiteral("Tavrel: Oops, sorry! I am listening")); })) << qPrintable(said());
        window()->checkIdle();  // the next tick
        EXPECT_FALSE(locked()) << "locked while the user was answering";
        if (locked()) window()->activateTavrelWindow();
    }
}

// On the sign-in screen the assistant does not listen until someone signs
// in (the microphone is held off there), and words typed there act on
// nothing: not on the skills' screens hidden behind it, and not on the
// listening after the sign-in. Tried at launch and after a logout; then
// the user signs in and is heard at once on the dashboard.
TEST_F(UserWalk, WordsTypedOnTheSignInScreenActOnNothingBehindIt) {
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const char* typed[] = {"help", "go home", "go back", "log out", "what time is it"};
    for (const bool afterLogout : {false, true}) {
        SCOPED_TRACE(afterLogout ? "after a logout" : "at launch");
        ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
        // What the sign-in screen says first (the welcome) has been said.
        for (qsizetype lines = -1; lines != Transcript::shared().lines().size();) {
            lines = Transcript::shared().lines().size();
            QTest::qWait(700);
        }
        const qsizetype before = Transcript::shared().lines().size();
        const auto since = [&] { return conversationSince(before); };
        if (!afterLogout) {
            // The welcome points at what works here: a button on the panel.
            const QString said = Transcript::shared().lines().join(QLatin1Char('\n'));
            const qsizetype open = said.indexOf(QLatin1Char('"'), said.indexOf(QStringLiteral("Please sign in")));
            ASSERT_GT(open, 0) << qPrintable(said);
            const QString named = said.mid(open + 1, said.indexOf(QLatin1Char('"'), open + 1) - open - 1);
            bool shown = false;
            for (QAbstractButton* b : app->window()->findChildren<QAbstractButton*>())
                shown = shown || (b->isVisible() && b->text() == named);
            EXPECT_TRUE(shown) << "the welcome names \"" << named.toStdString() << "\", no button on the panel";
        }
        for (const char* words : typed) {
            SCOPED_TRACE(words);
            const qsizetype at = Transcript::shared().lines().size();
            typeInConsole(QString::fromLatin1(words));
            QTest::qWait(300);
            const QStringList added = Transcript::shared().lines().mid(at);
            // The words, then only the note.
            EXPECT_EQ(added.size(), 2) << qPrintable(added.join(QLatin1Char('\n')));
            EXPECT_TRUE(added.size() >= 2 && added[1].contains(QStringLiteral("sign in first")))
                << qPrintable(added.join(QLatin1Char('\n')));
        }
        EXPECT_FALSE(since().contains(QStringLiteral("Tavrel:"))) << qPrintable(since());
        EXPECT_TRUE(driver->isLoginShown());

        // Signed in, the user is on the dashboard and heard at once.
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
        EXPECT_EQ(top(), nav()->dashBoardViewController());
        EXPECT_FALSE(nav()->topViewIsHelpView());
        ASSERT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }))
            << TavrelBrain::getNumberOfDisableListeningRequests() << " holds left on the microphone";
        typeInConsole(QStringLiteral("news"));
        EXPECT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("World")); }));
        driver->say(QStringLiteral("go home"));
        ASSERT_TRUE(driver->waitFor([&] { return top() == nav()->dashBoardViewController(); }));
        if (!afterLogout) {
            ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
        }
    }
}

// After a quiet spell the assistant hears only its name. A command typed
// then says so and how to go on; its name typed, the command is taken.
TEST_F(UserWalk, ACommandTypedWhileOnlyItsNameIsHeardSaysToCallItFirst) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    ASSERT_TRUE(driver->waitFor([&] { return !vic->speechEngine()->isReading(); }));
    vic->loseAttention();  // as the heartbeat does after half a minute of quiet
    ASSERT_EQ(vic->listeningEngine()->activeRecognitionMode(), RecognitionModeAttention);

    const qsizetype before = Transcript::shared().lines().size();
    typeInConsole(QStringLiteral("news"));
    const QStringList added = Transcript::shared().lines().mid(before);
    ASSERT_EQ(added.size(), 2) << qPrintable(added.join(QLatin1Char('\n')));
    EXPECT_TRUE(added[1].contains(QStringLiteral("say \"Tavrel\" first"))) << qPrintable(added[1]);
    EXPECT_EQ(top(), nav()->dashBoardViewController());
    // Something that is no command at all is still told apart.
    typeInConsole(QStringLiteral("fly me to the moon"));
    EXPECT_TRUE(Transcript::shared().lines().last().contains(QStringLiteral("no command like")));

    typeInConsole(QStringLiteral("tavrel"));
    ASSERT_TRUE(driver->waitFor([&] {
        return vic->listeningEngine()->activeRecognitionMode() != RecognitionModeAttention;
    }));
    typeInConsole(QStringLiteral("news"));
    EXPECT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("World")); }));
}

// The lettered list of Music names its letters to the synthesiser as ".A",
// ".7": opening a letter and asking for the options there, the assistant
// says the letters, never "dot" before them (checked on eSpeak's own
// reading of every sentence, as the synthesiser kit hands it over).
TEST_F(UserWalk, TheLetteredListSaysItsLettersWithoutADot) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const qsizetype before = synth->reads().size();
    driver->say(QStringLiteral("music"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->reads().join(QLatin1Char('\n')).contains(QStringLiteral("letters")); }));
    driver->say(QStringLiteral("a"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->reads().join(QLatin1Char('\n')).contains(QStringLiteral("Ada Blue")); }));
    driver->say(QStringLiteral("my options"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->reads().join(QLatin1Char('\n')).contains(QStringLiteral(".B")); }))
        << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));

    int letters = 0;
    for (const QString& sentence : synth->reads().mid(before)) {
        static const QRegularExpression letter(QStringLiteral("(^|\\s)\\.[A-Z0-9]\\b"));
        if (!sentence.contains(letter)) continue;
        ++letters;
        QString said;
        for (const SpeechSegment& s : parseInlineTags(sentence))
            if (s.kind == SpeechSegment::Text) said += espeak::phonemes(s.text) + QLatin1Char(' ');
        EXPECT_FALSE(said.contains(QStringLiteral("d'0t")) || said.contains(QStringLiteral("d0t")))
            << qPrintable(sentence) << " is said " << qPrintable(said);
    }
    EXPECT_GE(letters, 2) << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
}

// The server forgets the session (it answers 401) while a skill opens. A
// user signed in with "Remember me" is signed in again at once: the skill
// opens, and nothing tells them to sign in again. Without it the sign-in
// panel waits, and says why it came back.
TEST_F(UserWalk, AForgottenSessionOfARememberedUserIsSignedInAgainWithoutAsking) {
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard(remember));
        const qsizetype before = Transcript::shared().lines().size();
        const auto since = [&] { return conversationSince(before); };

        server->switches().errorStatus = 401;
        server->switches().pathFilter = QStringLiteral("/sources");
        server->switches().remaining = 1;
        driver->say(QStringLiteral("news"));
        if (remember) {
            ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("World")); })) << qPrintable(since());
            EXPECT_FALSE(driver->isLoginShown());
            EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
            // Past the sign-in's own words, nothing more comes.
            QTest::qWait(1500);
            EXPECT_FALSE(since().contains(QStringLiteral("sign in again"))) << qPrintable(since());
            auto* dialog = TavrelBrain::getTheAlert();
            EXPECT_FALSE(dialog && dialog->isShown());
            EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }))
                << TavrelBrain::getNumberOfDisableListeningRequests() << " holds left on the microphone";
            ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
        } else {
            ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
            EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
            EXPECT_TRUE(driver->waitFor([&] { return since().contains(QStringLiteral("Please sign in again.")); }))
                << qPrintable(since());
        }
    }
}

// The Facebook page's switch says whether posting is linked. The server
// keeps the token "invalid" for an account that is not (after a logout, a
// cancelled link, or never linked, as the demo account): the switch is off
// then, as the server's refusal to share tells the user.
TEST_F(UserWalk, TheFacebookSwitchIsOffWhileTheStoredLinkIsInvalid) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_TRUE(TavrelSession::getUserServiceInfoForServiceName(QStringLiteral("facebook")));
    DashboardViewController* dash = nav()->dashBoardViewController();
    // The network's sign-in page at the sample server, in a browser that
    // agrees at once.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server->httpPort());
    auto& settings = DeploymentSettings::instance();
    settings.setOverride("social/authUrl", base + "/social/oauth/authorize");
    settings.setOverride("social/graphUrl", base + "/social/graph");
    auto browser = std::make_shared<fakes::RedirectFollowingBrowser>();
    FaceBookAccount::finalizeClass();
    FaceBookAccount::setClientFactory(
        [browser] { return std::make_unique<LoopbackSocialClient>(SocialEndpoints::fromDeploymentSettings(), browser); });
    const auto restore = qScopeGuard([] {
        FaceBookAccount::finalizeClass();
        FaceBookAccount::setClientFactory(nullptr);
    });

    // The page with its switch, turned to `turnTo` and saved when given;
    // what it shows when it opens.
    const auto postingPage = [&](const char* turnTo = nullptr) -> QString {
        dash->showConfiguration();
        TavrelConfigurationViewController* conf = dash->configurationController();
        if (!conf) return QStringLiteral("no configuration");
        conf->selectRow(2, 0);
        if (!driver->waitFor([&] { return conf->isPageOpen(); })) return QStringLiteral("no page");
        FormField* field = conf->openPage()->formFieldContainer().getFormFieldForID(QStringLiteral("enableFacebook"));
        const QString shown = field ? field->value().value_or(QStringLiteral("nothing")) : QStringLiteral("no switch");
        auto* control = field ? dynamic_cast<TavrelSwitchControl*>(field->tavrelControl()) : nullptr;
        if (turnTo && control && shown != QLatin1String(turnTo)) {
            QTest::mouseClick(control->controlSwitch(), Qt::LeftButton);
            driver->waitFor([&] { return nav()->rightItemButton()->isEnabled(); });
            QTest::mouseClick(nav()->rightItemButton(), Qt::LeftButton);
        } else {
            conf->cancelSettings();
        }
        driver->waitFor([&] { return !conf->isPageOpen(); });
        dash->hideConfiguration(false);
        return shown;
    };
    EXPECT_EQ(postingPage().toStdString(), "false");

    // Switched on: the network's sign-in opens, and its token is stored.
    EXPECT_EQ(postingPage("true").toStdString(), "false");
    ASSERT_TRUE(driver->waitFor([&] { return !browser->opened.isEmpty(); })) << "no sign-in to the network";
    ASSERT_TRUE(driver->waitFor([&] {
        const QString token = server->userServiceData("demo", "facebook", "ACCESS_TOKEN");
        return !token.isEmpty() && token != QLatin1String("invalid");
    })) << server->userServiceData("demo", "facebook", "ACCESS_TOKEN").toStdString();
    EXPECT_EQ(postingPage().toStdString(), "true");

    // Switched off: "invalid" on the server, and the switch off again.
    EXPECT_EQ(postingPage("false").toStdString(), "true");
    ASSERT_TRUE(driver->waitFor([&] { return server->userServiceData("demo", "facebook", "ACCESS_TOKEN") == "invalid"; }));
    EXPECT_EQ(postingPage().toStdString(), "false");
}

// A remembered user is signed in by itself at launch, with no sign-in
// panel. On a slow network the assistant meanwhile does not ask them to
// sign in with a name and a password, or to tap a button that is not there.
TEST_F(UserWalk, ARememberedUserSigningInByItselfIsNotAskedToSignIn) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard(true));

    // The next run of the program, against a server slow to answer a sign-in.
    server->switches().delayMs = 3000;
    server->switches().pathFilter = QStringLiteral("/sessions");
    Transcript::shared().clear();
    launchApp();
    QTest::qWait(2000);  // the sign-in still on its way
    for (QAbstractButton* b : app->window()->findChildren<QAbstractButton*>())
        EXPECT_FALSE(b->isVisible() && b->text() == QLatin1String("Sign Up")) << "the sign-in panel is up";
    ASSERT_TRUE(driver->waitFor([&] { return TavrelBrain::isUserLoggedIn() && tile(QStringLiteral("News")); }));
    const QString said = Transcript::shared().lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(said.contains(QStringLiteral("Please sign in"))) << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("Sign Up"))) << qPrintable(said);
}

// After "softer" or "slower" the assistant asks "how about now?" and says a
// sentence again to be heard at the new setting, the two texts joined; as
// eSpeak reads what the synthesiser kit hands it, the question ends before
// the sentence ("now" said as itself, not run into the next word).
TEST_F(UserWalk, HowAboutNowEndsBeforeTheSentenceSaidAgain) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const QString now = espeak::phonemes(QStringLiteral("now"));
    ASSERT_FALSE(now.isEmpty());
    for (const char* words : {"softer", "slower"}) {
        SCOPED_TRACE(words);
        const qsizetype before = synth->reads().size();
        driver->say(QString::fromLatin1(words));
        ASSERT_TRUE(driver->waitFor([&] {
            return synth->reads().mid(before).join(QLatin1Char('\n')).contains(QStringLiteral("how about now?"));
        })) << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
        for (const QString& sentence : synth->reads().mid(before)) {
            if (!sentence.startsWith(QStringLiteral("how about now?"))) continue;
            QString said;
            for (const SpeechSegment& s : parseInlineTags(sentence))
                if (s.kind == SpeechSegment::Text) said += espeak::phonemes(s.text) + QLatin1Char(' ');
            // "now" closes its sentence: its phonemes end a word.
            EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(now) + QStringLiteral("(\\s|$)")).match(said).hasMatch())
                << qPrintable(sentence) << " is said " << qPrintable(said);
        }
    }
}

// "more options" tells how to put the assistant to sleep and how to wake it,
// and what it tells holds: asleep, it hears nothing, its name included, and
// the microphone button (what the line names) wakes it to answer again.
TEST_F(UserWalk, MoreOptionsTellsTheWayToWakeTheAssistantThatWorks) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    const qsizetype before = synth->reads().size();
    driver->say(QStringLiteral("more options"));
    QString sleepLine;
    ASSERT_TRUE(driver->waitFor([&] {
        for (const QString& s : synth->reads().mid(before))
            if (s.contains(QStringLiteral("go to sleep"))) sleepLine = s;
        return !sleepLine.isEmpty();
    })) << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
    EXPECT_TRUE(sleepLine.contains(QStringLiteral("microphone"))) << qPrintable(sleepLine);
    EXPECT_FALSE(sleepLine.contains(QStringLiteral("\"tavrel\" to wake"), Qt::CaseInsensitive)) << qPrintable(sleepLine);

    // The long reading listens only for the name: called by it once it ends.
    ASSERT_TRUE(driver->waitFor([&] { return !vic->speechEngine()->isReading(); }));
    if (vic->listeningEngine()->hearsOnlyTheName()) driver->say(QStringLiteral("tavrel"));
    ASSERT_TRUE(driver->waitFor([&] {
        return !vic->listeningEngine()->hearsOnlyTheName() && !vic->listeningEngine()->doNotListen();
    }));
    driver->say(QStringLiteral("go to sleep"));
    ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->isEnabled(); }));
    driver->say(QStringLiteral("tavrel"));  // the name does not wake it
    EXPECT_FALSE(vic->listeningEngine()->isEnabled());

    TavrelBrain::userInitiateAction(0, 0);  // the microphone button
    ASSERT_TRUE(driver->waitFor([&] { return vic->listeningEngine()->isEnabled() && !vic->listeningEngine()->doNotListen(); }));
    const qsizetype awake = Transcript::shared().lines().size();
    driver->say(QStringLiteral("what time is it"));
    EXPECT_TRUE(driver->waitFor([&] {
        return conversationSince(awake).contains(QStringLiteral("Tavrel: It's"));
    })) << qPrintable(conversationSince(awake));
}

// "more options" said while a list of headlines is read: the reading gives
// way to the options, and the console's line for "more options" shows them
// (it showed "answered: -", the options counted as the list's).
TEST_F(UserWalk, MoreOptionsSaidOverAListIsAnsweredOnTheConsole) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
    ASSERT_TRUE(vic);
    QLoggingCategory::setFilterRules(QStringLiteral("tavrel.voice.info=true"));
    const auto rulesBack = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    test::ConsoleCapture console;
    // The list is read on opening and held at its second headline.
    std::atomic<bool> holdOne{true};
    synth->setHold([&](const QString& text) {
        return text.contains(QStringLiteral("City council approves")) && holdOne.exchange(false);
    });
    const auto unhold = qScopeGuard([&] { synth->setHold({}); });
    TavrelViewController* dashboard = top();
    driver->say(QStringLiteral("news"));
    ASSERT_TRUE(driver->waitFor([&] { return top() != dashboard && top()->model() && top()->model()->getTavrelItemsCount() > 0; }));
    TavrelViewController* sources = top();
    driver->say(QStringLiteral("world"));
    ASSERT_TRUE(driver->waitFor([&] { return top() != sources; }));
    ASSERT_TRUE(driver->waitFor([&] { return synth->holding(); })) << qPrintable(synth->reads().join(QLatin1Char('\n')));
    ASSERT_TRUE(driver->waitFor([&] { return !vic->listeningEngine()->doNotListen(); }));
    const qsizetype before = synth->reads().size();
    recognizer->completeWith(recognised(
        {hypothesis(QStringLiteral("more options"), 0.97f, QStringLiteral("vic"), QStringLiteral("vic"), QStringLiteral("1"))},
        false));
    ASSERT_TRUE(driver->waitFor([&] {
        return synth->reads().mid(before).join(QLatin1Char('\n')).contains(QStringLiteral("following Options"));
    })) << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
    const auto lineFor = [&] {
        for (const QString& line : console.lines())
            if (line.contains(QStringLiteral("heard: \"more options\""))) return line;
        return QString();
    };
    ASSERT_TRUE(test::waitFor([&] { return !lineFor().isEmpty(); }, 30000)) << qPrintable(console.lines().join(QLatin1Char('\n')));
    EXPECT_TRUE(lineFor().contains(QStringLiteral("answered: \"you can say the following Options:\""))) << qPrintable(lineFor());
    // The list's own line ends with what it had read.
    for (const QString& line : console.lines()) {
        if (line.contains(QStringLiteral("Harbour reopens"))) {
            EXPECT_FALSE(line.contains(QStringLiteral("Options"))) << qPrintable(line);
        }
    }
}

// An album read to its last track and then "next" with no album after it:
// the album is read again from its first track on, each track once, in
// order (not the last track first, then the others again).
TEST_F(UserWalk, NextOnTheLastAlbumReadsItsTracksFromTheFirst) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    driver->say(QStringLiteral("music"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->reads().join(QLatin1Char('\n')).contains(QStringLiteral("letters")); }));
    driver->say(QStringLiteral("a"));
    ASSERT_TRUE(driver->waitFor([&] { return synth->reads().join(QLatin1Char('\n')).contains(QStringLiteral("Ada Blue")); }));
    driver->say(QStringLiteral("ada blue"));
    TavrelViewController* albums = nullptr;
    ASSERT_TRUE(driver->waitFor([&] {
        albums = top();
        return albums && albums->titleText() == QStringLiteral("Ada Blue") && albums->model() &&
               albums->model()->getTavrelItemsCount() == 1;
    }));
    albums->selectItemAtIndex(0);
    auto pager = [&] { return top() ? dynamic_cast<HeaderBodyItemsView*>(top()->mainView()) : nullptr; };
    const QString last = QStringLiteral("Song 3 of Ada Blue");
    // The tracks read since `from`, in order (a sentence carries its pause after the name).
    auto tracksReadSince = [&](qsizetype from) {
        static const QRegularExpression track(QStringLiteral("^Song \\d of Ada Blue"));
        QStringList tracks;
        for (const QString& sentence : synth->reads().mid(from))
            if (const QRegularExpressionMatch m = track.match(sentence); m.hasMatch()) tracks << m.captured(0);
        return tracks;
    };
    // The scripted synthesiser finishes at once: the album is read through.
    ASSERT_TRUE(driver->waitFor([&] {
        return pager() && pager()->currentPage() && tracksReadSince(0).contains(last);
    })) << qPrintable(synth->reads().join(QLatin1Char('\n')));
    ASSERT_TRUE(driver->waitFor([&] { return pager()->currentPage()->selectedRowIndex() == 2; }));

    const qsizetype before = synth->reads().size();
    driver->say(QStringLiteral("next"));
    ASSERT_TRUE(driver->waitFor([&] { return tracksReadSince(before).contains(last); }))
        << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
    EXPECT_EQ(tracksReadSince(before).join(QStringLiteral(" | ")).toStdString(),
              "Song 1 of Ada Blue | Song 2 of Ada Blue | Song 3 of Ada Blue")
        << qPrintable(synth->reads().mid(before).join(QLatin1Char('\n')));
    EXPECT_EQ(pager()->currentPage()->selectedRowIndex(), 2);
}

// The sign-up panel filled wrongly, tapped and typed as a person does: each
// tapped field takes the keys although an earlier field's note reaches over
// it, the note of the field being typed into shows whole, and Cancel, under
// the last note, goes back to the sign-in panel.
TEST_F(UserWalk, TheSignUpNotesLeaveTheFieldsAndCancelWithinReach) {
    auto* login = dynamic_cast<LoginViewController*>(app->loginController());
    ASSERT_TRUE(login);
    ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown() && login->currentPanel() == login->loginView(); }));
    // A modal alert an earlier run of the application left open (the
    // Facebook one outlives it) would take every press.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = dynamic_cast<TavrelAlert*>(w); alert && alert->isVisible()) alert->hide();
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // A press where a finger would land: whatever lies on top takes it.
    const auto press = [&](QWidget* target) {
        const QPoint at = target->mapTo(window(), target->rect().center());
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    };
    press(login->loginView()->newUserBtn());
    TavrelRegisterView* reg = login->registerView();
    ASSERT_TRUE(driver->waitFor([&] { return login->currentPanel() == reg; }));

    // Then back to fields already refused, without typing.
    const struct {
        FormField* field;
        const char* typed;
    } steps[] = {{reg->usernameField(), "ab"},    {reg->emailField(), "notanemail"}, {reg->passField(), "pw"},
                 {reg->confirmField(), "px"},     {reg->usernameField(), ""},        {reg->emailField(), ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.field->labelText().toStdString() + " \"" + step.typed + "\"");
        press(step.field->tavrelControl());
        ASSERT_TRUE(step.field->isFirstResponder()) << "the tap did not reach the field";
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(step.typed));
        ASSERT_TRUE(driver->waitFor([&] { return step.field->errorNote() && step.field->errorNote()->isVisible(); }));
        QLabel* note = step.field->errorNote();
        EXPECT_EQ(note->visibleRegion().boundingRect(), note->rect())
            << "the note \"" << note->text().toStdString() << "\" is cut off";
    }
    press(reg->cancelBtn());
    EXPECT_TRUE(driver->waitFor([&] { return login->currentPanel() == login->loginView(); })) << "Cancel is covered";

    // Opened again, the panel is empty and says nothing about what was typed before.
    press(login->loginView()->newUserBtn());
    ASSERT_TRUE(driver->waitFor([&] { return login->currentPanel() == reg; }));
    for (const auto& step : steps) {
        EXPECT_EQ(step.field->value().value_or(QString()), QString()) << step.field->labelText().toStdString();
        EXPECT_FALSE(step.field->errorNote() && step.field->errorNote()->isVisible())
            << step.field->labelText().toStdString() << ": " << step.field->errorNote()->text().toStdString();
    }
}

// The sample world with the Jokes skill switched on.
class UserWalkWithJokes : public UserWalk {
protected:
    QString worldData() override {
        const QString dir = copyOfSampleWorld();
        showJokesSkill(dir);
        return dir;
    }
};

// Jokes paged with "next": the bar keeps the screen's title "Jokes", as
// when it opened (a joke has no title of its own for the bar; it went blank).
TEST_F(UserWalkWithJokes, TheJokesTitleStaysInTheBarAsTheyArePaged) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("Jokes")); }));
    QTest::mouseClick(tile(QStringLiteral("Jokes")), Qt::LeftButton);
    auto pager = [&] { return top() ? dynamic_cast<HeaderBodyView*>(top()->mainView()) : nullptr; };
    auto question = [&] {
        HeaderBodySingleItemView* page = pager() ? pager()->currentPage() : nullptr;
        return page && !page->headerDataArray().isEmpty() ? page->headerDataArray().first() : QString();
    };
    ASSERT_TRUE(driver->waitFor([&] { return !question().isEmpty(); }));
    EXPECT_EQ(nav()->titleButton()->fullText(), "Jokes");
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    for (const char* words : {"next", "next"}) {
        const QString before = question();
        SCOPED_TRACE(before.toStdString());
        typeInConsole(QString::fromLatin1(words));
        ASSERT_TRUE(driver->waitFor([&] { return !question().isEmpty() && question() != before; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(nav()->titleButton()->fullText(), "Jokes");
    }
}

// A typed prompt (the question box, Send Feedback) keeps the assistant's
// window for itself, not the console beside it: what the user types there
// while the prompt is up reaches the conversation, not the prompt's text.
// The words wait until the prompt has gone: "log out" typed then does not
// sign out from under the prompt, it does once the prompt is answered.
TEST_F(UserWalk, AnOpenPromptLeavesTheConsoleToTypeIn) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(openTypedConsole());
    const struct {
        const char* name;
        void (*open)();
    } prompts[] = {{"the question box", &TavrelBrain::askQuestion}, {"Send Feedback", &TavrelBrain::getUserFeedback}};
    for (const auto& prompt : prompts) {
        SCOPED_TRACE(prompt.name);
        prompt.open();
        QPointer<TavrelAlert> alert;
        ASSERT_TRUE(driver->waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<TavrelAlert*>(w); a && a->isVisible()) alert = a;
            return alert != nullptr;
        }));
        // Typed as the window system hands keys over, which holds them back
        // from a window a modal one blocks.
        QApplication::setActiveWindow(typedConsole.get());
        typedConsole->commandField()->setFocus();
        for (const char c : std::string("log out")) QTest::keyClick(typedConsole->windowHandle(), c);
        QTest::keyClick(typedConsole->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(typedConsole->commandField()->text().isEmpty());
        EXPECT_TRUE(Transcript::shared().lines().contains(QStringLiteral("You: log out")))
            << qPrintable(Transcript::shared().lines().join(QLatin1Char('\n')));
        // Once the prompt's own sentence has been said, the words still wait.
        auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC());
        ASSERT_TRUE(vic);
        ASSERT_TRUE(driver->waitFor([&] { return !vic->isNonIntrruptActive(); }));
        QTest::qWait(300);
        EXPECT_TRUE(ShellVoice::shared().holdsTypedWords())
            << qPrintable(Transcript::shared().lines().join(QLatin1Char('\n')));
        EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
        EXPECT_TRUE(alert && alert->isVisible());
        // The assistant's own window stays behind the box: a tap on a skill opens nothing.
        TavrelViewController* before = top();
        TavrelIconLabelView* news = tile(QStringLiteral("News"));
        ASSERT_TRUE(news);
        QWidget* assistant = news->window();
        const QPoint at = news->mapTo(assistant, news->rect().center());
        QTest::mouseClick(assistant->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(300);
        EXPECT_EQ(top(), before);
        alert->dismissWithClickedButtonIndex(0, true);  // Cancel
        ASSERT_TRUE(driver->waitFor([&] { return !alert || !alert->isVisible(); }));
        // Once it has gone, the words are taken.
        ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
        Transcript::shared().clear();
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    }
}
