/*
 * Puts a thin layer over libxml2 for reading, building and serialising XML trees. A document is
 * parsed from bytes or created with a root, and owns every node; elements are plain pointers into
 * that tree, so edits made through one handle show through all others. Navigation returns further
 * handles, and a null one passes harmlessly through reads and edits alike. Strings cross the
 * boundary as UTF-8 in both directions. Both ways of making a document first run the library's
 * one-time setup.
 */
#include "core/Xml.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

namespace tavrel {
namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// No document ever pulls in another resource: external entities, DTDs and
// XIncludes all come through this loader, which refuses them.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void initOnce() {
    // A function-local static is initialised once even when threads race here. The entity loader
    // is a process-wide libxml2 setting, so it also governs other users of the library in this
    // program.
    static const bool done = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
        return true;
    }();
    (void)done;
}

// Walks depth first, so text keeps document order: x, then a child element holding y, then z gives
// "xyz". Bytes are gathered raw and decoded once by the caller. Comments and entity reference
// nodes match neither branch and add nothing.
void collectText(xmlNodePtr node, QByteArray& out) {
    for (xmlNodePtr c = node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) out.append(reinterpret_cast<const char*>(c->content));
        } else if (c->type == XML_ELEMENT_NODE) {
            collectText(c, out);
        }
    }
}

bool nameIs(xmlNodePtr n, const char* name) {
    // A null name matches every element, which is how the child lookups work without a filter.
    return !name || (n->name && xmlStrcmp(n->name, X(name)) == 0);
}

}  // namespace

QString XmlElement::name() const { return node_ ? fromXml(node_->name) : QString(); }

QString XmlElement::text() const {
    if (!node_) return {};
    QByteArray out;
    collectText(node_, out);
    return QString::fromUtf8(out);
}

bool XmlElement::hasAttribute(const char* name) const {
    return node_ && xmlHasProp(node_, X(name)) != nullptr;
}

// A missing attribute and an empty one look the same here; attributeIfPresent() tells them apart.
QString XmlElement::attribute(const char* name) const { return attributeIfPresent(name).value_or(QString()); }

std::optional<QString> XmlElement::attributeIfPresent(const char* name) const {
    if (!node_) return std::nullopt;
    xmlAttrPtr attr = xmlHasProp(node_, X(name));
    if (!attr) return std::nullopt;
    QByteArray out;
    // libxml2 stores an attribute's value as a list of child nodes, so the text pieces are joined.
    // An attribute without any still counts as present, with an empty value.
    for (xmlNodePtr c = attr->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE) && c->content) out.append(reinterpret_cast<const char*>(c->content));
    return QString::fromUtf8(out);
}

std::vector<std::pair<QString, QString>> XmlElement::attributes() const {
    std::vector<std::pair<QString, QString>> out;
    if (!node_) return out;
    for (xmlAttrPtr a = node_->properties; a; a = a->next) {
        const QString n = fromXml(a->name);
        out.emplace_back(n, attribute(reinterpret_cast<const char*>(a->name)));
    }
    return out;
}

XmlElement XmlElement::firstChild(const char* name) const {
    if (!node_) return {};
    // Looks at direct children only, and skips the whitespace text and comments between them.
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && nameIs(c, name)) return XmlElement(c);
    return {};
}

std::vector<XmlElement> XmlElement::children(const char* name) const {
    std::vector<XmlElement> out;
    if (!node_) return out;
    for (xmlNodePtr c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && nameIs(c, name)) out.emplace_back(c);
    return out;
}

XmlElement XmlElement::parent() const {
    // The root's parent is the document node, not an element. The type check turns that into a
    // null handle, so a walk upwards ends at the root.
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    return XmlElement(node_->parent);
}

XmlElement XmlElement::addChild(const char* name) {
    if (!node_) return {};
    // With no namespace given, xmlNewChild lets the child inherit this element's namespace.
    return XmlElement(xmlNewChild(node_, nullptr, X(name), nullptr));
}

