// One node of a parsed launch document. The document node has an empty name and holds the
// root as its only child.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruxal::launcher {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // byte order of the names
  std::vector<std::unique_ptr<XmlElement>> children;  // document order
};

}  // namespace ruxal::launcher
