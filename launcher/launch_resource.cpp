#include "launcher/launch_resource.h"

#include <filesystem>

#include "launcher/config_error.h"
#include "launcher/launch_document_reader.h"
#include "launcher/launch_text_decoding.h"
#include "launcher/olbinn_text.h"
#include "system/file/s_memory_reference_file.h"

namespace ruxal::launcher {

const char *const kUndecodableLaunchResource = "The IDR_PERIAN launch resource cannot be decoded";

namespace {

constexpr size_t kMaxDecodedText = 1048576;

std::string WithoutTrailingZeros(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

std::string DecodeLaunchResource(const LaunchResource &resource) {
  const std::vector<uint8_t> &bytes = resource.bytes;
  if (bytes.empty()) throw ConfigError("Empty IDR_PERIAN resource");
  const std::string stored(bytes.begin(), bytes.end());
  // UTF-16 text is text: its zero bytes are half of its characters.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return DecodeLaunchText(stored);
  }
  size_t i = stored.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < stored.size() && (stored[i] == ' ' || (stored[i] >= 0x09 && stored[i] <= 0x0D))) ++i;
  if (i < stored.size() && stored[i] == '<') return WithoutTrailingZeros(stored);

  // The memory file only reads; it never writes through the pointer.
  SSystem::SMemoryReferenceFile input(const_cast<uint8_t *>(bytes.data()), bytes.size());
  std::string text = DecodeOlbinnPrefix(input, kMaxDecodedText + 1);
  // The code carries no length: past the text the decoder goes on producing bytes from the
  // padding until it runs dry. The text's terminating zero byte is its only end.
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  if (text.empty()) throw ConfigError(kUndecodableLaunchResource);
  if (text.size() > kMaxDecodedText) throw ConfigError("Oversized OLBINN IDR_PERIAN resource");
  return text;
}

GameLaunchConfig ReadResourceConfiguration(const std::string &game_root, const std::string &path,
                                           const std::vector<LaunchResource> &resources) {
  if (resources.empty()) throw ConfigError("Executable has no RCDATA/IDR_PERIAN launch configuration: " + path);
  if (resources.size() > 1) {
    throw ConfigError("Executable contains multiple different IDR_PERIAN configurations; provide ruxal-launcher.xml");
  }
  std::string source = std::filesystem::path(path).filename().string();
  if (resources.front().embedded_offset != 0) source += ":embedded@" + std::to_string(resources.front().embedded_offset);
  source += ":IDR_PERIAN";
  return ReadLaunchDocument(game_root, DecodeLaunchResource(resources.front()), source);
}

}  // namespace ruxal::launcher
