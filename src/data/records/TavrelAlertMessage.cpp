#include "data/records/TavrelAlertMessage.h"

#include "data/util/Util.h"

namespace tavrel {

int TavrelAlertMessage::getAlertMessageType(const QString& text) {
    switch (Util::intValue(text)) {
    case 1: return 1;
    case 0: return 2;
    default: return 0;
    }
}

TavrelAlertMessage TavrelAlertMessage::initWithXMLElement(XmlElement element) {
    TavrelAlertMessage m;
    m.type_ = getAlertMessageType(element.attribute("type"));
    m.title_ = element.attribute("title");
    m.message_ = element.text();
    return m;
}

TavrelAlertMessage TavrelAlertMessage::initWithNSError(const QString& dataKey, const TavrelRequestError& error) {
    TavrelAlertMessage m;
    m.code_ = error.code;
    m.userInfo_ = error.userInfo;

    // The body is parsed as the XML bytes it is, so a message in any language
    // arrives intact; a body that is not XML gives the fallback.
    const QVariant body = error.userInfo.value(dataKey);
    QByteArray bytes;
    if (body.metaType().id() == QMetaType::QByteArray) bytes = body.toByteArray();
    else if (body.metaType().id() == QMetaType::QString) bytes = body.toString().toUtf8();
    const XmlDocument doc = XmlDocument::parse(bytes);
    // A web page (a proxy's or a server's error page) is no message of the
    // server's: its text would be markup and page furniture.
    if (!doc.isNull() && doc.root().name().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0) {
        const XmlElement root = doc.root();
        m.type_ = getAlertMessageType(root.attribute("type"));
        m.title_ = root.attribute("title");
        m.message_ = root.text();
    } else {
        m.type_ = 1;
        m.title_ = QStringLiteral("Error");
        m.message_ = error.description;
    }
    return m;
}

QString TavrelAlertMessage::oneLineDescription() const {
    QString text = message_.simplified();
    if (!title_.trimmed().isEmpty()) text = title_.simplified() + QStringLiteral(": ") + text;
    return code_ != 0 ? text + QStringLiteral(" (code ") + QString::number(code_) + QLatin1Char(')') : text;
}

QString TavrelAlertMessage::description() const {
    // Concatenated, so a "%1" inside a server text is never taken as a placeholder.
    return QStringLiteral("TavrelAlertMessage: \n title = ") + title_ + QStringLiteral(" \n message = ") + message_ +
           QStringLiteral(" \n code = ") + QString::number(code_) + QStringLiteral(" \n");
}

}  // namespace tavrel
