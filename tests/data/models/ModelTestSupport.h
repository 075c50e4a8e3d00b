/*
 * Gives the model tests a signed-in session on fake network objects and ways to look at what a
 * model did. A request a model starts ends up in the fake HTTP client, and lastSent() turns the
 * newest one into a Sent with path and query split out. What the model announces is caught by a
 * NotificationLog, which has to be created before the action under test, as it records only from
 * then on. Session, cache and settings are process-wide, so the fixture clears them both before
 * and after each test.
 */
#pragma once
#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>
#include <ostream>

#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/testing/ModelFakes.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"

// gtest finds PrintTo through the namespace of the argument type, so these overloads stay outside
// tavrel::test.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavrel::test {

// One request as the server would see it.
struct Sent {
    QString method;
    QString path;  // below the server's base path, as encoded
    QUrlQuery query;
    QByteArray body;
    bool secure = false;
    bool has(const char* key) const { return query.hasQueryItem(QString::fromLatin1(key)); }
    // Returns an empty string both for a missing key and for an empty value; has() tells the two
    // apart.
    QString param(const char* key) const { return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }
};

inline Sent sent(const HttpFetch& fetch) {
    Sent s;
    const QUrl url = QUrl::fromEncoded(fetch.request().url);
    s.method = fetch.request().method;
    s.secure = url.scheme() == QLatin1String("https");
    // Kept percent-encoded so a test can check the escaping of path parts.
    s.path = url.path(QUrl::FullyEncoded);
    const QString base = QStringLiteral("/Pelmora/rest");
    // For example, "/Pelmora/rest/skills" becomes "/skills"; a path outside the base is left
    // whole.
    if (s.path.startsWith(base)) s.path = s.path.mid(base.size());
    s.query = QUrlQuery(url);
    s.body = fetch.request().body;
    return s;
}

// Every notification a model posts, in order.
class NotificationLog {
public:
    struct Entry {
        QString name;
        QVariantMap userInfo;
        QString index() const { return userInfo.value(QStringLiteral("itemIndex")).toString(); }
    };
    explicit NotificationLog(const void* object) {
        NotificationCenter::defaultCenter().addObserver(this, QString(), object,
                                                        [this](const Notification& n) {
                                                            entries.append({n.name, n.userInfo});
                                                        });
    }
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    // The registered callback holds this, so a copy would have no registration and would record
    // nothing.
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;
    QStringList names() const {
        QStringList n;
        for (const Entry& e : entries) n.append(e.name);
        return n;
    }
    QList<Entry> entries;
};

// A signed-in user "demo" (session "S1", password "pw") on a fake server,
// with fresh documents and resources folders.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever an earlier test left behind; it has to come before signIn, which stores
        // the new user in the session.
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        auto& s = DeploymentSettings::instance();
        s.setOverride(QStringLiteral("server/host"), QStringLiteral("srv.test"));
        signIn(true);
        netsession::setActiveToken(QStringLiteral("TOK"));
    }
    void TearDown() override {
        DeploymentSettings::instance().clearOverrides();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }
    // Replaces the session's user, so a test can call it again with false to run without
    // advertising.
    UserPtr signIn(bool adEnabled) {
        auto user = std::make_shared<User>();
        user->setUserName(QStringLiteral("demo"));
        user->setSessionId(QStringLiteral("S1"));
        user->setPassword(QStringLiteral("pw"));
        user->setFirstName(QStringLiteral("Dana"));
        user->setCountry(QStringLiteral("3"));
        auto prefs = std::make_shared<UserPreferences>();
        prefs->setAdEnabled(adEnabled);
        user->setPreferences(prefs);
        TavrelSession::setUser(user);
        return user;
    }
    fakes::FakeHttpClient& http() { return net.http; }
    Sent lastSent() { return sent(net.http.last()); }

    TempFolders folders{true};
    fakes::InstalledFakes net;
    fakes::InstalledModelFakes hooks;
};

}  // namespace tavrel::test
