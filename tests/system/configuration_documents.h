// Configuration documents for tests, built as trees: the installed reader answers a file
// whose whole content is a registered key with a copy of the tree built for that key.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "system/environment/s_configuration_node.h"
#include "system/file/s_file_interface.h"

namespace ruxal_test {

using DocumentBuilder = std::function<void(SSystem::SConfigurationNode &document)>;

inline std::map<std::string, DocumentBuilder> &TestDocuments() {
  static std::map<std::string, DocumentBuilder> documents;
  return documents;
}

inline std::unique_ptr<SSystem::SConfigurationNode> ReadTestDocument(SSystem::SFileInterface *file,
                                                                    SSystem::SParserErrorInterface *,
                                                                    int32_t, int32_t *result) {
  std::string content;
  char buffer[256];
  uint64_t got;
  while ((got = file->Read(buffer, sizeof buffer)) > 0) content.append(buffer, got);
  auto found = TestDocuments().find(content);
  if (found == TestDocuments().end()) {
    *result = 1;
    return nullptr;
  }
  auto document = std::make_unique<SSystem::SConfigurationNode>();
  found->second(*document);
  *result = 0;
  return document;
}

// Registers the builder under the key and installs the test reader.
inline void DefineTestDocument(const std::string &key, DocumentBuilder builder) {
  TestDocuments()[key] = std::move(builder);
  SSystem::SetConfigurationReader(&ReadTestDocument);
}

}  // namespace ruxal_test
