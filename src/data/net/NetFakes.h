/*
 * Lets a test play the server, the dialogs, the advertisement and the device around the request
 * layer. InstalledFakes registers one fake of each kind. Code under test then creates fetches
 * through the fake client, and the test picks one from its list and answers it. The other fakes
 * mostly record their calls in public fields, which the test reads afterwards or sets beforehand
 * to steer the answers.
 */
#pragma once
// Recording stand-ins for the server client's collaborators, for tests of
// this layer and of the layers above it. Header only.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "data/net/HttpClient.h"
#include "data/net/NetHooks.h"

namespace tavrel::fakes {

// An HTTP client whose fetches wait until the test answers them.
class FakeHttpClient : public HttpClient {
public:
    // Opens the protected finish functions to the test. An answer given before start() or after
    // stop() is dropped by the base class, so check started when a delegate seems not to be
    // called.
    class Fetch : public HttpFetch {
    public:
        using HttpFetch::HttpFetch;
        bool started = false;
        bool stoppedByCaller = false;
        // The delegate runs inside this call, so its effects can be checked as soon as it returns.
        void succeed(const QByteArray& body, const HttpHeaders& headers = {}) { finishWithSuccess(headers, body); }
        void succeedXml(const QByteArray& body) {
            HttpHeaders h;
            h.add(QStringLiteral("Content-Type"), QStringLiteral("text/xml; charset=utf-8"));
            finishWithSuccess(h, body);
        }
        // The error's transport stays None, so whatever the code, the failure looks like an HTTP
        // status from the server. To imitate a lost connection, a test needs an HttpError with
        // transport set.
        void fail(int code, const QByteArray& body = {}, const QString& description = QStringLiteral("failed")) {
            HttpError e;
            e.code = code;
            e.description = description;
            e.data = body;
            finishWithError({}, e);
        }

    protected:
        void doStart() override { started = true; }
        // Reached only while the fetch is running. A fetch stopped before its start or after its
        // answer leaves this false, though wasStopped() is true.
        void doStop() override { stoppedByCaller = true; }
    };

    std::shared_ptr<HttpFetch> createFetch(const HttpRequest& request) override {
        auto f = std::make_shared<Fetch>(request);
        // The list shares ownership, so a test can still inspect a fetch that the request layer
        // has dropped.
        fetches.push_back(f);
        return f;
    }

    // Needs at least one fetch, as back() on an empty vector is undefined. at() throws for a bad
    // index instead.
    Fetch& last() { return *fetches.back(); }
    std::shared_ptr<Fetch> at(std::size_t i) { return fetches.at(i); }
    // Returns a copy, so a test can answer these in a loop even if a handler creates further
    // fetches.
    std::vector<std::shared_ptr<Fetch>> running() const {
        std::vector<std::shared_ptr<Fetch>> r;
        for (const auto& f : fetches)
            if (f->isRunning()) r.push_back(f);
        return r;
    }

    std::vector<std::shared_ptr<Fetch>> fetches;
};

class FakeCoordinator : public CoordinatorHooks {
public:
    struct Shown {
        int id;
        DialogRequest request;
    };
    int holds = 0;          // taken minus released
    int holdsTaken = 0;
    QList<Shown> dialogs;   // every showing, in order
    QList<int> hidden;
    bool navigationMode = false;
    QList<QPair<int, double>> emotions;

    void aBlockingUIAlertWillBeShownBy(const void*) override { ++holds, ++holdsTaken; }
    void aBlockingUIAlertWillBeHiddenBy(const void*) override { --holds; }
    int presentDialog(const DialogRequest& request) override {
        // The id is the dialog's position counted from 1: the first gets 1, the second 2. It is
        // never 0, which Communicator keeps for no loading message. Clearing dialogs during a test
        // would hand out ids again that hidden may already hold.
        dialogs.append({int(dialogs.size()) + 1, request});
        return int(dialogs.size());
    }
    void hideDialog(int dialog) override { hidden.append(dialog); }
    bool isNavigationMode() const override { return navigationMode; }
    void increaseEmotionParameter(int parameter, double percentage) override { emotions.append({parameter, percentage}); }

    // Dialogs shown and not hidden.
    QList<DialogRequest> visibleDialogs() const {
        QList<DialogRequest> v;
        for (const auto& s : dialogs)
            if (!hidden.contains(s.id)) v.append(s.request);
        return v;
    }
};

class FakeAlerts : public AlertHooks {
public:
    QList<int> versionAlerts;
    QList<TermsOfUseRequest> terms;
    int loginWindows = 0;
    int terminations = 0;
    void versionAlert(int kind) override { versionAlerts.append(kind); }
    // Only records the request. The prompt stays unanswered until the test acts on it.
    void showTermsOfUse(const TermsOfUseRequest& request) override { terms.append(request); }
    bool showLoginWindow() override {
        ++loginWindows;
        return true;
    }
    void terminateApplication() override { ++terminations; }
};

class FakeAnnouncements : public AnnouncementHooks {
public:
    QStringList inserted;
    void insertAnnouncement(const QString& text) override { inserted.append(text); }
};

class FakeAdPlayback : public AdPlaybackHooks {
public:
    // Plays for this many more questions; -1 forever.
    mutable int playingFor = 0;
    mutable int asked = 0;
    // With playingFor at 2, the answers are true, true, false, and asked ends at 3. The counters
    // are mutable because the hook is const.
    bool isAdPlaying() const override {
        ++asked;
        if (playingFor < 0) return true;
        if (playingFor == 0) return false;
        --playingFor;
        return true;
    }
};

// Fixed answers, so that what is built from them does not vary with the machine running the tests.
class FakeDeviceInfo : public DeviceInfoHooks {
public:
    QString type = QStringLiteral("TestPhone");
    QString os = QStringLiteral("12.1");
    QString version = QStringLiteral("2.0");
    int tzSeconds = 0;
    QString deviceType() const override { return type; }
    QString osVersion() const override { return os; }
    QString clientVersion() const override { return version; }
    int timeZoneOffsetSeconds() const override { return tzSeconds; }
};

// Installs a full set of fakes for its lifetime.
class InstalledFakes {
public:
    InstalledFakes() {
        NetHooks::setCoordinator(&coordinator);
        NetHooks::setAlerts(&alerts);
        NetHooks::setAnnouncements(&announcements);
        NetHooks::setAdPlayback(&ads);
        NetHooks::setDeviceInfo(&device);
        HttpClient::setShared(&http);
    }
    // The body runs before the members are destroyed, so the hooks are cleared while the fakes
    // still exist. They are set to null, not to their former values, so an inner instance that
    // ends also uninstalls an outer one.
    ~InstalledFakes() {
        NetHooks::setCoordinator(nullptr);
        NetHooks::setAlerts(nullptr);
        NetHooks::setAnnouncements(nullptr);
        NetHooks::setAdPlayback(nullptr);
        NetHooks::setDeviceInfo(nullptr);
        HttpClient::setShared(nullptr);
    }
    // A copy's destructor would clear the hooks while the first instance was still in use.
    InstalledFakes(const InstalledFakes&) = delete;
    InstalledFakes& operator=(const InstalledFakes&) = delete;

    FakeHttpClient http;
    FakeCoordinator coordinator;
    FakeAlerts alerts;
    FakeAnnouncements announcements;
    FakeAdPlayback ads;
    FakeDeviceInfo device;
};

}  // namespace tavrel::fakes
