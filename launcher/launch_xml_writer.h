// Writes an element tree as compact XML: attributes in name order, one tag per line, no
// declaration and no indentation.
#pragma once

#include <string>

#include "launcher/xml_element.h"

namespace ruxal::launcher {

// Appends to `out`. The document node (empty name) writes only its children.
void WriteXmlElement(const XmlElement &element, std::string &out);

}  // namespace ruxal::launcher
