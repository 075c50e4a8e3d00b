// A server message reaches the user from an XML body: the answer to a
// password reset, or the body of a failed request.
#include <QVariantMap>

#include "FuzzSupport.h"
#include "core/Xml.h"
#include "data/records/TavrelAlertMessage.h"

using namespace tavrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Selector input(data, size);
    TavrelRequestError error;
    error.code = (input.choice & 1) ? 500 : 404;
    error.description = QStringLiteral("failed");
    // The HTTP client stores the body as bytes; other callers as text.
    if (input.choice & 2) error.userInfo.insert(QStringLiteral("data"), QString::fromUtf8(input.rest));
    else error.userInfo.insert(QStringLiteral("data"), input.rest);
    const TavrelAlertMessage failed = TavrelAlertMessage::initWithNSError(QStringLiteral("data"), error);
    (void)failed.description();

    const XmlDocument doc = XmlDocument::parse(input.rest);
    if (!doc.isNull()) {
        const TavrelAlertMessage answer = TavrelAlertMessage::initWithXMLElement(doc.root());
        (void)answer.description();
        (void)TavrelAlertMessage::getAlertMessageType(doc.root().attribute("type"));
    }
    (void)TavrelAlertMessage::getAlertMessageType(QString::fromUtf8(input.rest.left(32)));
    return 0;
}
