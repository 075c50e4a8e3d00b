#pragma once
#include <QMap>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "core/Xml.h"

namespace tavrel {

// Small text operations shared by the data layer and its callers. A null
// QString stands for "nothing" and stays null through the escaping helpers.
class Util {
public:
    using TextPairs = std::vector<std::pair<QString, QString>>;

    // "&" "<" ">" and the double quote to their references, in that order.
    static QString escapeXmlString(const QString& text);
    // The reverse, "&amp;" first, so "&amp;lt;" comes out as "<".
    static QString deEscapeXmlString(const QString& text);
    // Leaves only letters, digits, - _ . ! ~ * ' ( ) and $ unencoded, so a
    // value can never break the query it is put into.
    static QString escapeURLString(const QString& text);

    // "Tavrel" > "tavrelItems" > "tavrelItem" with one "attribute" per entry
    // carrying "label" and "value" (the value XML-escaped once here; the
    // writer escapes it again on output). Entries keep the given order.
    static XmlDocument generateXMLBody(const TextPairs& entries);
    static XmlDocument generateXMLBody(const QMap<QString, QString>& entries);

    // The request envelope "Tavrel" > "tavrelItems"; add "tavrelItem"
    // children to the returned element.
    static XmlDocument createTavrelItemsEnvelope(XmlElement* tavrelItems);

    // "delete" -> "Delete", "share" -> "Share", anything else "".
    static QString getToolbarActionLabelForAction(const QString& action);

    // The text under key/part of the resource "guide.plist" with every
    // "<username>" replaced by the signed-in user's name ("user" when there is
    // none). Null when the file, the key or the part is missing.
    static QString getGuideMessage(const QString& key, const QString& part);
    // The session tells who is signed in; the data layer's session sets it.
    static void setUserNameProvider(std::function<QString()> provider);

    // Opens the application's store page ("store/url" of the deployment
    // settings) through the opener the interface layer installs. Returns
    // whether an opener took it.
    static bool goToAppStore();
    static void setUrlOpener(std::function<bool(const QString&)> opener);

    // Boolean readings of server texts. boolValue: YES when the first
    // non-blank character is Y, y, T, t, or a digit 1-9 after an optional
    // sign and leading zeros. isExactTrue: only the exact text "true".
    static bool boolValue(const QString& text);
    static bool isExactTrue(const QString& text);
    // A leading decimal integer after blanks and an optional sign; 0 when
    // there is none, clamped to the 32-bit range.
    static int intValue(const QString& text);
};

// Replacement of POSIX extended regular expressions.
class RegexUtil {
public:
    enum Options { RespectCase = 0, IgnoreCase = 1 };

    // Replaces every match of `pattern` in `text` by `replacement`, left to
    // right in one pass; the replaced text is never searched again, so a
    // replacement that itself matches cannot loop. An empty match inserts the
    // replacement and steps past one character, except at the very end of
    // the text. "\1".."\9" in the replacement stand for that match's groups.
    // A pattern that does not compile, or does not match, leaves the text
    // unchanged. `options` 1 ignores case; anything else respects it.
    static QString stringByReplacingOccurrencesOfRegex(const QString& text, const QString& replacement,
                                                       const QString& pattern, int options);
};

}  // namespace tavrel
