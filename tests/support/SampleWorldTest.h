#pragma once
// The end-to-end tests' world: the sample server in-process on free
// 127.0.0.1 ports with the deployment settings pointed at it, temporary
// documents and resources, and the coordinator with the data layer, the
// typed voice (commands typed into the listening agent take the spoken
// road) and a dialog factory that records. No animations: every transition
// completes at once.
//
// A test extends it:
//   class MyEndToEnd : public test::SampleWorldTest {
//       void setUpWorld() override {          // its own layouts and hooks
//           SampleWorldTest::setUpWorld();
//           registerListLayouts();
//       }
//       QString worldData() override {        // another sample world
//           const QString dir = copyOfSampleWorld();
//           editWorldFile(dir, "skills/1-news.xml", {{"from", "to"}});
//           return dir;
//       }
//   };
//   TEST_F(MyEndToEnd, ...) { signIn(); server->switches().errorStatus = 401; ... }
// The whole application instead of the coordinator alone: AppWorldTest.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "SampleServer.h"
#include "brain/core/DataBridges.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/language/PersonalityServices.h"
#include "core/Settings.h"
#include "data/models/UserModel.h"
#include "data/net/QtHttpClient.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"
#include "ui/kit/Kit.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/shell/ShellVoice.h"

namespace tavrel::test {

class SampleWorldTest : public ::testing::Test {
private:
    QTemporaryDir worldCopy_;  // outlives the server that serves it

protected:
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        server = std::make_unique<sample::SampleServer>(worldData());
        ASSERT_TRUE(server->isValid()) << server->errorString().toStdString();
        ASSERT_TRUE(server->listen(0, 0));
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server->httpPort());
        s.setOverride("server/httpsPort", server->httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
        if (auto* client = dynamic_cast<QtHttpClient*>(HttpClient::shared())) client->reloadTrust();
        setUpWorld();
    }

    void TearDown() override {
        tearDownWorld();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
        DeploymentSettings::instance().clearOverrides();
    }

    // What lives on the server: the folder of the sample data it serves;
    // empty for the shipped fixtures (changes then stay in memory).
    virtual QString worldData() { return {}; }

    // What runs against the server, once it listens; a test adds its own
    // layouts and hooks around the base's.
    virtual void setUpWorld() {
        kit::setAnimationScale(0);
        BrainServices services;
        useDataLayer(services);
        installPersonalityServices(services);
        services.makeVoiceInteractionController = [] { return ShellVoice::shared().makeController(SoundDevices{}); };
        dialogs = std::make_shared<fakes::FakeDialogFactory>(journal, nullptr);
        services.dialogs = dialogs;
        TavrelBrain::setServices(std::move(services));
        TavrelModel::registerKinds();
    }
    virtual void tearDownWorld() {
        nav.reset();
        userModel.reset();
        TavrelBrain::finalizeClass();
        TavrelBrain::setServices({});
        TavrelBrain::reset();
        kit::setAnimationScale(1);
    }

    // Signs in as the login screen does, and tells the coordinator.
    void signIn(const QString& userName = QStringLiteral("demo"), const QString& password = QStringLiteral("tavrel-demo")) {
        userModel = std::make_unique<UserModel>();
        auto user = std::make_shared<User>();
        user->setUserName(userName);
        user->setPassword(password);
        userModel->loginUser(user);
        ASSERT_TRUE(waitFor([&] { return TavrelSession::getUsername() == userName; }, 20000));
        TavrelBrain::userDidFinishLogin(false);
    }

    // The skill screens' navigation, as the application shows it.
    void showNavigation() {
        nav.reset(TavrelNavigationController::initTavrelNavController());
        nav->resize(320, 480);
        nav->show();
    }

    // The grid of the top screen, and the labels of its tiles on screen.
    SpacedGridView* topGrid() {
        auto* c = nav ? nav->topViewController() : nullptr;
        return c ? dynamic_cast<SpacedGridView*>(c->mainView()) : nullptr;
    }
    QStringList topLabels() {
        QStringList out;
        if (SpacedGridView* g = topGrid())
            for (auto* tile : g->tilesOnPage(g->currentPage())) out << tile->labelText();
        return out;
    }

    // For worldData(): a copy of the shipped sample data to edit.
    QString copyOfSampleWorld() {
        EXPECT_TRUE(copyDirectory(sample::SampleServer::defaultDataDir(), worldCopy_.path()));
        return worldCopy_.path();
    }
    // Replaces each `from` with its `to` in a file of a copied world.
    static void editWorldFile(const QString& dataDir, const QString& file,
                              const QList<QPair<QByteArray, QByteArray>>& replacements) {
        const QString path = dataDir + '/' + file;
        QByteArray text = readFile(path);
        for (const auto& [from, to] : replacements) {
            EXPECT_TRUE(text.contains(from)) << file.toStdString() << " has no " << from.toStdString();
            text.replace(from, to);
        }
        EXPECT_TRUE(writeFile(path, text)) << path.toStdString();
    }
    // The Jokes skill, hidden in the shipped world, shown in a copied one.
    static void showJokesSkill(const QString& dataDir) {
        editWorldFile(dataDir, "skills/4-jokes.xml",
                      {{"<attribute refID=\"hidden\"><value>true</value></attribute>",
                        "<attribute refID=\"hidden\"><value>false</value></attribute>"}});
    }

    TempFolders folders{true};  // the resources copied: the tutorial's content version ("demo.ver") with them
    std::unique_ptr<sample::SampleServer> server;
    std::shared_ptr<fakes::Journal> journal = std::make_shared<fakes::Journal>();
    std::shared_ptr<fakes::FakeDialogFactory> dialogs;
    std::unique_ptr<UserModel> userModel;
    std::unique_ptr<TavrelNavigationController> nav;
};

}  // namespace tavrel::test
