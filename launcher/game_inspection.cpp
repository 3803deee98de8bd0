/*
 * Lists a folder's archives and executables and joins them with the outcome of discovery.
 * InspectGame lists first, then calls DiscoverGame, and searches the file that supplied the
 * configuration for the newer engine's marker before it copies anything from the record. A refused
 * game therefore yields an exception and no partial result.
 */
#include "launcher/game_inspection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "launcher/config_error.h"
#include "launcher/file_marker_search.h"
#include "launcher/game_discovery.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

bool EndsWith(const std::string &s, const char *suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A folder that does not open gives two empty lists; a failure after it opened is an error.
void ListGameFiles(const std::string &game_root, GameInspection &out) {
  std::error_code ec;
  fs::directory_iterator it(game_root, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // A separate error code: an entry whose type cannot be read is skipped, without looking like a
    // failed listing at the check after the loop.
    std::error_code kind_ec;
    if (!it->is_regular_file(kind_ec)) continue;
    const std::string name = it->path().filename().string();
    std::string lower = name;
    for (char &c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    // The suffixes are four bytes long, so a file named just .kva or .exe is left out.
    if (lower.size() <= 4) continue;
    if (EndsWith(lower, ".kva")) {
      out.archives.push_back(name);
    } else if (EndsWith(lower, ".exe")) {
      out.executables.push_back(name);
    }
  }
  if (ec) throw fs::filesystem_error("Cannot list game folder", game_root, ec);
  std::sort(out.archives.begin(), out.archives.end());
  std::sort(out.executables.begin(), out.executables.end());
}

}  // namespace

bool UsesNewerEngineEdition(const std::string &game_root, const std::string &config_source) {
  // Game.exe:IDR_PERIAN gives Game.exe; a source without a colon, such as lindrel.xml, is used
  // whole.
  const std::string part = config_source.substr(0, config_source.find(':'));
  if (part.empty()) return false;
  MarkerSearch search;
  search.marker = ".?AVCMScript@Calmeth@@";
  return FileContainsMarker((fs::path(game_root) / part).string(), search);
}

GameInspection InspectGame(const std::string &game_root, const std::string &config_name) {
  GameInspection out;
  ListGameFiles(game_root, out);
  const GameLaunchConfig config = DiscoverGame(game_root, config_name);
  if (UsesNewerEngineEdition(game_root, config.config_source)) {
    throw ConfigError(
        "This game uses the newer RuxalTez Hemlor engine (Calmeth scripts). Pondrel runs only Lindrel (RuxalTez 3 "
        "and 4) games.");
  }
  const std::string &document = config.environment_xml;
  // The leading space keeps an attribute whose name merely ends in caption from matching. One
  // empty caption anywhere in the document leaves the title empty.
  if (document.find(" caption=\"") != std::string::npos && document.find(" caption=\"\"") == std::string::npos) {
    out.title = config.title;
  }
  out.game_id = config.game_id;
  out.entry_script = config.entry_script;
  out.config_source = config.config_source;
  out.compatibility_profile = config.compatibility_profile;
  out.warnings = config.warnings;
  return out;
}

}  // namespace ruxal::launcher
