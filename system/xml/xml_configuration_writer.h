// Writes a configuration tree (the environment's "downloaded.xml" record, the dynamic
// environment document) back as an XML document with the XML writer.
#pragma once

#include <cstdint>

#include "system/environment/s_configuration_node.h"

namespace SSystem {

class SXMLDocument;

// A container node becomes a document of its children; a tag node becomes the document's one
// element. Returns the writer's result: 0, or 1 when the file refused data.
int32_t WriteXMLConfiguration(const SConfigurationNode &tree, SFileInterface *file, int32_t encoding);

// The tree's tags, attributes and texts appended to the document as its children.
void AppendConfigurationTree(SXMLDocument &document, const SConfigurationNode &tree);

}  // namespace SSystem
