#include "SampleServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>
#include <cmath>

#include "HttpFrontend.h"
#include "Replies.h"
#include "SampleStore.h"
#include "StandIns.h"
#include "core/DataDirs.h"
#include "core/Log.h"

namespace tavrel::sample {

// Names compare without regard to case and the first match wins. An absent header and an empty one
// both give an empty array, which is why callers test isEmpty().
QByteArray SampleRequest::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}

namespace {

const char* kLog = "SampleServer";

// Letters and digits of any script pass, blanks only inside the name. A slash is refused, so a
// registered name fits in one path segment. The length counts UTF-16 units, from 3 to 64.
bool isValidUserName(const QString& name) {
    if (name.size() < 3 || name.size() > 64 || name.trimmed() != name) return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
              c == QLatin1Char('@') || c == QLatin1Char(' ')))
            return false;
    }
    return true;
}

// The labels an account may carry from a request. registerUser and updateUser drop other labels
// silently, apart from the password and the two "Enabled" flags they name themselves.
const QStringList kProfileLabels = {
    QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("emailAddress"), QStringLiteral("country"),
    QStringLiteral("state"),     QStringLiteral("city"),     QStringLiteral("zipCode"),      QStringLiteral("dateOfBirth"),
    QStringLiteral("education"), QStringLiteral("ethnicity"), QStringLiteral("fieldOfStudy"), QStringLiteral("gender"),
    QStringLiteral("hhi"),       QStringLiteral("interest"), QStringLiteral("job"),          QStringLiteral("maritalStatus"),
    QStringLiteral("religion")};

}  // namespace

// The protocol's handlers; one per request, on the main thread.
class Exchange {
public:
    // Keeps references to the store, the switches and the request, so an Exchange must not outlive
    // them; handle() builds it on the stack for one run(). The segments arrive percent-decoded.
    Exchange(SampleStore& store, TestSwitches& switches, const SampleRequest& request, QStringList segments)
        : store_(store), persistent_(switches), req_(request), seg_(std::move(segments)) {}

    SampleReply run();

private:
    SampleReply rest();
    SampleReply users();
    SampleReply login(const QString& name);
    SampleReply registerUser(const QString& name);
    SampleReply resetPassword(const QString& name);
    SampleReply updateUser();
    SampleReply validateSession(const QString& sessionId);
    SampleReply skills();
    SampleReply updateSkill(const QString& skillId);
    SampleReply sourcesRoute(const QString& skillId, const QStringList& tail);
    SampleReply itemsRoute(const QString& skillId, const QString& sourceId, const QStringList& tail);
    SampleReply itemList(const QString& key, const QString& lastId);
    SampleReply commentsRoute(const QString& key, const QString& itemId, const QString& commentId);
    SampleReply storeService(const QString& service);
    SampleReply shareItem(XmlElement item, const QString& id);
    SampleReply answerQuestion();
    SampleReply feedback();
    SampleReply acceptTerms();
    SampleReply serviceForm(const QString& path);
    SampleReply captcha();
    SampleReply file(const QStringList& segments);
    SampleReply geo();
    SampleReply social();

    // Gives a refusal to send, or nothing when the request may go on. In the second case user_ and
    // session_ are set.
    std::optional<SampleReply> authenticate(const QString& pathUser);
    std::optional<SampleReply> checkCaptcha();
    SampleReply signedIn(UserRecord& user);
    void appendUser(XmlElement parent, const UserRecord& user, const QString& sessionId);
    QList<ItemDoc> filtered(const QList<ItemDoc>& list) const;
    const SkillFixture* skill(const QString& id) const;
    void decorate(SampleReply& reply) const;
    // Evaluated afresh at each call, because signingIn_ can change between run() and decorate().
    TestSwitches effectiveSwitches() const;
    bool standingSwitchesApply() const;

    SampleStore& store_;
    TestSwitches& persistent_;
    const SampleRequest& req_;
    QStringList seg_;
    // Both pointers lead into the store's containers and are null until the request is
    // authenticated. signedIn sets user_ alone, so code it reaches must not use session_.
    UserRecord* user_ = nullptr;
    Session* session_ = nullptr;
    // Keeps the reply that accepts the terms from asking for them again, even when a request
    // header switches new terms on.
    bool acceptingTerms_ = false;
    // Set by signedIn; it lets a standing announcement through when decorate looks at the switches
    // again.
    bool signingIn_ = false;
};

// A count of 0 means the standing switches are used up, a positive one counts down in run(), and a
// negative one has no limit. The filter is a plain substring of the decoded path: "/users/ann"
// matches "/Pelmora/rest/users/ann/skills".
bool Exchange::standingSwitchesApply() const {
    return persistent_.remaining != 0 &&
           (persistent_.pathFilter.isEmpty() || (QLatin1Char('/') + seg_.join(QLatin1Char('/'))).contains(persistent_.pathFilter));
}

TestSwitches Exchange::effectiveSwitches() const {
    // Starts from the standing switches or from defaults, then lets the request's own headers
    // override single values. A header works even when the standing switches are used up or
    // filtered out.
    TestSwitches s = standingSwitchesApply() ? persistent_ : TestSwitches{};
    // A standing announcement comes once per sign-in, not with every reply.
    if (!signingIn_) s.announcement.clear();
    // Header values are percent-decoded, so they can carry text outside ASCII.
    const auto h = [this](const char* name) { return QUrl::fromPercentEncoding(req_.header(name)); };
    if (!req_.header("X-Tavrel-Test-Version-Rule").isEmpty()) s.versionRule = h("X-Tavrel-Test-Version-Rule");
    if (!req_.header("X-Tavrel-Test-Patch-Version").isEmpty()) s.patchVersion = h("X-Tavrel-Test-Patch-Version");
    // Comes after the clearing above, so an announcement asked for by header is added to replies
    // other than sign-ins too.
    if (!req_.header("X-Tavrel-Test-Announcement").isEmpty()) s.announcement = h("X-Tavrel-Test-Announcement");
    if (!req_.header("X-Tavrel-Test-Announcement-Viewable").isEmpty())
        s.announcementViewable = h("X-Tavrel-Test-Announcement-Viewable") == QLatin1String("true");
    // A header with a false value switches a standing newTerms off for this one request.
    if (!req_.header("X-Tavrel-Test-New-Terms").isEmpty()) s.newTerms = isBooleanTrue(h("X-Tavrel-Test-New-Terms"));
    // Bounds the wait to 30 seconds: "99999" becomes 30000, while "-5" and "abc" become 0.
    if (!req_.header("X-Tavrel-Test-Delay-Ms").isEmpty())
        s.delayMs = qBound(0, h("X-Tavrel-Test-Delay-Ms").toInt(), 30000);
    // Text that is not a number gives 0, which matches no error range in run() and so lifts a
    // standing error for this request.
    if (!req_.header("X-Tavrel-Test-Error").isEmpty()) s.errorStatus = h("X-Tavrel-Test-Error").toInt();
    return s;
}

