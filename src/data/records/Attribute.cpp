/*
 * Reads a field definition from its XML element and tells whether the field's type is one of the
 * text input types.
 */
#include "data/records/Attribute.h"

#include "data/util/Util.h"

namespace tavrel {

// Copies the values as text without checking them, so an unknown type or a malformed date limit is
// kept. The validator list stays empty.
std::shared_ptr<Attribute> Attribute::initWithXMLElement(XmlElement element) {
    auto a = std::make_shared<Attribute>();
    a->attributeID_ = element.attribute("id");
    a->label_ = element.attribute("label");
    a->type_ = element.attribute("type");
    a->required_ = element.attribute("required");
    a->matchedID_ = element.attribute("matchedID");
    a->isLazyFetched_ = Util::isExactTrue(element.attribute("lazyFetch"));
    a->dataSourceID_ = element.attribute("refDataSourceID");
    a->isIdentifier_ = Util::isExactTrue(element.attribute("identifier"));
    a->minDate_ = element.attribute("minDate");
    a->maxDate_ = element.attribute("maxDate");
    return a;
}

// The comparison is case-sensitive, so "text" or an empty type gives false.
bool Attribute::hasTextInputType() const {
    return type_ == QLatin1String("Text") || type_ == QLatin1String("Pass") || type_ == QLatin1String("Email") ||
           type_ == QLatin1String("Url");
}

}  // namespace tavrel
