/*
 * Stands in for the network by recording what it is asked and answering only when the test says
 * so. Logins and graph calls are stored with their delegates. The test then ends them with
 * finishLogin() or cancelLogin(), and with loadLast() or failLast(), which call the delegates
 * directly on the test's thread. Session validity is judged against the settable `now`, so expiry
 * never depends on the real clock.
 */
#pragma once
// A recording social-network client for tests of its users. Header only.
#include <QList>
#include <QStringList>

#include "platform/social/SocialClient.h"

namespace tavrel::fakes {

class FakeSocialClient : public SocialNetworkClient {
public:
    struct Call {
        SocialRequest request;
        SocialRequestDelegate* delegate = nullptr;
    };

    QString appId() const override { return appIdValue; }
    void authorize(const QStringList& permissions, SocialSessionDelegate* delegate) override {
        authorizeCalls.append(permissions);
        loginDelegate = delegate;
    }
    void logout(SocialSessionDelegate* delegate) override {
        ++logouts;
        token.clear();
        expiry = QDateTime();
        if (delegate && reportsLogout) delegate->fbDidLogout();
    }
    // The comparison is strict: after finishLogin() at 12:00 the expiry is 13:00, so moving `now`
    // to 12:59 keeps the session and 13:00 exactly ends it.
    bool isSessionValid() const override { return !token.isEmpty() && expiry.isValid() && expiry > now; }
    QString accessToken() const override { return token; }
    void setAccessToken(const QString& t) override { token = t; }
    QDateTime expirationDate() const override { return expiry; }
    void setExpirationDate(const QDateTime& d) override { expiry = d; }
    void requestWithGraphPath(const SocialRequest& request, SocialRequestDelegate* delegate) override {
        requests.append({request, delegate});
    }
    bool handleOpenURL(const QUrl& url) override {
        openedUrls.append(url);
        return handleOpenUrlAnswer;
    }

    // The test plays the network.
    void finishLogin(const QString& newToken) {
        // Token and expiry are set before the delegate is told, so a callback that asks
        // isSessionValid() already sees the new session.
        token = newToken;
        expiry = now.addSecs(3600);
        if (auto* d = loginDelegate) loginDelegate = nullptr, d->fbDidLogin();
    }
    void cancelLogin() {
        // The delegate is cleared before the call, so a login started from inside the callback
        // keeps its own delegate.
        if (auto* d = loginDelegate) loginDelegate = nullptr, d->fbDidNotLogin(true);
    }
    void loadLast(const QVariant& result = QVariantMap{{QStringLiteral("id"), QStringLiteral("1")}}) {
        // Needs at least one recorded request with a delegate. The call is copied because the
        // callback may send another request, and growing the list could invalidate a reference
        // into it.
        const Call c = requests.last();
        c.delegate->requestDidReceiveResponse(c.request, 200);
        c.delegate->requestDidLoad(c.request, result);
    }
    void failLast(const QString& type, const QString& message) {
        const Call c = requests.last();
        SocialError e;
        e.httpStatus = 400;
        e.userInfo.insert(QStringLiteral("error"),
                          QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("message"), message}});
        c.delegate->requestDidFailWithError(c.request, e);
    }

    QString appIdValue = QStringLiteral("tavrel-app");
    QString token;
    QDateTime expiry;
    QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    QList<QStringList> authorizeCalls;
    SocialSessionDelegate* loginDelegate = nullptr;
    int logouts = 0;
    bool reportsLogout = true;  // false: a client that never reports the logout back
    QList<Call> requests;
    QList<QUrl> openedUrls;
    bool handleOpenUrlAnswer = true;
};

}  // namespace tavrel::fakes