// The simulated page and errors are tried before the routes, so a request answered by them reaches
// no handler and changes no stored data apart from the switch count.
SampleReply Exchange::run() {
    // Taken before a handler runs, so the error, delay and hold used here are those in force when
    // the request came in, even if the handler changes the switches.
    const TestSwitches sw = effectiveSwitches();
    SampleReply reply;
    if (sw.webPage) {
        reply = textReply(200, "<!DOCTYPE html><html><head><title>Sign in to the network</title></head>"
                               "<body><p>Accept the terms of this network to go on.</p></body></html>\n",
                          "text/html; charset=utf-8");
    } else if (sw.errorStatus == 401) {
        // Uses the same reply as a real unknown session, so the client takes its normal sign-in
        // path.
        reply = signedOutReply();  // as a session the server has forgotten
    } else if (sw.errorStatus >= 400 && sw.errorStatus <= 599) {
        reply = errorReply(sw.errorStatus, QStringLiteral("Server error"),
                           QStringLiteral("The server could not do that just now (test error %1).").arg(sw.errorStatus));
    } else if (seg_.size() >= 2 && seg_[0] == QLatin1String("Pelmora") && seg_[1] == QLatin1String("rest")) {
        // Must stand before the plain "Pelmora" branch, which would otherwise look for a file
        // named "rest/...".
        reply = rest();
        decorate(reply);
    } else if (!seg_.isEmpty() && seg_[0] == QLatin1String("Pelmora")) {
        reply = file(seg_.mid(1));
    } else if (!seg_.isEmpty() && seg_[0] == QLatin1String("geo")) {
        reply = geo();
    } else if (!seg_.isEmpty() && seg_[0] == QLatin1String("social")) {
        reply = social();
    } else if (seg_.isEmpty()) {
        reply = textReply(200, "Tavrel sample server\n");
    } else if (seg_.size() == 1 && seg_[0] == QLatin1String("store")) {
        // Where the assistant's store and web-site links lead by default.
        reply = textReply(200, "<!DOCTYPE html><html><head><title>Tavrel</title></head><body><h1>Tavrel</h1>"
                               "<p>This is the sample server's stand-in for the store page.</p></body></html>\n",
                          "text/html; charset=utf-8");
    } else {
        reply = textReply(404, "Not found\n");
    }
    // Replies about an account change from one request to the next: never
    // kept by a cache. Fixture files may be.
    const bool isFile = seg_.size() >= 2 && seg_[0] == QLatin1String("Pelmora") && seg_[1] != QLatin1String("rest");
    if (!isFile || reply.status != 200)
        reply.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    // The C locale gives the English day and month names HTTP asks for, and the time has to be UTC
    // because "GMT" is a literal in the format.
    reply.headers.append({QByteArrayLiteral("Date"), QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                                          QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()});
    reply.delayMs = sw.delayMs;
    reply.hold = sw.hold;
    // Looks at the stored switches and not at sw, so values that came by header do not use up the
    // count.
    const TestSwitches& p = persistent_;
    const bool standing = !p.versionRule.isEmpty() || !p.patchVersion.isEmpty() || !p.announcement.isEmpty() ||
                          p.newTerms || p.delayMs > 0 || p.errorStatus > 0 || p.hold || p.webPage;
    // Has to follow decorate, which checks the count again: with one reply remaining, counting
    // earlier would strip its marks. A count of 2 goes to 1, then 0, and the third matching
    // request is served normally. A negative count is left alone.
    if (standing && p.remaining > 0 && standingSwitchesApply()) --persistent_.remaining;
    return reply;
}

// Adds the marks to the finished body by parsing it again, so the handlers need not know about
// them. Errors, pictures and other non-XML replies pass unchanged, as does a body that does not
// parse.
void Exchange::decorate(SampleReply& reply) const {
    if (reply.status != 200 || !reply.contentType.contains("text/xml")) return;
    // Evaluated a second time on purpose: if the handler signed someone in, the announcement is
    // now present, which it was not in run().
    const TestSwitches sw = effectiveSwitches();
    const bool terms = !acceptingTerms_ && (sw.newTerms || (user_ && user_->newTerms));
    // Saves parsing and rewriting the body in the usual case of nothing to add.
    if (sw.versionRule.isEmpty() && sw.patchVersion.isEmpty() && sw.announcement.isEmpty() && !terms) return;
    XmlDocument doc = XmlDocument::parse(reply.body);
    if (!doc) return;
    XmlElement root = doc.root();
    if (!sw.versionRule.isEmpty()) root.setAttribute("version_rule", sw.versionRule);
    if (!sw.patchVersion.isEmpty()) root.setAttribute("patch_version", sw.patchVersion);
    if (terms) root.setAttribute("newTerms", QStringLiteral("true"));
    if (!sw.announcement.isEmpty()) {
        XmlElement a = root.addChild("announcement", sw.announcement);
        if (sw.announcementViewable) a.setAttribute("viewable", QStringLiteral("true"));
    }
    reply.body = doc.toBytes();
}

SampleReply Exchange::rest() {
    // Drops "Pelmora/rest". The captcha is served without an account because registration and
    // password reset need it before anyone is signed in.
    const QStringList s = seg_.mid(2);
    if (s.size() == 1 && s[0] == QLatin1String("captcha") && req_.method == "GET") return captcha();
    if (!s.isEmpty() && s[0] == QLatin1String("users")) return users();
    return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is nothing at this address."));
}

// The token in the "at" header finds the session, a sessionId parameter must agree with it if one
// is sent, and the account in the path must be the session's own. Unknown or mismatched sessions
// get 401, another person's account gets 403.
std::optional<SampleReply> Exchange::authenticate(const QString& pathUser) {
    const QString token = QString::fromUtf8(req_.header("at"));
    // An empty token is treated as unknown without a lookup.
    auto it = token.isEmpty() ? store_.sessions.end() : store_.sessions.find(token);
    if (it == store_.sessions.end())
        return signedOutReply();
    if (hasParam(req_, "sessionId") && !sameSecret(param(req_, "sessionId"), it->sessionId))
        return signedOutReply();
    if (it->user != pathUser)
        return errorReply(403, QStringLiteral("Not allowed"), QStringLiteral("This account belongs to someone else."));
    // Set only after every check has passed, so a refused request leaves both pointers null.
    session_ = &it.value();
    user_ = &store_.users[it->user];
    return std::nullopt;
}

