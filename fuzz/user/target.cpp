// The signed-in account comes back from the server as a "tavrelItem" of
// labelled attributes; it is read, written back and edited by label.
#include "FuzzSupport.h"
#include "core/Xml.h"
#include "data/records/User.h"

using namespace tavrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const XmlDocument doc = XmlDocument::parse(fuzz::bytesOf(data, size));
    if (doc.isNull()) return 0;
    std::vector<XmlElement> elements{doc.root()};
    for (const XmlElement& list : doc.root().children("tavrelItems"))
        for (const XmlElement& e : list.children("tavrelItem")) elements.push_back(e);
    for (const XmlElement& e : elements) {
        const UserPtr user = User::initWithXMLElement(e);
        if (!user) __builtin_trap();  // reading a user never fails
        // Written back (as an update does) and read again, nothing is lost.
        XmlDocument out = XmlDocument::create("tavrelItems");
        const XmlElement written = user->buildXmlElement(out.root());
        const UserPtr again = User::initWithXMLElement(written);
        for (const XmlElement& a : e.children("attribute")) {
            // The session id is never sent back; every other profile field is.
            const QString label = a.attribute("label");
            if (label == QLatin1String("sessionId")) continue;
            if (again->valueForLabel(label) != user->valueForLabel(label)) __builtin_trap();
        }
        for (const XmlElement& a : e.children("attribute"))
            (void)user->setValueForLabel(a.attribute("label"), a.attribute("value"));
        const UserPtr copy = user->copyWithZone();
        (void)copy->userId();
    }
    return 0;
}
