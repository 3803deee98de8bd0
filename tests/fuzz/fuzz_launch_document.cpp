// fuzz-libs: ruxal_launcher
// Every game's launch document passes through ReadLaunchDocument: arbitrary bytes as the
// document of a small checked-in game folder (archives, fonts, a subfolder, links that leave the
// folder or stay inside it). Nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/config_error.h"
#include "launcher/launch_document_reader.h"
#include "launcher/launch_xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string root = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/game";
  const std::string text(reinterpret_cast<const char *>(data), size);
  ruxal::launcher::GameLaunchConfig record;
  try {
    record = ruxal::launcher::ReadLaunchDocument(root, text, "fuzz.xml");
  } catch (const ruxal::launcher::ConfigError &) {
    return 0;
  }
  if (record.entry_script.empty()) __builtin_trap();  // a document without one is refused
  try {
    // The environment text written for the game reads back.
    ruxal::launcher::ParseXmlDocument(record.environment_xml);
  } catch (const ruxal::launcher::ConfigError &) {
    __builtin_trap();
  }
  return 0;
}
