/*
 * Deep-copies an element into a fresh document, freeing the placeholder root it displaces; doc_ is
 * set last, so failure leaves a null handle.
 */
#include "data/util/XmlElementCopy.h"

#include <libxml/tree.h>

namespace tavrel {

XmlElementCopy::XmlElementCopy(XmlElement source) {
    if (source.isNull()) return;
    auto doc = std::make_shared<XmlDocument>(XmlDocument::create("copy"));
    xmlNodePtr copy = xmlDocCopyNode(source.raw(), doc->raw(), 1);
    if (!copy) return;
    xmlNodePtr placeholder = xmlDocSetRootElement(doc->raw(), copy);
    if (placeholder) xmlFreeNode(placeholder);
    doc_ = std::move(doc);
}

}  // namespace tavrel
