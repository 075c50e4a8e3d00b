#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "SampleServer.h"
#include "core/Xml.h"

namespace tavrel::sample {

// One "tavrelItem" element kept in its own document so that it can be
// changed in place and copied into replies.
using ItemDoc = std::shared_ptr<XmlDocument>;

// Reading and changing the values of a "tavrelItem" element: a value is an
// "attribute" child with "refID" and a "value" child, or an XML attribute of
// the element itself.
bool isBooleanTrue(const QString& text);
QString itemId(XmlElement item);
QString itemValue(XmlElement item, const QString& refId);
void setItemValue(XmlElement item, const QString& refId, const QString& value);
ItemDoc copyItem(XmlElement item);
// Copies the item into parent as the client may see it: without the
// fixture's private parts ("x-" attributes, "details" and "comments"
// children); withDetails adds the "details" values to the copy.
XmlElement appendPublicItem(XmlElement parent, XmlElement item, bool withDetails = false);
// Every value of an item written by the client ("refID" children), in order.
QList<QPair<QString, QString>> itemTextValues(XmlElement item);
void removeChildren(XmlElement element, const char* name);

struct UserAttribute {
    QString label, value, type;
};

struct UserService {
    QString name;
    int id = -1;
    QMap<QString, QString> data;  // info type -> value
};

struct UserRecord {
    QString name, password;
    QList<UserAttribute> attributes;  // profile fields and preferences, never the password
    QList<UserService> services;
    bool newTerms = false;
    // Per skill, what the user changed: "hidden" and the skill's own settings fields.
    QMap<QString, QMap<QString, QString>> skillValues;

    QString attribute(const QString& label) const;
    void setAttribute(const QString& label, const QString& value, const QString& type);
};

struct Session {
    QString user, sessionId;
};

struct SkillFixture {
    QString id, version;
    ItemDoc doc;  // the full "tavrelItem" with its "structure"
};

struct Answer {
    QStringList keywords;
    QString text;
};

struct Place {
    QString name, country;
    double lat = 0, lng = 0;
};

struct Captcha {
    QString answer;
    QByteArray png;
};

struct ServerConfig {
    int pageSize = 10;
    QString supportContact;
    QString socialAppId = QStringLiteral("tavrel-app");
    TestSwitches switches;
};

// The fixtures, and what the run has changed of them.
class SampleStore {
public:
    bool load(const QString& dataDir);
    QString error;

    ServerConfig config;
    QMap<QString, UserRecord> users;
    QHash<QString, Session> sessions;  // by "at" token
    QList<SkillFixture> skills;
    QMap<QString, QList<ItemDoc>> sources;   // skill id -> sources
    QMap<QString, QList<ItemDoc>> items;     // "skill/source" -> items
    QMap<QString, QList<ItemDoc>> comments;  // "skill/source/item" -> comments
    QList<Answer> answers;
    QString defaultAnswer;
    QList<Place> places;
    QMap<QString, ItemDoc> serviceResults;  // service path -> reply document root
    QList<Captcha> captchas;
    QHash<QString, QString> issuedCaptchas;  // hash -> answer
    int nextCaptcha = 0;
    int nextId = 5000;

    QStringList feedback;
    QStringList customActions;
    QStringList socialPosts;
    QHash<QString, QString> socialCodes;  // authorisation code -> access token
    QHash<QString, QString> socialTokens; // access token -> user name at the network

    QString filesDir;  // resources served under /Pelmora

    QString newId() { return QString::number(nextId++); }

private:
    bool loadServer(const QString& path);
    bool loadUsers(const QString& path);
    bool loadSkills(const QString& dir);
    bool loadLists(const QString& dir);
    void loadAnswers(const QString& path);
    void loadPlaces(const QString& path);
    void loadServices(const QString& path);
    void loadCaptchas(const QString& dir);
};

}  // namespace tavrel::sample
