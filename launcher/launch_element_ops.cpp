/*
 * Provides the lookups, edits and schema checks on XmlElement nodes: lookups and edits report no
 * failure, while the two checks throw ConfigError naming the offending element.
 */
#include "launcher/launch_element_ops.h"

#include <cstring>

#include "launcher/config_error.h"
#include "launcher/game_launch_config.h"

namespace ruxal::launcher {

std::string GetAttribute(const XmlElement &element, const std::string &name) {
  const auto it = element.attributes.find(name);
  return it == element.attributes.end() ? std::string() : it->second;
}

void SetAttribute(XmlElement &element, const std::string &name, const std::string &value) {
  element.attributes[name] = value;
}

XmlElement &AddChildElement(XmlElement &parent, const std::string &name) {
  parent.children.push_back(std::make_unique<XmlElement>());
  parent.children.back()->name = name;
  // Nodes are held by pointer, so this reference stays valid when later children make the list
  // grow.
  return *parent.children.back();
}

void CopyAllowedAttributes(const XmlElement &source, XmlElement &destination, const char *const *allowed,
                           size_t count, const GameLaunchConfig &record) {
  for (const auto &[name, value] : source.attributes) {
    bool listed = false;
    // Names must match exactly, letter case included; a count of zero refuses any attribute.
    for (size_t i = 0; i < count && !listed; ++i) listed = name == allowed[i];
    if (!listed) {
      throw ConfigError("Unsupported attribute <" + source.name + " " + name + "> in " + record.config_source);
    }
    // A value the destination already holds under this name is replaced.
    destination.attributes[name] = value;
  }
}

void RequireNoChildren(const XmlElement &element) {
  if (!element.children.empty()) {
    throw ConfigError("Unsupported nested configuration element: " + element.name);
  }
}

}  // namespace ruxal::launcher
