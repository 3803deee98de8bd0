// fuzz-libs: ruxal_system
// The XML reader on arbitrary bytes in every encoding, then the writer on what it built and
// the reader again on the writer's output.
#include <cstddef>
#include <cstdint>

#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  // The first byte picks the encoding the caller asks for.
  static const std::int32_t kCodes[] = {-1, 0, 1, 2, 3, 4};
  const std::int32_t code = kCodes[data[0] % 6];
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data + 1), size - 1);
  SSystem::SParserErrorInterface quiet;
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &quiet, code);

  SSystem::SSmartBuffer written;
  document.WriteDocument(&written, 0, 1);
  written.Seek(0, SSystem::SeekBegin);
  SSystem::SXMLDocument again;
  again.ReadDocument(&written, &quiet, 1);
  SSystem::SXMLDocument copy(again);
  copy.FindTagPath(L"a\\b\\c");
  return 0;
}
