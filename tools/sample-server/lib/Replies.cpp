#include "Replies.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace tavrel::sample {

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// Compares secrets without stopping at the first difference.
bool sameSecret(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

SampleReply xmlReply(const XmlDocument& doc, int status) {
    SampleReply r;
    r.status = status;
    r.body = doc.toBytes();
    return r;
}

// The error body the client reads into a message: the root's "type" and
// "title" attributes and its text.
SampleReply errorReply(int status, const QString& title, const QString& message, int type) {
    XmlDocument doc = XmlDocument::create("error");
    doc.root().setAttribute("type", QString::number(type));
    doc.root().setAttribute("title", title);
    doc.root().setText(message);
    return xmlReply(doc, status);
}

SampleReply signedOutReply() { return errorReply(401, QStringLiteral("Signed out"), QStringLiteral("Please sign in again.")); }

SampleReply textReply(int status, const QByteArray& body, const QByteArray& type) {
    SampleReply r;
    r.status = status;
    r.contentType = type;
    r.body = body;
    return r;
}

SampleReply jsonReply(int status, const QJsonObject& o) {
    return textReply(status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json");
}

SampleReply okReply(const QString& message) {
    XmlDocument doc = XmlDocument::create("Tavrel");
    if (!message.isEmpty()) doc.root().addChild("message", message);
    return xmlReply(doc);
}

QString param(const SampleRequest& r, const char* key) {
    return r.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

bool hasParam(const SampleRequest& r, const char* key) { return r.query.hasQueryItem(QString::fromLatin1(key)); }

// A field of the query, else of a form body (token exchanges and posts send forms).
QString formOrQuery(const SampleRequest& r, const char* key) {
    const QString k = QString::fromLatin1(key);
    if (r.query.hasQueryItem(k)) return r.query.queryItemValue(k, QUrl::FullyDecoded);
    const QUrlQuery form(QString::fromUtf8(r.body));
    QString v = form.queryItemValue(k, QUrl::FullyEncoded);
    v.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(v.toUtf8());
}

// The "tavrelItem" of a request envelope: "Tavrel" > "tavrelItems" > "tavrelItem".
XmlElement envelopeItem(const XmlDocument& doc) {
    XmlElement root = doc.root();
    XmlElement items = root.name() == QLatin1String("tavrelItems") ? root : root.firstChild("tavrelItems");
    return items.firstChild("tavrelItem");
}

// A user element's "attribute" children carry "label" and "value".
QMap<QString, QPair<QString, QString>> userFields(XmlElement item) {
    QMap<QString, QPair<QString, QString>> out;
    for (XmlElement a : item.children("attribute")) {
        if (a.hasAttribute("label")) out.insert(a.attribute("label"), {a.attribute("value"), a.attribute("type")});
    }
    return out;
}

// "item_info" is a flat list "key,value,key,value,"; an added comment's
// text sits in "message,(...)," and may itself hold commas.
QMap<QString, QString> parseItemInfo(const QString& info, QString* message) {
    QMap<QString, QString> out;
    QString rest = info;
    const int m = rest.indexOf(QLatin1String("message,("));
    if (m >= 0) {
        const int end = rest.lastIndexOf(QLatin1String("),"));
        if (end > m + 8) {
            if (message) *message = rest.mid(m + 9, end - (m + 9));
            rest = rest.left(m) + rest.mid(end + 2);
        }
    }
    const QStringList parts = rest.split(QLatin1Char(','));
    for (int i = 0; i + 1 < parts.size(); i += 2) out.insert(parts[i], parts[i + 1]);
    return out;
}

// Names in paths come from outside: no control character reaches the console.
QString printable(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    }
    return text;
}

QString logPath(const QStringList& segments) {
    // Session ids travel in the validation path; they never reach the log.
    QStringList shown = segments;
    for (int i = 1; i < shown.size(); ++i) {
        if (shown[i - 1] == QLatin1String("sessions") && shown[i] != QLatin1String("dummy"))
            shown[i] = QStringLiteral("<session>");
    }
    return printable(QLatin1Char('/') + shown.join(QLatin1Char('/')));
}

bool isSafeSegment(const QString& s) {
    return !s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..") && !s.contains(QLatin1Char('/')) &&
           !s.contains(QLatin1Char('\\')) && !s.contains(QChar(0));
}

}  // namespace tavrel::sample
