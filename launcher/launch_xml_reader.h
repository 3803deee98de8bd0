// The launcher's own strict XML reader: elements, attributes, comments and XML declarations
// only, under fixed limits, so that any input costs bounded work. Text content, DTDs, CDATA
// sections and other processing instructions are refused.
#pragma once

#include <memory>
#include <string>

#include "launcher/xml_element.h"

namespace ruxal::launcher {

struct ParsedXmlDocument {
  std::unique_ptr<XmlElement> document;  // empty name; exactly one child, the root
  bool replaced_invalid_utf8 = false;    // bytes that were not UTF-8 became U+FFFD
};

// `text` is UTF-8 (see DecodeLaunchText). Throws ConfigError naming the problem.
ParsedXmlDocument ParseXmlDocument(const std::string &text);

}  // namespace ruxal::launcher