// Routes what follows "users". The order matters: requests that work without a token come first,
// then authentication, then the account's own routes, with the service lookup as the last resort
// for GET.
SampleReply Exchange::users() {
    const QStringList s = seg_.mid(3);  // after Pelmora/rest/users
    if (s.isEmpty()) return errorReply(404, QStringLiteral("Not found"), QStringLiteral("No user was named."));
    const QString name = s[0];
    const QByteArray& m = req_.method;
    // Requests that sign in or out of an account carry no token.
    if (s.size() == 3 && s[1] == QLatin1String("sessions") && s[2] == QLatin1String("dummy") && m == "POST")
        return login(name);
    if (s.size() == 1 && m == "POST") return registerUser(name);
    // A PUT on the account without reset_password is a profile change and falls through to
    // authentication and updateUser.
    if (s.size() == 1 && m == "PUT" && hasParam(req_, "reset_password")) return resetPassword(name);

    // From here on user_ and session_ are set, and the handlers below use them without checking.
    if (auto refused = authenticate(name)) return *refused;
    const QStringList t = s.mid(1);
    if (t.isEmpty() && m == "PUT") return updateUser();
    if (t.size() == 2 && t[0] == QLatin1String("sessions") && m == "GET") return validateSession(t[1]);
    if (!t.isEmpty() && t[0] == QLatin1String("skills")) {
        if (t.size() == 1 && m == "GET") return skills();
        if (t.size() == 2 && m == "PUT") return updateSkill(t[1]);
        // Passes on what follows "sources": for "skills/5/sources/7/items" the tail is "7",
        // "items".
        if (t.size() >= 3 && t[2] == QLatin1String("sources")) return sourcesRoute(t[1], t.mid(3));
    }
    if (t.size() == 2 && t[0] == QLatin1String("services") && m == "PUT") return storeService(t[1]);
    if (t.size() == 2 && t[0] == QLatin1String("brain") && t[1] == QLatin1String("answer_question") && m == "GET")
        return answerQuestion();
    if (t.size() == 1 && t[0] == QLatin1String("bug") && m == "POST") return feedback();
    if (t.size() == 2 && t[0] == QLatin1String("util") && t[1] == QLatin1String("accept_terms_of_service"))
        return acceptTerms();
    // Takes any GET path, so it must stay behind the named routes. An unknown path ends in
    // serviceForm's 404.
    if (!t.isEmpty() && m == "GET") return serviceForm(t.join(QLatin1Char('/')));
    return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is nothing at this address."));
}

// Writes an account as label and value pairs, the form userFields reads. The password is left out,
// and an empty session id or type is omitted instead of being written as an empty entry.
void Exchange::appendUser(XmlElement parent, const UserRecord& user, const QString& sessionId) {
    XmlElement item = parent.addChild("tavrelItem");
    const auto add = [&item](const QString& label, const QString& value, const QString& type) {
        XmlElement a = item.addChild("attribute");
        a.setAttribute("label", label);
        a.setAttribute("value", value);
        if (!type.isEmpty()) a.setAttribute("type", type);
    };
    add(QStringLiteral("userName"), user.name, {});
    if (!sessionId.isEmpty()) add(QStringLiteral("sessionId"), sessionId, {});
    for (const UserAttribute& a : user.attributes) add(a.label, a.value, a.type);
}

// Shared end of login and registerUser. The user passed in must be the record inside the store,
// because user_ keeps its address for decorate.
SampleReply Exchange::signedIn(UserRecord& user) {
    signingIn_ = true;
    // Two separate random values of 32 hex digits: the session id is shown in the account and in
    // validation paths, while the token is the key under which the session is found.
    Session s{user.name, randomHex(16)};
    const QString token = randomHex(16);
    store_.sessions.insert(token, s);
    user_ = &user;
    XmlDocument doc = XmlDocument::create("Tavrel");
    doc.root().setAttribute("active_token", token);
    appendUser(doc.root().addChild("tavrelItems"), user, s.sessionId);
    XmlElement services = doc.root().addChild("user_services");
    for (const UserService& svc : user.services) {
        // One element per stored entry, so a service with two kinds of data appears twice with the
        // same name and id but different types.
        for (auto it = svc.data.begin(); it != svc.data.end(); ++it) {
            XmlElement e = services.addChild("service", it.value());
            e.setAttribute("name", svc.name);
            e.setAttribute("id", QString::number(svc.id));
            e.setAttribute("type", it.key());
        }
    }
    logDebug(kLog, QStringLiteral("signed in %1").arg(printable(user.name)));
    return xmlReply(doc);
}

SampleReply Exchange::login(const QString& name) {
    const XmlDocument body = XmlDocument::parse(req_.body);
    const auto fields = userFields(envelopeItem(body));
    const QString password = fields.value(QStringLiteral("password")).first;
    const QString bodyName = fields.value(QStringLiteral("userName")).first;
    auto it = store_.users.find(name);
    // The name in the body may be missing but must not contradict the path. An empty password is
    // refused before the comparison, so an account stored without one cannot be entered.
    const bool ok = (bodyName.isEmpty() || bodyName == name) && it != store_.users.end() && !password.isEmpty() &&
                    sameSecret(password, it->password);
    if (!ok) {
        // Unknown names and wrong passwords get the same log line and reply, and the password
        // itself is not logged.
        logDebug(kLog, QStringLiteral("refused a sign-in for %1").arg(printable(name)));
        return errorReply(403, QStringLiteral("Login failed"), QStringLiteral("The user name or the password is not right."));
    }
    return signedIn(it.value());
}

// Run before registration and password reset. A wrong answer uses the captcha up as well, so the
// client has to fetch a new picture for the next try.
std::optional<SampleReply> Exchange::checkCaptcha() {
    const QString hash = param(req_, "captcha_hash");
    const QString answer = store_.issuedCaptchas.take(hash);  // each captcha answers once
    // The lookup gives an empty answer for an unknown hash, and without this test an empty
    // response would match it. Case and outer blanks in the response do not count.
    if (hash.isEmpty() || answer.isEmpty() ||
        answer.compare(param(req_, "captcha_response").trimmed(), Qt::CaseInsensitive) != 0)
        return errorReply(400, QStringLiteral("Captcha"), QStringLiteral("The letters did not match the picture. Please try a new one."));
    return std::nullopt;
}

// The captcha is checked first and is spent even when the name or password is then refused.
// Success creates the account and signs it in with one reply.
SampleReply Exchange::registerUser(const QString& name) {
    if (auto refused = checkCaptcha()) return *refused;
    if (!isValidUserName(name))
        return errorReply(400, QStringLiteral("Registration failed"),
                          QStringLiteral("A user name has 3 to 64 letters, digits, inner blanks or the signs . _ - @."));
    if (store_.users.contains(name))
        return errorReply(409, QStringLiteral("Registration failed"), QStringLiteral("That user name is taken."));
    const auto fields = userFields(envelopeItem(XmlDocument::parse(req_.body)));
    const QString password = fields.value(QStringLiteral("password")).first;
    if (password.size() < 3)
        return errorReply(400, QStringLiteral("Registration failed"), QStringLiteral("The password is too short."));
    UserRecord user;
    user.name = name;
    user.password = password;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString& label = it.key();
        // Labels outside the known set are dropped, so a request cannot store arbitrary
        // attributes.
        if (kProfileLabels.contains(label) || label == QLatin1String("adEnabled") ||
            label == QLatin1String("facebookEnabled"))
            user.setAttribute(label, it.value().first, it.value().second);
    }
    // Uses the record returned by insert and not the local one, which ends with this function
    // while signedIn keeps the address.
    return signedIn(store_.users.insert(name, user).value());
}

