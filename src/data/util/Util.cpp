/*
 * Converts text between raw, XML-escaped, percent-encoded, boolean and integer forms, and builds
 * the XML request body as one envelope document with the entries hung beneath it. The conversions
 * work on their arguments alone. The only changing state is two process-wide hooks, a user name
 * provider and a URL opener, which the setters install and getGuideMessage and goToAppStore read
 * under one shared mutex. With no hook installed, the first falls back to a fixed name and the
 * second reports false.
 */
#include "data/util/Util.h"

#include <QMutex>
#include <QMutexLocker>
#include <climits>

#include "core/Log.h"
#include "core/Plist.h"
#include "core/Settings.h"

namespace tavrel {
namespace {

// Guards both hooks below. As a function-local static it is built on first use, so a setter may
// run during static initialization.
QMutex& hooksMutex() {
    static QMutex m;
    return m;
}
// Hold hooksMutex() while touching the returned reference; it is the stored hook itself, not a
// copy.
std::function<QString()>& userNameProvider() {
    static std::function<QString()> f;
    return f;
}
std::function<bool(const QString&)>& urlOpener() {
    static std::function<bool(const QString&)> f;
    return f;
}

// Each pair runs over the result of the pairs before it, so table order changes the outcome. Null
// is returned as it is.
QString replaceInOrder(QString text, std::initializer_list<std::pair<const char*, const char*>> table) {
    if (text.isNull()) return text;
    for (const auto& [from, to] : table) text.replace(QLatin1String(from), QLatin1String(to));
    return text;
}

// Returns text.size() for empty or all-blank text, so callers must check the index before reading
// a character.
int firstNonBlank(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return i;
}

}  // namespace

QString Util::escapeXmlString(const QString& text) {
    // "&" has to go first: were "<" replaced earlier, the "&" of its "&lt;" would be escaped again
    // into "&amp;lt;".
    return replaceInOrder(text, {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}});
}

QString Util::deEscapeXmlString(const QString& text) {
    return replaceInOrder(text, {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}});
}

QString Util::escapeURLString(const QString& text) {
    if (text.isNull()) return text;
    // Percent-encoding everything outside RFC 2396 and then the reserved
    // characters as well leaves exactly this set untouched.
    static const QByteArray keep = QByteArrayLiteral("-_.!~*'()$");
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    // The worst case is three characters for each byte, "%" and two hex digits.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative
        // index into hex.
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           keep.contains(char(c));
        if (plain) {
            out += QLatin1Char(char(c));
        } else {
            // Works byte by byte on the UTF-8 form: "é" is C3 A9, and C3 splits into 12 and 3,
            // giving "%C3%A9".
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

XmlDocument Util::createTavrelItemsEnvelope(XmlElement* tavrelItems) {
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement items = doc.root().addChild("tavrelItems");
    // Callers that do not need the inner element may pass null.
    if (tavrelItems) *tavrelItems = items;
    return doc;
}

XmlDocument Util::generateXMLBody(const TextPairs& entries) {
    XmlElement items;
    XmlDocument doc = createTavrelItemsEnvelope(&items);
    XmlElement item = items.addChild("tavrelItem");
    for (const auto& [key, value] : entries) {
        XmlElement attribute = item.addChild("attribute");
        attribute.setAttribute("label", key);
        // A null value is written as an empty one, so its label still appears in the body.
        attribute.setAttribute("value", escapeXmlString(value.isNull() ? QString(QLatin1String("")) : value));
    }
    return doc;
}

XmlDocument Util::generateXMLBody(const QMap<QString, QString>& entries) {
    TextPairs pairs;
    // QMap iterates in ascending key order, so that is the order of the attributes; use the pair
    // list to choose another.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) pairs.emplace_back(it.key(), it.value());
    return generateXMLBody(pairs);
}

QString Util::getToolbarActionLabelForAction(const QString& action) {
    if (action == QLatin1String("delete")) return QStringLiteral("Delete");
    if (action == QLatin1String("share")) return QStringLiteral("Share");
    return QLatin1String("");
}

QString Util::getGuideMessage(const QString& key, const QString& part) {
    QString error;
    const PlistValue guide = readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("guide.plist")), &error);
    if (guide.isNull()) {
        logWarning("Util", QStringLiteral("guide.plist not readable: %1").arg(error));
        return {};
    }
    const PlistValue& entry = guide.value(key);
    if (!entry.isDict()) return {};
    const PlistValue& text = entry.value(part);
    if (!text.isString()) return {};

    QString name;
    {
        QMutexLocker lock(&hooksMutex());
        // The provider runs with the mutex held, so it must not call the setters or goToAppStore,
        // which would wait on the same non-recursive mutex.
        if (userNameProvider()) name = userNameProvider()();
    }
    if (name.isEmpty()) name = QStringLiteral("user");
    QString message = text.toString();
    message.replace(QLatin1String("<username>"), name);
    return message;
}

void Util::setUserNameProvider(std::function<QString()> provider) {
    QMutexLocker lock(&hooksMutex());
    userNameProvider() = std::move(provider);
}

bool Util::goToAppStore() {
    const QString url = DeploymentSettings::instance().string(QStringLiteral("store/url"));
    std::function<bool(const QString&)> opener;
    {
        QMutexLocker lock(&hooksMutex());
        // Copied out so the opener runs unlocked and may itself install another hook.
        opener = urlOpener();
    }
    if (!opener || url.isEmpty()) {
        logWarning("Util", QStringLiteral("cannot open the store page %1").arg(url));
        return false;
    }
    return opener(url);
}

void Util::setUrlOpener(std::function<bool(const QString&)> opener) {
    QMutexLocker lock(&hooksMutex());
    urlOpener() = std::move(opener);
}

bool Util::boolValue(const QString& text) {
    int i = firstNonBlank(text);
    if (i >= text.size()) return false;
    const QChar c = text.at(i);
    if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')) return true;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0')) ++i;
    // For " -007" the blank, the sign and the zeros are skipped and "7" gives true; "0" runs out
    // of characters and gives false.
    return i < text.size() && text.at(i) >= QLatin1Char('1') && text.at(i) <= QLatin1Char('9');
}

bool Util::isExactTrue(const QString& text) { return text == QLatin1String("true"); }

int Util::intValue(const QString& text) {
    int i = firstNonBlank(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The extra 1 lets "-2147483648" through whole. Stopping here also keeps the 64-bit value
        // from overflowing on long digit runs.
        if (value > qint64(INT_MAX) + 1) break;  // already out of range; clamped below
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

}  // namespace tavrel
