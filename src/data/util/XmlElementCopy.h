#pragma once
#include <memory>

#include "core/Xml.h"

namespace tavrel {

// An element kept beyond the life of the document it was read from: a deep
// copy that is the root of a small document of its own. Copies of this
// handle share the (read-only) copy. A null handle stands for "no element".
class XmlElementCopy {
public:
    XmlElementCopy() = default;
    explicit XmlElementCopy(XmlElement source);

    bool isNull() const { return !doc_; }
    explicit operator bool() const { return bool(doc_); }
    XmlElement element() const { return doc_ ? doc_->root() : XmlElement(); }
    QString toString() const { return element().toString(); }

private:
    std::shared_ptr<XmlDocument> doc_;
};

}  // namespace tavrel
