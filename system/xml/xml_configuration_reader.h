// Reads a configuration document (configuration, "downloaded.xml", fragment lists) with the
// XML reader and hands it to the environment as its configuration tree: tags with their
// attributes, and text and CDATA as text; comments are left out.
#pragma once

#include <cstdint>
#include <memory>

#include "system/environment/s_configuration_node.h"

namespace SSystem {

class SXMLDocument;

std::unique_ptr<SConfigurationNode> ReadXMLConfiguration(SFileInterface *file,
                                                         SParserErrorInterface *errors,
                                                         int32_t encoding, int32_t *result);

// The tree of a document already read.
std::unique_ptr<SConfigurationNode> MakeConfigurationTree(const SXMLDocument &document);

}  // namespace SSystem
