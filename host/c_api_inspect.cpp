// Game inspection of the C interface: the launcher's answer as one JSON object.
#include <exception>
#include <string>
#include <vector>
#include <cstring>

#include "host/include/pdruxal.h"
#include "host/json_escape.h"
#include "host/session_registry.h"
#include "launcher/game_inspection.h"

namespace {

void AppendString(std::string &json, const std::string &text) {
  json += '"';
  json += PDRuxalTez::EscapeJsonString(text);
  json += '"';
}

void AppendArray(std::string &json, const std::vector<std::string> &items) {
  json += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) json += ',';
    AppendString(json, items[i]);
  }
  json += ']';
}

std::string InspectionJson(const ruxal::launcher::GameInspection &game) {
  std::string json = "{\"title\":";
  AppendString(json, game.title);
  json += ",\"game_id\":";
  AppendString(json, game.game_id);
  json += ",\"entry_script\":";
  AppendString(json, game.entry_script);
  json += ",\"config_source\":";
  AppendString(json, game.config_source);
  json += ",\"compatibility_profile\":";
  AppendString(json, game.compatibility_profile);
  json += ",\"archives\":";
  AppendArray(json, game.archives);
  json += ",\"executables\":";
  AppendArray(json, game.executables);
  json += ",\"warnings\":";
  AppendArray(json, game.warnings);
  json += '}';
  return json;
}

}  // namespace

extern "C" {

PDRUXAL_API int pdruxal_inspect_game(const char *game_root, const char *config_name, char *buffer, size_t size) {
  try {
    std::string &error = PDRuxalTez::ThreadErrorText();
    error.clear();
    if (game_root == nullptr) {
      error = "game_root is required";
      return -1;
    }
    std::string json;
    try {
      json = InspectionJson(ruxal::launcher::InspectGame(game_root, config_name != nullptr ? config_name : ""));
    } catch (const std::exception &e) {
      error = e.what();
      return -1;
    } catch (...) {
      error = "pdruxal_inspect_game: unexpected exception";
      return -1;
    }
    if (buffer == nullptr || size < json.size() + 1) return -2;
    std::memcpy(buffer, json.c_str(), json.size() + 1);
    return 1;
  } catch (...) {
    return -1;  // not even the error text could be set
  }
}

}  // extern "C"
