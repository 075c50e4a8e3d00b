#pragma once
// Small pieces the sample server's handlers share: reply builders, request
// readers, and the checks on text that comes from outside.
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include "SampleServer.h"
#include "core/Xml.h"

namespace tavrel::sample {

QString randomHex(int bytes);
// Compares secrets without stopping at the first difference.
bool sameSecret(const QString& a, const QString& b);

SampleReply xmlReply(const XmlDocument& doc, int status = 200);
// The error body the client reads into a message: the root's "type" and
// "title" attributes and its text.
SampleReply errorReply(int status, const QString& title, const QString& message, int type = 1);
// 401 for a session the server does not know (or no longer knows).
SampleReply signedOutReply();
SampleReply textReply(int status, const QByteArray& body, const QByteArray& type = "text/plain; charset=utf-8");
SampleReply jsonReply(int status, const QJsonObject& o);
SampleReply okReply(const QString& message = {});

QString param(const SampleRequest& r, const char* key);
bool hasParam(const SampleRequest& r, const char* key);
// A field of the query, else of a form body (token exchanges and posts send forms).
QString formOrQuery(const SampleRequest& r, const char* key);

// The "tavrelItem" of a request envelope: "Tavrel" > "tavrelItems" > "tavrelItem".
XmlElement envelopeItem(const XmlDocument& doc);
// A user element's "attribute" children: label -> (value, type).
QMap<QString, QPair<QString, QString>> userFields(XmlElement item);
// "item_info" is a flat list "key,value,key,value,"; an added comment's
// text sits in "message,(...)," and may itself hold commas.
QMap<QString, QString> parseItemInfo(const QString& info, QString* message);

// Text from outside made safe for one console line.
QString printable(QString text);
// A request path for the console, without session ids.
QString logPath(const QStringList& segments);
// A path segment that names a file inside a folder, never outside it.
bool isSafeSegment(const QString& s);

}  // namespace tavrel::sample