XmlElement XmlElement::addChild(const char* name, const QString& text) {
    XmlElement child = addChild(name);
    // The text goes through setText() because xmlNewChild would read its content argument as
    // markup with entity references, and a bare "&" would be misread.
    child.setText(text);
    return child;
}

void XmlElement::appendCopy(XmlElement other) {
    if (!node_ || !other.node_) return;
    // The copy is made for the target's document, so the source tree is untouched and may be freed
    // independently. Until it is attached nothing owns it, hence the free when attaching fails.
    xmlNodePtr copy = xmlDocCopyNode(other.node_, node_->doc, 1);
    if (copy && !xmlAddChild(node_, copy)) xmlFreeNode(copy);
}

void XmlElement::setAttribute(const char* name, const QString& value) {
    if (!node_) return;
    // xmlSetProp escapes the value itself.
    xmlSetProp(node_, X(name), X(value.toUtf8().constData()));
}

// Only direct text is replaced; child elements stay, and the new text lands after them. An element
// holding "x", a child and "y" ends up as the child followed by the new text.
void XmlElement::setText(const QString& text) {
    if (!node_) return;
    // Drop existing text children, then add one text node (escaped on output).
    xmlNodePtr c = node_->children;
    while (c) {
        // The next sibling is saved first, since the current node may be freed below.
        xmlNodePtr next = c->next;
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    const QByteArray bytes = text.toUtf8();
    xmlNodePtr t = xmlNewDocTextLen(node_->doc, X(bytes.constData()), bytes.size());
    if (t && !xmlAddChild(node_, t)) xmlFreeNode(t);
}

QByteArray XmlElement::toBytes() const {
    if (!node_) return {};
    xmlBufferPtr buf = xmlBufferCreate();
    // The two zeros mean no starting indent and no formatting, so no whitespace is added to the
    // content.
    xmlNodeDump(buf, node_->doc, node_, 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

XmlDocument XmlDocument::parse(const QByteArray& bytes, QString* error) {
    initOnce();
    XmlDocument d;
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("empty document");
        return d;
    }
    // The last error outlives a parse, so it is cleared to keep an earlier failure's message out
    // of this one's report.
    xmlResetLastError();
    // The last two flags stop libxml2 from printing problems itself; the message is collected
    // below instead. XML_PARSE_NOENT is left out on purpose of keeping entity references as nodes,
    // and adding it would break the promise that they are not substituted.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), "noname.xml", nullptr, options);
    // Without a recovery flag, input that is not well formed yields no tree at all, and the caller
    // gets a null document.
    if (!doc || !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        if (error) {
            const xmlError* e = xmlGetLastError();
            *error = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("malformed XML");
        }
        return d;
    }
    d.doc_.reset(doc);
    return d;
}

XmlDocument XmlDocument::parseFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot open %1").arg(path);
        return {};
    }
    // An empty file opens successfully and is then reported as "empty document" by parse().
    return parse(f.readAll(), error);
}

XmlDocument XmlDocument::create(const char* rootName) {
    initOnce();
    XmlDocument d;
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(rootName), nullptr);
    // From here the document owns the root, so freeing the document frees both.
    xmlDocSetRootElement(doc, root);
    d.doc_.reset(doc);
    return d;
}

XmlElement XmlDocument::root() const { return doc_ ? XmlElement(xmlDocGetRootElement(doc_.get())) : XmlElement(); }

QByteArray XmlDocument::toBytes(bool formatted) const {
    if (!doc_) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    // libxml2 allocates the output buffer, so it is copied into the result and released with
    // xmlFree.
    xmlDocDumpFormatMemoryEnc(doc_.get(), &mem, &size, "UTF-8", formatted ? 1 : 0);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

QString xmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the source characters means the ampersands of inserted entities are not
    // escaped again. Text that is already escaped is, though: "&lt;" becomes "&amp;lt;". Covering
    // both quote characters lets the result also stand inside an attribute value.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace tavrel
