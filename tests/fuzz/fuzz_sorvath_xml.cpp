// fuzz-libs: ruxal_sorvath
// Bytes read as UTF-8 XML text: parsed in the normal and the strict mode, the tree written back
// with and without indentation and parsed again; the text also decoded, and encoded text must
// decode back to itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"

namespace {

using namespace Sorvath;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string Written(const LXMLDocument &node, const char32_t *indent) {
  auto file = std::make_shared<LBufferedFile>(LPureFile::modeWrite, nullptr, nullptr, nullptr, nullptr);
  LOutputUTF8Stream out(file);
  LXMLDocParser::Serialize(out, node, 40, indent);
  return std::string(file->GetBuffer()->begin(), file->GetBuffer()->end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  LString text;
  text.FromUtf8(data, size);
  for (bool strict : {false, true}) {
    LXMLDocParser parser(text);
    parser.strictText = strict;
    LXMLDocument::Ptr document = parser.ParseDocument();
    Check(document != nullptr);
    for (const char32_t *indent : {static_cast<const char32_t *>(nullptr), U""}) {
      LString again;
      again.FromUtf8(Written(*document, indent));
      LXMLDocParser(again).ParseDocument();
    }
  }
  LXMLDocParser::DecodeXMLString(text.Text(), false, nullptr);
  if (text.Text().find(char32_t(0xFEFF)) == std::u32string::npos) {
    const LString encoded = LXMLDocParser::EncodeXMLString(text.Text(), nullptr);
    Check(LXMLDocParser::DecodeXMLString(encoded.Text(), false, nullptr).Text() == text.Text());
  }
  return 0;
}
