#pragma once
#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <vector>

namespace tavrel {

// A non-owning handle on one element of an XmlDocument. It stays valid as
// long as the document lives. A null handle answers every query emptily, so
// readers can walk missing elements without checks.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(xmlNodePtr node) : node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    xmlNodePtr raw() const { return node_; }

    QString name() const;
    // Text and CDATA content of this element and its descendants. Entity
    // references are never expanded.
    QString text() const;

    bool hasAttribute(const char* name) const;
    QString attribute(const char* name) const;  // empty when missing
    std::optional<QString> attributeIfPresent(const char* name) const;
    // Attributes in document order, as (name, value).
    std::vector<std::pair<QString, QString>> attributes() const;

    XmlElement firstChild(const char* name = nullptr) const;  // first element child (by name)
    std::vector<XmlElement> children(const char* name = nullptr) const;
    bool hasChild(const char* name) const { return !firstChild(name).isNull(); }
    QString childText(const char* name) const { return firstChild(name).text(); }
    XmlElement parent() const;

    // Building. The new child belongs to this element's document.
    XmlElement addChild(const char* name);
    XmlElement addChild(const char* name, const QString& text);
    void appendCopy(XmlElement other);  // deep copy of another element as a child
    void setAttribute(const char* name, const QString& value);
    void setText(const QString& text);

    QByteArray toBytes() const;  // this element serialised, no declaration
    QString toString() const { return QString::fromUtf8(toBytes()); }

private:
    xmlNodePtr node_ = nullptr;
};

// Owns a libxml2 document. Parsing never reaches the network, never loads a
// DTD and never substitutes entities: everything parsed may come from outside.
class XmlDocument {
public:
    XmlDocument() = default;

    static XmlDocument parse(const QByteArray& bytes, QString* error = nullptr);
    static XmlDocument parse(const QString& text, QString* error = nullptr) { return parse(text.toUtf8(), error); }
    static XmlDocument parseFile(const QString& path, QString* error = nullptr);
    static XmlDocument create(const char* rootName);

    bool isNull() const { return !doc_; }
    explicit operator bool() const { return bool(doc_); }
    XmlElement root() const;
    xmlDocPtr raw() const { return doc_.get(); }

    // Serialised with an XML declaration (UTF-8).
    QByteArray toBytes(bool formatted = false) const;
    QString toString(bool formatted = false) const { return QString::fromUtf8(toBytes(formatted)); }

private:
    struct Free {
        void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
    };
    std::unique_ptr<xmlDoc, Free> doc_;
};

// XML text escaping for building bodies by hand.
QString xmlEscape(const QString& text);

}  // namespace tavrel