// Changes nothing in the store; once the captcha is right, the answer is the same for an existing
// and an unknown account.
SampleReply Exchange::resetPassword(const QString& name) {
    if (auto refused = checkCaptcha()) return *refused;
    (void)name;  // the same answer whether or not the account and address match
    XmlDocument doc = XmlDocument::create("message");
    doc.root().setAttribute("type", QStringLiteral("1"));
    doc.root().setAttribute("title", QStringLiteral("Password reset"));
    doc.root().setText(QStringLiteral("If the address belongs to this account, a new password is on its way there."));
    return xmlReply(doc);
}

SampleReply Exchange::updateUser() {
    const XmlDocument body = XmlDocument::parse(req_.body);
    if (!envelopeItem(body))
        return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no account."));
    const auto fields = userFields(envelopeItem(body));
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString& label = it.key();
        if (label == QLatin1String("password")) {
            // An empty password field means no change, so a profile can be sent back without the
            // password.
            if (!it.value().first.isEmpty()) user_->password = it.value().first;
        } else if (kProfileLabels.contains(label) || label == QLatin1String("adEnabled") ||
                   label == QLatin1String("facebookEnabled")) {
            user_->setAttribute(label, it.value().first, it.value().second);
        }
    }
    XmlDocument doc = XmlDocument::create("Tavrel");
    // Sends the stored account and not the sent one, so the client sees which values were
    // accepted.
    appendUser(doc.root().addChild("tavrelItems"), *user_, session_->sessionId);
    return xmlReply(doc);
}

SampleReply Exchange::validateSession(const QString& sessionId) {
    // The token already found the session; the id in the path must belong to that same session, or
    // it counts as signed out.
    if (!sameSecret(sessionId, session_->sessionId))
        return signedOutReply();
    XmlDocument doc = XmlDocument::create("Tavrel");
    appendUser(doc.root().addChild("tavrelItems"), *user_, session_->sessionId);
    return xmlReply(doc);
}

