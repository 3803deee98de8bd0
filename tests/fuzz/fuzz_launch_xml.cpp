// fuzz-libs: ruxal_launcher
// Launch documents are untrusted: the text decoder and the strict XML reader, then the writer
// on whatever tree came out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/config_error.h"
#include "launcher/launch_text_decoding.h"
#include "launcher/launch_xml_reader.h"
#include "launcher/launch_xml_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    const auto parsed = ruxal::launcher::ParseXmlDocument(ruxal::launcher::DecodeLaunchText(bytes));
    std::string out;
    ruxal::launcher::WriteXmlElement(*parsed.document, out);
    // What the writer wrote reads back.
    ruxal::launcher::ParseXmlDocument(out);
  } catch (const ruxal::launcher::ConfigError &) {
  }
  return 0;
}
