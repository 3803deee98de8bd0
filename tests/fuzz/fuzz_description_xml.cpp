// fuzz-libs: ruxal_base
// The XML reader of description trees on arbitrary bytes, in every load mode and encoding,
// then the writer on whatever tree came out, and the reader again on the writer's output.
#include <cstddef>
#include <cstdint>

#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int loadMode = data[0] & 3;
  const int encoding = (data[0] >> 2) % 6;  // 5 is refused
  EStreamBuffer buffer;
  if (size > 1) buffer.Write(data + 1, static_cast<std::uint32_t>(size - 1));
  EDescription tree;
  EDescription::EStreamXMLString::LoadXML(&tree, &buffer, loadMode, encoding);

  const int writeMode = (data[0] >> 5) % 3;
  const std::uint32_t code = encoding % 4;
  EMemoryFile out;
  out.SetBufferLength(256);
  tree.WriteXML(&out, 0, writeMode, code);
  EStreamBuffer again;
  if (out.GetLength() != 0) {
    again.Write(out.GetData(), static_cast<std::uint32_t>(out.GetLength()));
  }
  EDescription reread;
  EDescription::EStreamXMLString::LoadXML(&reread, &again, writeMode == 1 ? 1 : 0,
                                          static_cast<int>(code));
  return 0;
}
