// Reading and writing XML documents from and to byte strings in tests.
#pragma once

#include <string>
#include <vector>

#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_logger.h"
#include "system/xml/s_xml_document.h"
#include "text_test_support.h"

namespace ruxal_test {

// What a read gave: the value ReadDocument returned and the logged messages in their order. The
// messages are copied out as UTF-8, since the logger lives only as long as ReadXml.
struct XmlRead {
  int32_t result = 0;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Fills the caller's document and returns the outcome. The const_cast is needed because the file
// takes a mutable pointer; a read must not write through it.
inline XmlRead ReadXml(SSystem::SXMLDocument &document, const std::string &bytes, int32_t code = 1) {
  SSystem::SMemoryReferenceFile file(const_cast<char *>(bytes.data()), bytes.size());
  SSystem::SParserErrorLogger logger;
  XmlRead read;
  read.result = document.ReadDocument(&file, &logger, code);
  for (uint32_t i = 0; i < logger.errors.GetLength(); ++i) read.errors.push_back(U8(logger.errors[i]->message));
  for (uint32_t i = 0; i < logger.warnings.GetLength(); ++i) read.warnings.push_back(U8(logger.warnings[i]->message));
  return read;
}

// Read starts at the buffer's current position, so the seek to the beginning has to come first.
inline std::string BufferBytes(SSystem::SSmartBuffer &buffer) {
  std::string out(buffer.GetLength(), '\0');
  buffer.Seek(0, SSystem::SeekBegin);
  buffer.Read(out.data(), out.size());
  return out;
}

inline std::string WriteXml(SSystem::SXMLDocument &document, int32_t code = 1, int32_t depth = 0) {
  SSystem::SSmartBuffer buffer;
  document.WriteDocument(&buffer, depth, code);
  return BufferBytes(buffer);
}

// Writes the element alone, always with code 1; unlike WriteXml's result, it has no XML
// declaration in front.
inline std::string ElementXml(SSystem::SXMLDocument &element, int32_t depth = 0) {
  SSystem::SSmartBuffer buffer;
  element.WriteElement(&buffer, depth, 1);
  return BufferBytes(buffer);
}

}  // namespace ruxal_test
