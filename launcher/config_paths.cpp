/*
 * Checks game folders, configuration paths and identifiers. NormalizeConfigPath first works on the
 * text, unifying slashes, stripping a known prefix and rebuilding the path from its pieces, then
 * has CheckInsideGameDirectory resolve the result on disk. That check compares path elements with
 * root as given, so root should be the canonical string returned by CheckGameDirectory. Rejections
 * are thrown as ConfigError.
 */
#include "launcher/config_paths.h"

#include <filesystem>
#include <system_error>

#include "launcher/config_error.h"
#include "system/file/game_storage.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

constexpr const char *kStorageRoot = "storage://game";

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Windows reserves these names whatever their extension, so the caller passes the part before the
// first dot: "nul.txt" is tested as "nul".
bool IsReservedDeviceName(const std::string &stem) {
  std::string lower;
  for (char c : stem) lower += LowerAscii(c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0) &&
         lower[3] >= '1' && lower[3] <= '9';
}

}  // namespace

std::string CheckGameDirectory(const std::string &game_root) {
  fs::path canonical;
  try {
    canonical = GameStorage::RequireExisting(game_root, true);
  } catch (const fs::filesystem_error &e) {
    throw ConfigError("Game directory does not exist: " + game_root + ": " + e.code().message());
  }
  // An existing path that is not a directory gets the same message as an absent one.
  if (GameStorage::Inspect(canonical).kind != 2) throw ConfigError("Game directory does not exist: " + game_root);
  return canonical.string();
}

std::string NormalizeConfigPath(const std::string &root, std::string &value, bool force_prefix, bool allow_empty) {
  // Must come first, so that the prefix, root and ".." tests below need to know only one
  // separator.
  for (char &c : value) {
    if (c == '\\') c = '/';
  }
  bool prefixed = false;
  // The bare forms have no trailing slash and leave an empty path, meaning the game folder itself;
  // it is accepted only with allow_empty.
  if (value == "$(CURRENT)" || value == kStorageRoot) {
    value.clear();
    prefixed = true;
  } else if (StartsWith(value, "$(CURRENT)/")) {
    value.erase(0, 11);
    prefixed = true;
  } else if (StartsWith(value, "storage://game/")) {
    value.erase(0, 15);
    prefixed = true;
  }
  // Runs after the prefix is removed, so a colon still present belongs to something like "C:/x" or
  // another scheme.
  if (StartsWith(value, "/") || value.find(':') != std::string::npos || value.find("$(") != std::string::npos) {
    throw ConfigError("Only game-relative paths are supported: " + value);
  }
  for (char c : value) {
    // Where char is signed, bytes of non-ASCII UTF-8 are negative and would be taken for control
    // characters without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) throw ConfigError("Control character in configuration path");
  }
  std::string result;
  size_t start = 0;
  // Empty and "." pieces are dropped: "a//./b/" becomes "a/b". With <=, a trailing slash just
  // yields one last empty piece.
  while (start <= value.size()) {
    size_t slash = value.find('/', start);
    if (slash == std::string::npos) slash = value.size();
    const std::string piece = value.substr(start, slash - start);
    if (piece == "..") throw ConfigError("Parent traversal is not allowed in configuration path: " + value);
    if (!piece.empty() && piece != ".") {
      if (!result.empty()) result += '/';
      result += piece;
    }
    start = slash + 1;
  }
  if (result.empty() && !allow_empty) throw ConfigError("Empty resource path in configuration");
  // The text tests cannot see symbolic links, so the joined path is also resolved on disk.
  CheckInsideGameDirectory(root, (fs::path(root) / result).string());
  if (prefixed || force_prefix) return result.empty() ? std::string(kStorageRoot) : "storage://game/" + result;
  return result;
}

void CheckInsideGameDirectory(const std::string &root, const std::string &path) {
  fs::path resolved;
  try {
    // The folder is read with its names matched case-insensitively, so the check follows the
    // same match: a link that differs only in letter case must not slip past it.
    resolved = GameStorage::RequireExisting(GameStorage::MatchCase(path), false);
  } catch (const std::exception &e) {
    throw ConfigError("Cannot resolve game path: " + path + ": " + e.what());
  }
  const fs::path base(root);
  auto r = resolved.begin();
  // Comparing whole elements matters: as a plain string prefix, root /games/foo would also accept
  // /games/foo2.
  for (const fs::path &element : base) {
    if (element.empty()) continue;  // a trailing separator
    if (r == resolved.end() || r->native() != element.native()) {
      throw ConfigError("Configuration path escapes the selected game directory: " + path);
    }
    ++r;
  }
}

// The two outputs differ: "Data\BG\" leaves "Data/BG" in value, with its case kept, and returns
// "data/bg".
std::string PathCompareKey(std::string &value) {
  for (char &c : value) {
    if (c == '\\') c = '/';
  }
  while (!value.empty() && value.back() == '/') value.pop_back();
  std::string key = value;
  for (char &c : key) c = LowerAscii(c);
  return key;
}

std::string ValidateIdentifier(const std::string &value, const std::string &what) {
  // Rejecting an empty value here also makes value.back() below valid.
  if (value.empty() || value.size() > 80) throw ConfigError("Invalid " + what);
  for (char c : value) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) throw ConfigError("Invalid " + what + ": " + value);
  }
  // Windows drops a trailing dot from file names, so such a name could end up meaning another one.
  if (value == "." || value == ".." || value.back() == '.' ||
      IsReservedDeviceName(value.substr(0, value.find('.')))) {
    throw ConfigError("Invalid " + what);
  }
  return value;
}

}  // namespace ruxal::launcher
