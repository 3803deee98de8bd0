// fuzz-libs: ruxal_base
// fuzz-sources: host/plugin_json.cpp host/plugin_create_options.cpp host/json_escape.cpp
// The host's create-option JSON from arbitrary text, read as the plug-in's create reads it:
// the PSB key, every string, number and flag member by name, the fallback-font list, the
// dialog buttons, the escaper over each string read, and the disc-root narrowing of the
// "disc_root" member against a game folder below it (the paths need not exist).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/plugin_create_options.h"
#include "host/plugin_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);  // ends at its first NUL
  const char *options = text.c_str();
  std::uint32_t key = 0;
  PDRuxalTez::ReadPsbKey(options, key);
  std::string disc;
  PDRuxalTez::PluginJsonString(options, "disc_root", disc);
  for (const char *game : {"/sd/discs/game.iso.contents/game", "/sd/discs", "relative/game"}) {
    PDRuxalTez::NarrowDiscRoot(disc, game);
  }
  for (const std::string &font : PDRuxalTez::ReadSystemFallbackFonts(options)) {
    PDRuxalTez::PluginJsonEscape(font.c_str());
  }
  for (const char *name : {"custom_font_path", "custom_font_policy", "translation_font_path", "title",
                           "message", "config_name"}) {
    std::string value;
    PDRuxalTez::PluginJsonString(options, name, value);
    PDRuxalTez::PluginJsonEscape(value.c_str());
  }
  std::int32_t number = 0;
  PDRuxalTez::PluginJsonInt(options, "frame_rate_limit", number);
  PDRuxalTez::PluginJsonInt(options, "index", number);
  bool flag = false;
  PDRuxalTez::PluginJsonBool(options, "muted", flag);
  std::vector<PDRuxalTez::DialogButton> buttons;
  PDRuxalTez::PluginJsonButtons(options, buttons);
  PDRuxalTez::PluginJsonEscape(options);
  return 0;
}
