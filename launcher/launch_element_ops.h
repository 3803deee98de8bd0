// The small operations the launch-document reader performs on element trees.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/xml_element.h"

namespace ruxal::launcher {

struct GameLaunchConfig;

// Empty when the attribute is missing (callers treat missing and empty alike).
std::string GetAttribute(const XmlElement &element, const std::string &name);
void SetAttribute(XmlElement &element, const std::string &name, const std::string &value);
XmlElement &AddChildElement(XmlElement &parent, const std::string &name);

// Copies the source's attributes in name order; the first one not in `allowed` throws
// "Unsupported attribute <element attribute> in <config_source>" (earlier ones stay copied).
void CopyAllowedAttributes(const XmlElement &source, XmlElement &destination, const char *const *allowed,
                           size_t count, const GameLaunchConfig &record);

// Throws "Unsupported nested configuration element: " + the element's own name.
void RequireNoChildren(const XmlElement &element);

}  // namespace ruxal::launcher
