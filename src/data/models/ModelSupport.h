#pragma once
#include <QByteArray>
#include <QStringList>

namespace tavrel {

class User;

namespace modelsupport {

// The seventeen profile fields by their labels in the user XML.
const QStringList& profileLabels();
// The request envelope around the user's element.
QByteArray userEnvelope(const User& user);

}  // namespace modelsupport
}  // namespace tavrel