// Null for an unknown id. The pointer leads into the store's list of skills.
const SkillFixture* Exchange::skill(const QString& id) const {
    for (const SkillFixture& s : store_.skills) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

// Sends the shared fixtures with the user's own values laid over them, and leaves out structures
// the client already holds.
SampleReply Exchange::skills() {
    // "preferences" lists the structures the client holds: id,version,id,version.
    QMap<QString, QString> cached;
    const QStringList p = param(req_, "preferences").split(QLatin1Char(','));
    // "7,1.2,9,3" gives version 1.2 for skill 7 and 3 for skill 9; a last id without a version is
    // ignored.
    for (int i = 0; i + 1 < p.size(); i += 2) cached.insert(p[i].trimmed(), p[i + 1].trimmed());
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement list = doc.root().addChild("tavrelItems");
    list.setAttribute("totalItems", QString::number(store_.skills.size()));
    for (const SkillFixture& s : store_.skills) {
        XmlElement item = appendPublicItem(list, s.doc->root());
        const QMap<QString, QString> own = user_->skillValues.value(s.id);
        for (auto it = own.begin(); it != own.end(); ++it) setItemValue(item, it.key(), it.value());
        // The version must be equal, not merely newer, for the structure to be left out. A client
        // with any other version gets it in full.
        if (cached.contains(s.id) && cached[s.id] == s.version) removeChildren(item, "structure");
    }
    return xmlReply(doc);
}

// Stores the changes under the user and not in the fixture, so other accounts keep seeing the
// server's values.
SampleReply Exchange::updateSkill(const QString& skillId) {
    const SkillFixture* s = skill(skillId);
    if (!s) return errorReply(404, QStringLiteral("Unknown skill"), QStringLiteral("There is no such skill."));
    const XmlDocument body = XmlDocument::parse(req_.body);
    XmlElement sent = envelopeItem(body);
    if (!sent) return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no skill."));
    // The user may switch the skill on or off and change its settings
    // fields; its name, icon, version and structure stay the server's.
    QStringList changeable{QStringLiteral("hidden")};
    // The ids in the skill's own structure decide which settings can be changed; other keys in the
    // request are skipped without an error.
    for (XmlElement a : s->doc->root().firstChild("structure").children("attribute")) changeable << a.attribute("id");
    // Creates an empty map at the user's first change. Values saved earlier stay when the request
    // does not name them.
    QMap<QString, QString>& own = user_->skillValues[skillId];
    for (const auto& [key, value] : itemTextValues(sent)) {
        if (!changeable.contains(key)) continue;
        // "hidden" is reduced to "true" or "false" whatever spelling was sent; settings are kept
        // as they came.
        own.insert(key, key == QLatin1String("hidden") ? (isBooleanTrue(value) ? QStringLiteral("true") : QStringLiteral("false")) : value);
    }
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement item = appendPublicItem(doc.root().addChild("tavrelItems"), s->doc->root());
    removeChildren(item, "structure");
    for (auto it = own.begin(); it != own.end(); ++it) setItemValue(item, it.key(), it.value());
    return xmlReply(doc);
}

// Keeps items with the query in at least one text value, ignoring case, in their stored order. A
// blank query returns the whole list.
QList<ItemDoc> Exchange::filtered(const QList<ItemDoc>& list) const {
    const QString q = param(req_, "search_query").trimmed();
    if (q.isEmpty()) return list;
    QList<ItemDoc> out;
    for (const ItemDoc& d : list) {
        for (const auto& [key, value] : itemTextValues(d->root())) {
            if (value.contains(q, Qt::CaseInsensitive)) {
                out.append(d);
                // One match is enough; going on would add the same item once per matching value.
                break;
            }
        }
    }
    return out;
}

namespace {

// Returns -1 when no item has the id. The position is valid until the list is changed.
int indexOfItem(const QList<ItemDoc>& list, const QString& id) {
    for (int i = 0; i < list.size(); ++i) {
        if (itemId(list[i]->root()) == id) return i;
    }
    return -1;
}

// Lays the client's values (and "hidden") over a stored item.
void mergeValues(XmlElement stored, XmlElement sent) {
    // Values that were not sent stay as they are.
    for (const auto& [key, value] : itemTextValues(sent)) {
        // The id was given by the server and is the key for later requests, so the client cannot
        // replace it.
        if (key == QLatin1String("id")) continue;
        setItemValue(stored, key, value);
    }
}

SampleReply singleItemReply(XmlElement item, bool withDetails) {
    XmlDocument doc = XmlDocument::create("Tavrel");
    appendPublicItem(doc.root().addChild("tavrelItems"), item, withDetails);
    return xmlReply(doc);
}

SampleReply missingItem() {
    return errorReply(404, QStringLiteral("Not found"), QStringLiteral("That item is no longer there."));
}

}  // namespace

// Lists, adds, reads, changes and deletes the sources of one skill, and passes longer paths on to
// itemsRoute. The tail is what follows "sources" in the path.
SampleReply Exchange::sourcesRoute(const QString& skillId, const QStringList& tail) {
    if (!skill(skillId)) return errorReply(404, QStringLiteral("Unknown skill"), QStringLiteral("There is no such skill."));
    // A reference, so the changes below go straight to the store; a skill without sources gets an
    // empty list here.
    QList<ItemDoc>& sources = store_.sources[skillId];
    const QByteArray& m = req_.method;
    if (tail.isEmpty() && m == "GET") {
        const QString parent = param(req_, "parent_source_id");
        XmlDocument doc = XmlDocument::create("Tavrel");
        XmlElement list = doc.root().addChild("tavrelItems");
        int n = 0;
        for (const ItemDoc& d : sources) {
            // Without parent_source_id the parent is empty, which selects the top level; with it,
            // just that source's direct children are listed.
            if (d->root().attribute("x-parent") != parent) continue;
            appendPublicItem(list, d->root());
            ++n;
        }
        // Set after the loop because the total counts the matching sources and not the whole list.
        list.setAttribute("totalItems", QString::number(n));
        return xmlReply(doc);
    }
    if (tail.isEmpty() && m == "POST") {
        const XmlDocument body = XmlDocument::parse(req_.body);
        XmlElement sent = envelopeItem(body);
        if (!sent) return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no item."));
        ItemDoc d = std::make_shared<XmlDocument>(XmlDocument::create("tavrelItem"));
        const QString id = store_.newId();
        d->root().setAttribute("id", id);
        // Stored on the source itself, where the listing above compares it with the requested
        // parent.
        if (hasParam(req_, "parent_source_id")) d->root().setAttribute("x-parent", param(req_, "parent_source_id"));
        // Before the flags are set, so that flags sent by the client are overwritten.
        mergeValues(d->root(), sent);
        // What the user adds is theirs to change and delete.
        setItemValue(d->root(), QStringLiteral("flags"), QStringLiteral("3"));
        // A new item gets a value for its model's identifier when it has none,
        // so that later requests can name it in "item_info".
        for (XmlElement model : skill(skillId)->doc->root().firstChild("structure").firstChild("tavrelModels").children("tavrelModel")) {
            if (model.attribute("id") != param(req_, "model_id")) continue;
            for (XmlElement a : model.children("attribute")) {
                // Fills an identifier only when the client left it empty: with id "57" the value
                // becomes "new-57".
                if (a.attribute("identifier") == QLatin1String("true") && itemValue(d->root(), a.attribute("id")).isEmpty())
                    setItemValue(d->root(), a.attribute("id"), QStringLiteral("new-") + id);
            }
        }
        sources.append(d);
        // The entry itself matters: itemsRoute answers 404 for a key that is not in the map, so a
        // new source could not take items without it.
        store_.items[skillId + QLatin1Char('/') + id];  // an empty list of its own
        return singleItemReply(d->root(), false);
    }
    if (tail.size() == 1) {
        const int i = indexOfItem(sources, tail[0]);
        if (i < 0) return missingItem();
        if (m == "GET") return singleItemReply(sources[i]->root(), true);
        if (m == "PUT") {
            const XmlDocument body = XmlDocument::parse(req_.body);
            if (!envelopeItem(body)) return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no item."));
            mergeValues(sources[i]->root(), envelopeItem(body));
            return singleItemReply(sources[i]->root(), false);
        }
        if (m == "DELETE") {
            sources.removeAt(i);
            // The source's items go with it, so a request for its list gets 404 afterwards.
            store_.items.remove(skillId + QLatin1Char('/') + tail[0]);
            return okReply();
        }
    }
    // Does not look the source up here; itemsRoute decides by whether a list exists for it.
    if (tail.size() >= 2 && tail[1] == QLatin1String("items")) return itemsRoute(skillId, tail[0], tail.mid(2));
    return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is nothing at this address."));
}

// Handles the items of one source. The tests run from the more specific form to the general one,
// because a listing, a page and a single item can share the same path and differ in their
// parameters.
SampleReply Exchange::itemsRoute(const QString& skillId, const QString& sourceId, const QStringList& tail) {
    // Skill "3" and source "12" give "3/12"; comments add the item id, as in "3/12/57".
    const QString key = skillId + QLatin1Char('/') + sourceId;
    // Asked before the indexing below, which would create a list for an unknown key.
    if (!store_.items.contains(key))
        return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is no such list."));
    QList<ItemDoc>& list = store_.items[key];
    const QByteArray& m = req_.method;
    if (tail.isEmpty() && m == "GET") return itemList(key, {});
    if (tail.isEmpty() && m == "POST") {
        XmlElement sent = envelopeItem(XmlDocument::parse(req_.body));
        if (!sent) return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no item."));
        ItemDoc d = std::make_shared<XmlDocument>(XmlDocument::create("tavrelItem"));
        d->root().setAttribute("id", store_.newId());
        mergeValues(d->root(), sent);
        list.append(d);
        return singleItemReply(d->root(), false);
    }
    if (tail.isEmpty()) return errorReply(405, QStringLiteral("Not allowed"), QStringLiteral("That is not possible here."));
    const QString id = tail[0];
    // With an offset, the id names the last item the client holds and the request is for the next
    // page. This must precede the single-item GET, which has the same path.
    if (tail.size() == 1 && m == "GET" && hasParam(req_, "offset")) return itemList(key, id);
    if (tail.size() >= 2 && tail[1] == QLatin1String("details") && m == "GET") {
        QString message;
        const auto info = parseItemInfo(param(req_, "item_info"), &message);
        const QString action = info.value(QStringLiteral("action"));
        // A comment request shows itself by its action or by a third segment holding a comment id.
        // Otherwise "details" means the item itself and is answered below.
        if (action.endsWith(QLatin1String("_comments")) || tail.size() == 3)
            return commentsRoute(key, id, tail.value(2));
    }
    const int i = indexOfItem(list, id);
    if (i < 0) return missingItem();
    XmlElement item = list[i]->root();
    if (tail.size() == 1 && m == "GET") return singleItemReply(item, true);
    if (tail.size() == 2 && tail[1] == QLatin1String("details") && m == "GET") return singleItemReply(item, true);
    if (tail.size() == 1 && m == "DELETE") {
        list.removeAt(i);
        // Comments are stored apart from the items, so they have to be removed along with the
        // item.
        store_.comments.remove(key + QLatin1Char('/') + id);
        return okReply();
    }
    // Three kinds of change share this path: sharing, a plain edit without an action, and a named
    // custom action that is recorded for later inspection.
    if (tail.size() == 1 && m == "PUT") {
        const QString action = param(req_, "action");
        const XmlDocument body = XmlDocument::parse(req_.body);
        if (action == QLatin1String("share")) return shareItem(item, id);
        if (action.isEmpty()) {  // a plain change
            if (!envelopeItem(body)) return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The request carried no item."));
            mergeValues(item, envelopeItem(body));
            return singleItemReply(item, true);
        }
        // A custom action may say in the fixture which value it sets.
        for (XmlElement a : item.children("customAction")) {
            // The item itself says which value the action sets. An action that declares none is
            // still accepted and recorded.
            if (a.attribute("action") == action && a.hasAttribute("x-set-refID"))
                setItemValue(item, a.attribute("x-set-refID"), a.attribute("x-set-value"));
        }
        QStringList input;
        for (const auto& [k, v] : itemTextValues(envelopeItem(body))) {
            // Input fields are joined into one text, for example "note=hello; count=2". The id and
            // "hidden" are not user input and are left out.
            if (k != QLatin1String("id") && k != QLatin1String("hidden")) input << k + QLatin1Char('=') + v;
        }
        // Without input the text of an earlier action stays in place.
        if (!input.isEmpty()) setItemValue(item, QStringLiteral("last_action_input"), input.join(QStringLiteral("; ")));
        setItemValue(item, QStringLiteral("last_action"), action);
        // Recorded as "57:archive" for item 57 and action "archive"; shareItem uses the same form.
        store_.customActions.append(id + QLatin1Char(':') + action);
        return singleItemReply(item, true);
    }
    return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is nothing at this address."));
}

// Builds one page from the filtered list. With a page size of 10 and the client's last item at
// index 9, the page is 10 to 19; with 14 items it ends at 13. If the last item was the end of the
// list, the page is empty.
SampleReply Exchange::itemList(const QString& key, const QString& lastId) {
    // The search runs before paging, so positions and the total refer to the matches. A last item
    // that does not match counts as gone.
    const QList<ItemDoc> list = filtered(store_.items[key]);
    const int pageSize = store_.config.pageSize;
    // A missing or negative offset, or one that is not a number, counts as 0.
    const int offset = qMax(0, param(req_, "offset").toInt());
    int from = 0, to = 0;
    bool fresh = false;
    if (!lastId.isEmpty() && indexOfItem(list, lastId) >= 0) {
        from = indexOfItem(list, lastId) + 1;
        to = from + pageSize;
    } else {
        // A first page, or a next page after an item that is gone: a whole
        // new list up to one page past what the client holds.
        fresh = !lastId.isEmpty();
        to = offset + pageSize;
    }
    // Keeps the loop inside the list when the page reaches past its end.
    to = qMin(to, int(list.size()));
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement items = doc.root().addChild("tavrelItems");
    items.setAttribute("totalItems", QString::number(list.size()));
    // "TRUE" tells that the page restarts at the first item even though the client asked to go on
    // after one.
    items.setAttribute("fresh", fresh ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    for (int i = from; i < to; ++i) appendPublicItem(items, list[i]->root());
    return xmlReply(doc);
}

// Adds or deletes a comment when the action says so, then returns the item's full comment list in
// each successful case. Another action changes nothing and just lists.
SampleReply Exchange::commentsRoute(const QString& key, const QString& itemIdText, const QString& commentId) {
    // Checked first, so no comment list is created for an item that does not exist.
    if (indexOfItem(store_.items[key], itemIdText) < 0) return missingItem();
    QList<ItemDoc>& comments = store_.comments[key + QLatin1Char('/') + itemIdText];
    QString message;
    const auto info = parseItemInfo(param(req_, "item_info"), &message);
    const QString action = info.value(QStringLiteral("action"));
    if (action == QLatin1String("add_comments")) {
        // A text of blanks counts as empty, but an accepted comment is stored as it was sent,
        // outer blanks included.
        if (message.trimmed().isEmpty())
            return errorReply(400, QStringLiteral("Comment"), QStringLiteral("An empty comment was not added."));
        ItemDoc d = std::make_shared<XmlDocument>(XmlDocument::create("tavrelItem"));
        const QString id = store_.newId();
        d->root().setAttribute("id", id);
        setItemValue(d->root(), QStringLiteral("comment_id"), id);
        // The writer is the signed-in user and does not come from the request; deletion depends on
        // this value.
        setItemValue(d->root(), QStringLiteral("comment_person"), user_->name);
        setItemValue(d->root(), QStringLiteral("comment_date"), QDate::currentDate().toString(QStringLiteral("dd MMM yyyy")));
        setItemValue(d->root(), QStringLiteral("comment_body"), message);
        setItemValue(d->root(), QStringLiteral("comment_avatar_url"), QStringLiteral("/icons/avatar.png"));
        comments.append(d);
    } else if (action == QLatin1String("delete_comments")) {
        const int i = indexOfItem(comments, commentId);
        if (i < 0) return missingItem();
        // An unknown comment gives 404 and someone else's gives 403. The comparison uses the
        // stored writer's name.
        if (itemValue(comments[i]->root(), QStringLiteral("comment_person")) != user_->name)
            return errorReply(403, QStringLiteral("Not allowed"), QStringLiteral("Only its writer can delete a comment."));
        comments.removeAt(i);
    }
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement list = doc.root().addChild("tavrelItems");
    list.setAttribute("totalItems", QString::number(comments.size()));
    for (const ItemDoc& c : comments) {
        XmlElement e = appendPublicItem(list, c->root());
        // The two low flag bits let the writer edit and delete.
        const bool own = itemValue(c->root(), QStringLiteral("comment_person")) == user_->name;
        // Set on the reply's element and not on the stored comment, because the value depends on
        // who is asking.
        setItemValue(e, QStringLiteral("flags"), own ? QStringLiteral("3") : QStringLiteral("0"));
    }
    return xmlReply(doc);
}

// Sharing posts the item to the user's feed on the social network with the
// token the client stored; without a token the network still knows, posting
// is switched off and nothing is shared.
SampleReply Exchange::shareItem(XmlElement item, const QString& id) {
    QString token;
    for (const UserService& s : user_->services)
        if (s.name == QLatin1String("facebook")) token = s.data.value(QStringLiteral("ACCESS_TOKEN"));
    if (token.isEmpty() || !store_.socialTokens.contains(token))
        return errorReply(403, QStringLiteral("Not shared"),
                          QStringLiteral("Posting to Facebook is switched off. Switch it on in Settings, Facebook, and share again."));
    // The post's text is the title, else the name, else a fixed phrase, so it is not empty.
    QString text = itemValue(item, QStringLiteral("title"));
    if (text.isEmpty()) text = itemValue(item, QStringLiteral("name"));
    store_.socialPosts.append(text.isEmpty() ? QStringLiteral("Shared from Tavrel") : text);
    store_.customActions.append(id + QStringLiteral(":share"));
    return okReply(QStringLiteral("Item shared"));
}

// Stores one typed value for a service of the user, adding the service when it is new. Entries of
// other types stay, and an entry of the same type is replaced.
SampleReply Exchange::storeService(const QString& service) {
    const auto fields = userFields(envelopeItem(XmlDocument::parse(req_.body)));
    const QString type = fields.value(QStringLiteral("info_type")).first;
    if (type.isEmpty())
        return errorReply(400, QStringLiteral("Not saved"), QStringLiteral("The service information had no type."));
    UserService* svc = nullptr;
    for (UserService& s : user_->services) {
        if (s.name == service) svc = &s;
    }
    if (!svc) {
        // Ids follow the order of adding: the first service gets 1, the second 2.
        user_->services.append({service, int(user_->services.size()) + 1, {}});
        // Taken after the append, since growing the list may move its elements.
        svc = &user_->services.last();
    }
    // The client escapes the value once itself before its XML writer escapes
    // it again; the stored text is the value as the client had it.
    QString value = fields.value(QStringLiteral("info_value")).first;
    static const std::pair<const char*, const char*> kReferences[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
    for (const auto& [from, to] : kReferences) value.replace(QLatin1String(from), QLatin1String(to));
    svc->data.insert(type, value);
    return okReply();
}

SampleReply Exchange::answerQuestion() {
    // The question is lowered and the keywords are used as stored, so a keyword with capitals
    // would not be found.
    const QString q = param(req_, "question").toLower();
    QString text = store_.defaultAnswer;
    for (const Answer& a : store_.answers) {
        // Keywords match inside words too, and the first answer with a hit wins. The order of the
        // answers therefore matters, with the specific ones ahead of the general ones.
        const bool hit = std::any_of(a.keywords.begin(), a.keywords.end(), [&q](const QString& k) { return q.contains(k); });
        if (hit) {
            text = a.text;
            break;
        }
    }
    XmlDocument doc = XmlDocument::create("answer");
    XmlElement s = doc.root().addChild("preparedSentence");
    s.setAttribute("sentenceType", QStringLiteral("3"));
    s.addChild("sentence", text);
    return xmlReply(doc);
}

SampleReply Exchange::feedback() {
    const QString desc = param(req_, "desc").trimmed();
    if (desc.isEmpty()) return errorReply(400, QStringLiteral("Feedback"), QStringLiteral("The report was empty."));
    store_.feedback.append(desc);
    // Logs the length alone, so the user's text does not appear on the console.
    logDebug(kLog, QStringLiteral("feedback received (%1 characters)").arg(desc.size()));
    return okReply(QStringLiteral("Thank you"));
}

SampleReply Exchange::acceptTerms() {
    // Both sources of the request for acceptance are cleared, the user's flag and the standing
    // switch; with one left, the next reply would ask again.
    user_->newTerms = false;
    persistent_.newTerms = false;
    acceptingTerms_ = true;
    return okReply();
}

// Filters a stored result document by the query. The path is what follows the user name, joined
// with slashes, and must equal a stored key. Without filter parameters the whole result is
// returned.
SampleReply Exchange::serviceForm(const QString& path) {
    auto it = store_.serviceResults.find(path);
    if (it == store_.serviceResults.end())
        return errorReply(404, QStringLiteral("Not found"), QStringLiteral("There is no such service."));
    static const QStringList fixed = {QStringLiteral("sessionId"), QStringLiteral("TZ"), QStringLiteral("long"),
                                      QStringLiteral("lat"), QStringLiteral("client_version"),
                                      QStringLiteral("platform"), QStringLiteral("os")};
    QList<QPair<QString, QString>> wanted;
    for (const auto& [k, v] : req_.query.queryItems(QUrl::FullyDecoded)) {
        // The fixed names describe the client and not the search; treated as filters they would
        // reject most results. Blank fields of a form are no filter either.
        if (!fixed.contains(k) && !v.trimmed().isEmpty()) wanted.append({k, v.trimmed()});
    }
    XmlDocument doc = XmlDocument::create((*it)->root().name().toUtf8().constData());
    for (XmlElement r : (*it)->root().children()) {
        bool keep = true;
        // A parameter named like a result attribute looks there, others anywhere.
        for (const auto& [k, v] : wanted) {
            bool hit = false;
            // "city=par" keeps a result whose city is "Paris". If a result has no "city"
            // attribute, "par" may occur in any of its attributes.
            if (r.hasAttribute(k.toUtf8().constData())) {
                hit = r.attribute(k.toUtf8().constData()).contains(v, Qt::CaseInsensitive);
            } else {
                for (const auto& [name, value] : r.attributes()) hit = hit || value.contains(v, Qt::CaseInsensitive);
            }
            // All filters must match; one miss drops the result.
            keep = keep && hit;
        }
        if (keep) doc.root().appendCopy(r);
    }
    return xmlReply(doc);
}

SampleReply Exchange::captcha() {
    if (store_.captchas.isEmpty())
        return errorReply(503, QStringLiteral("Captcha"), QStringLiteral("No captcha is available."));
    // Goes through the pictures in turn: with three of them the indexes run 0, 1, 2, 0. The empty
    // list was refused above, so the division is by at least 1.
    const Captcha& c = store_.captchas[store_.nextCaptcha++ % store_.captchas.size()];
    const QString hash = randomHex(16);
    // Limits the memory taken by pictures nobody answers. Those still open at that moment are
    // forgotten, and their answers will be refused.
    if (store_.issuedCaptchas.size() > 1000) store_.issuedCaptchas.clear();
    store_.issuedCaptchas.insert(hash, c.answer);
    SampleReply r = textReply(200, c.png, "image/png");
    // The client returns this hash as captcha_hash, which is how checkCaptcha finds the expected
    // answer.
    r.headers.append({QByteArrayLiteral("Captcha-Signautre"), hash.toLatin1()});
    return r;
}

SampleReply Exchange::file(const QStringList& segments) {
    if (req_.method != "GET") return textReply(405, "Not allowed\n");
    // The segments are decoded, so one may hold ".." or a slash that came as "%2F". Such a segment
    // gets the same reply as a missing file, before a path is built from it.
    if (segments.isEmpty() || !std::all_of(segments.begin(), segments.end(), isSafeSegment))
        return textReply(404, "Not found\n");
    const QString path = store_.filesDir + QLatin1Char('/') + segments.join(QLatin1Char('/'));
    QFile f(path);
    // isFile turns away folders.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return textReply(404, "Not found\n");
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Stays in place for suffixes not listed below.
    QByteArray type = "application/octet-stream";
    if (suffix == QLatin1String("txt")) type = "text/plain; charset=utf-8";
    else if (suffix == QLatin1String("png")) type = "image/png";
    else if (suffix == QLatin1String("xml")) type = "text/xml; charset=utf-8";
    else if (suffix == QLatin1String("html")) type = "text/html; charset=utf-8";
    SampleReply r = textReply(200, f.readAll(), type);
    // The file's time is converted to UTC to agree with the literal "GMT".
    r.headers.append({QByteArrayLiteral("Last-Modified"),
                      QLocale::c().toString(QFileInfo(path).lastModified().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()});
    return r;
}

SampleReply Exchange::geo() { return geoLookup(store_, req_, seg_.mid(1)); }

SampleReply Exchange::social() { return socialStandIn(store_, req_, seg_.mid(1)); }

// ---------------------------------------------------------------------------

SampleServer::SampleServer(const QString& dataDir, QObject* parent)
    : QObject(parent), dataDir_(dataDir.isEmpty() ? defaultDataDir() : dataDir), store_(std::make_unique<SampleStore>()) {
    // The configured switches are copied, so changes at run time do not alter the configuration.
    if (store_->load(dataDir_)) switches_ = store_->config.switches;
}

SampleServer::~SampleServer() = default;

// listen() writes its failures to the same text, so a failed listen also makes the server invalid
// and handle() then answers 500.
bool SampleServer::isValid() const { return store_->error.isEmpty(); }
QString SampleServer::errorString() const { return store_->error; }

QString SampleServer::defaultDataDir() {
    return datadirs::find(QStringLiteral("sample-server/fixtures"), QStringLiteral("users.xml"),
                          QStringLiteral(TAVREL_SAMPLE_SERVER_FIXTURES));
}

QString SampleServer::defaultTlsDir() {
    return datadirs::find(QStringLiteral("sample-server/tls"), QStringLiteral("server.pem"),
                          QStringLiteral(TAVREL_SAMPLE_SERVER_TLS_DIR));
}

// Lies in the default TLS folder even when listen() was given another certificate.
QString SampleServer::caFile() { return defaultTlsDir() + QStringLiteral("/ca.pem"); }

// Both listeners end up here, and it can also be called directly without a network.
SampleReply SampleServer::handle(const SampleRequest& request) {
    SampleRequest kept = request;
    // Bodies carry passwords, so the record keeps the request without its body. The headers and
    // the query remain.
    kept.body.clear();
    requests_.append(kept);
    // The record keeps the latest 1000 requests, while requestCount_ goes on counting past that.
    if (requests_.size() > 1000) requests_.removeFirst();
    ++requestCount_;
    QStringList segments;
    // Splits first and decodes afterwards, so "/a%2Fb/c" gives "a/b" and "c". Doubled and trailing
    // slashes add no segment.
    for (const QString& s : request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
    SampleReply reply;
    if (!isValid()) {
        reply = errorReply(500, QStringLiteral("Server error"), QStringLiteral("The sample server has no fixtures."));
    } else {
        Exchange exchange(*store_, switches_, request, segments);
        reply = exchange.run();
    }
    // All texts go into one arg call, which fills the places in a single pass; a "%2" inside a
    // path is therefore not replaced.
    logDebug(kLog, QStringLiteral("%1 %2%3 -> %4")
                  .arg(QString::fromLatin1(request.method), logPath(segments),
                       request.secure ? QStringLiteral(" (https)") : QString(), QString::number(reply.status)));
    return reply;
}

// Opens both ports or reports failure; port 0 lets the system choose. The handler holds this, so
// the frontends must not outlive the server.
bool SampleServer::listen(quint16 httpPort, quint16 httpsPort, const QString& certFile, const QString& keyFile) {
    const auto handler = [this](const SampleRequest& r) { return handle(r); };
    http_ = std::make_unique<HttpFrontend>(handler, false);
    https_ = std::make_unique<HttpFrontend>(handler, true);
    const QString tls = defaultTlsDir();
    QFile cf(certFile.isEmpty() ? tls + QStringLiteral("/server.pem") : certFile);
    QFile kf(keyFile.isEmpty() ? tls + QStringLiteral("/server.key") : keyFile);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
        store_->error = QStringLiteral("cannot read the TLS certificate or key in %1").arg(tls);
        return false;
    }
    const QSslCertificate cert(&cf, QSsl::Pem);
    // The key's type is not known beforehand, so it is tried as an elliptic-curve key first and as
    // RSA next.
    QSslKey key(&kf, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        // The first attempt has read the file to its end; without going back the second would find
        // nothing.
        kf.seek(0);
        key = QSslKey(&kf, QSsl::Rsa, QSsl::Pem);
    }
    if (cert.isNull() || key.isNull()) {
        store_->error = QStringLiteral("the TLS certificate or key does not load");
        return false;
    }
    // Must precede listen, so the port speaks TLS from its first connection.
    https_->sslSetup(cert, key);
    httpPort_ = http_->listen(QHostAddress::LocalHost, httpPort);
    httpsPort_ = https_->listen(QHostAddress::LocalHost, httpsPort);
    // A returned port of 0 means failure. One failure is enough to report the whole call as
    // failed.
    if (httpPort_ == 0 || httpsPort_ == 0) {
        store_->error = QStringLiteral("cannot listen on 127.0.0.1 (ports %1 and %2)").arg(httpPort).arg(httpsPort);
        return false;
    }
    return true;
}

QList<QHostAddress> SampleServer::listeningAddresses() const {
    QList<QHostAddress> out;
    for (HttpFrontend* f : {http_.get(), https_.get()}) {
        // Both frontends are null until listen() has been called.
        if (!f) continue;
        for (QTcpServer* s : f->servers()) out.append(s->serverAddress());
    }
    return out;
}

int SampleServer::heldCount() const {
    return (http_ ? http_->heldCount() : 0) + (https_ ? https_->heldCount() : 0);
}

void SampleServer::releaseHeld() {
    for (HttpFrontend* f : {http_.get(), https_.get()})
        if (f) f->releaseHeld();
}

QStringList SampleServer::feedback() const { return store_->feedback; }
QStringList SampleServer::socialPosts() const { return store_->socialPosts; }
QStringList SampleServer::customActions() const { return store_->customActions; }
QStringList SampleServer::itemIds(const QString& list) const {
    QStringList ids;
    // The list is named by its store key, such as "3/12". value() gives an empty list for an
    // unknown key and does not create one.
    for (const ItemDoc& d : store_->items.value(list)) ids << d->root().attribute("id");
    return ids;
}

QString SampleServer::itemValue(const QString& list, const QString& itemId, const QString& refId) const {
    for (const ItemDoc& d : store_->items.value(list))
        if (d->root().attribute("id") == itemId) return sample::itemValue(d->root(), refId);
    return {};
}

QString SampleServer::userSkillValue(const QString& userName, const QString& skillId, const QString& refId) const {
    // An unknown user, skill or field gives an empty text, and no entry is created on the way.
    return store_->users.value(userName).skillValues.value(skillId).value(refId);
}

QString SampleServer::userServiceData(const QString& userName, const QString& service, const QString& type) const {
    for (const UserService& s : store_->users.value(userName).services)
        if (s.name == service) return s.data.value(type);
    return {};
}

// Just looks the answer up, so the captcha can still be used afterwards, unlike the take in
// checkCaptcha.
QString SampleServer::captchaAnswerForHash(const QString& hash) const { return store_->issuedCaptchas.value(hash); }

}  // namespace tavrel::sample
