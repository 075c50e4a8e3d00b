#pragma once
#include <QString>
#include <QVariantMap>

#include "core/Xml.h"

namespace tavrel {

// A failed request as the HTTP client reports it: the HTTP status or the
// transport error's code, a readable description of the failure, and the
// details, with the reply body (QByteArray or QString) under "data".
struct TavrelRequestError {
    int code = 0;
    QString description;
    QVariantMap userInfo;
};

// The one record by which a server message or a failed request reaches the
// code that tells the user.
class TavrelAlertMessage {
public:
    TavrelAlertMessage() = default;

    // From a failed request: code and userInfo of the error; type, title and
    // message from the XML body stored under `dataKey` (the root element's
    // "type" and "title" attributes and its text). Without a readable body:
    // type 1, title "Error" and the error's own description.
    static TavrelAlertMessage initWithNSError(const QString& dataKey, const TavrelRequestError& error);
    // From an element (the server's answer to a password reset); code 0.
    static TavrelAlertMessage initWithXMLElement(XmlElement element);

    // "1" gives 1, "0" (or no number at all) gives 2, any other number 0.
    static int getAlertMessageType(const QString& text);

    int code() const { return code_; }
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    int type() const { return type_; }
    const QVariantMap& userInfo() const { return userInfo_; }

    void setCode(int v) { code_ = v; }
    void setTitle(const QString& v) { title_ = v; }
    void setMessage(const QString& v) { message_ = v; }
    void setType(int v) { type_ = v; }
    void setUserInfo(const QVariantMap& v) { userInfo_ = v; }

    // Title, message and code on one line, for a console line.
    QString oneLineDescription() const;
    // The long diagnostic form.
    QString description() const;

    // Set in userInfo when the request never reached the server (refused,
    // silent, name not found, no secure connection...): its message then says
    // the server could not be reached, and why.
    static constexpr const char* kTransportFailureKey = "transportFailure";
    bool isTransportFailure() const { return userInfo_.value(QLatin1String(kTransportFailureKey)).toBool(); }

private:
    int code_ = 0;
    QString title_;
    QString message_;
    int type_ = 0;
    QVariantMap userInfo_;
};

}  // namespace tavrel
