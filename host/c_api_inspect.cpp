// Game inspection of the C interface: the launcher's answer as one JSON object.
#include <exception>
#include <string>
#include <vector>
#include <cstring>

#include "host/include/pdruxal.h"
#include "host/json_members.h"
#include "host/session_registry.h"
#include "launcher/game_inspection.h"

namespace {

// Inspects a game folder without a session and writes the launcher's findings as one JSON object
// into the caller's buffer. InspectionJson lays out the texts and uses Array for the lists, whose
// items carry no name. Failures leave their reason in the thread's error text, which pdruxal_error
// returns for a null handle.
void Array(PDRuxalTez::JsonMembers &members, const char *name, const std::vector<std::string> &items) {
  members.OpenArray(name);
  for (const std::string &item : items) members.Str(nullptr, item);
  members.CloseArray();
}

std::string InspectionJson(const ruxal::launcher::GameInspection &game) {
  std::string json;
  PDRuxalTez::JsonMembers members(json);
  members.Open();
  members.Str("title", game.title);
  members.Str("game_id", game.game_id);
  members.Str("entry_script", game.entry_script);
  members.Str("config_source", game.config_source);
  members.Str("compatibility_profile", game.compatibility_profile);
  Array(members, "archives", game.archives);
  Array(members, "executables", game.executables);
  Array(members, "warnings", game.warnings);
  members.Close();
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
      // A null config_name is passed on as an empty string, while a null game_root was refused
      // above.
      json = InspectionJson(ruxal::launcher::InspectGame(game_root, config_name != nullptr ? config_name : ""));
    } catch (const std::exception &e) {
      error = e.what();
      return -1;
    } catch (...) {
      error = "pdruxal_inspect_game: unexpected exception";
      return -1;
    }
    // The extra byte is for the terminator: 120 bytes of JSON need a size of 121. On -2 the error
    // text stays empty, and a retry inspects the game again.
    if (buffer == nullptr || size < json.size() + 1) return -2;
    std::memcpy(buffer, json.c_str(), json.size() + 1);
    return 1;
  } catch (...) {
    return -1;  // not even the error text could be set
  }
}

}  // extern "C"
