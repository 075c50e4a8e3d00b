/*
 * Supplies the labels of the profile fields and turns a user record into the bytes of a request
 * body.
 */
#include "data/models/ModelSupport.h"

#include "data/records/User.h"
#include "data/util/Util.h"

namespace tavrel::modelsupport {

const QStringList& profileLabels() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QStringList labels = {
        QStringLiteral("firstName"),     QStringLiteral("lastName"),    QStringLiteral("emailAddress"),
        QStringLiteral("country"),       QStringLiteral("dateOfBirth"), QStringLiteral("state"),
        QStringLiteral("education"),     QStringLiteral("ethnicity"),   QStringLiteral("fieldOfStudy"),
        QStringLiteral("gender"),        QStringLiteral("city"),        QStringLiteral("zipCode"),
        QStringLiteral("hhi"),           QStringLiteral("interest"),    QStringLiteral("job"),
        QStringLiteral("maritalStatus"), QStringLiteral("religion")};
    return labels;
}

QByteArray userEnvelope(const User& user) {
    XmlElement items;
    XmlDocument doc = Util::createTavrelItemsEnvelope(&items);
    // The user writes itself into the envelope's inner element, so this must come before the
    // document is serialised.
    user.buildXmlElement(items);
    return doc.toBytes();
}

}  // namespace tavrel::modelsupport
