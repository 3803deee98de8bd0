// Configuration documents for tests: built as XML trees, written as the engine writes them.
#pragma once

#include <functional>
#include <string>

#include "file_test_support.h"
#include "system/file/s_smart_buffer.h"
#include "system/xml/s_xml_document.h"

namespace ruxal_test {

using DocumentBuilder = std::function<void(SSystem::SXMLDocument &document)>;

// The UTF-8 XML text of the document that `build` fills.
inline std::string DocumentText(const DocumentBuilder &build) {
  SSystem::SXMLDocument document;
  build(document);
  SSystem::SSmartBuffer buffer;
  document.WriteDocument(&buffer, 0, 1);
  buffer.Seek(0, SSystem::SeekBegin);
  return ReadAll(&buffer);
}

inline void WriteTestDocument(const std::filesystem::path &path, const DocumentBuilder &build) {
  WriteFileBytes(path, DocumentText(build));
}

}  // namespace ruxal_test
