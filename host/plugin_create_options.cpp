/*
 * Interprets create options whose raw text is not yet the answer. The key and font readers start
 * from the pointer PluginJsonMember returns into the options text, while the disc-root narrowing
 * works on paths resolved through the file system. The font list is process-wide state behind a
 * mutex, replaced as a whole and handed out as a copy, so no caller holds a reference into it.
 */
#include "host/plugin_create_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/plugin_json.h"

namespace PDRuxalTez {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Accepts names such as "Game.ISO.contents" and "game.iso.contents-2": an image file name,
// ".contents", then optionally a dash and digits. Only the image extension ignores case.
bool IsDiscImageElement(const std::string &element) {
  const std::size_t at = element.rfind(".contents");
  if (at == std::string::npos || at == 0) return false;
  // 9 is the length of ".contents". A tail of "-" or "-2a" is refused.
  const std::string tail = element.substr(at + 9);
  if (!tail.empty()) {
    if (tail[0] != '-' || tail.size() < 2) return false;
    for (std::size_t i = 1; i < tail.size(); ++i) {
      if (tail[i] < '0' || tail[i] > '9') return false;
    }
  }
  std::string head = element.substr(0, at);
  // Something must stand before the four-byte extension, so ".iso.contents" does not count.
  if (head.size() <= 4) return false;
  for (char &c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string ext = head.substr(head.size() - 4);
  for (const char *known : {".iso", ".mdf", ".mdx", ".img", ".bin", ".nrg", ".cdi", ".chd", ".b5i", ".bwi"}) {
    if (ext == known) return true;
  }
  return false;
}

// A trailing separator names the same folder: "/sd/discs/" equals "/sd/discs".
std::filesystem::path WithoutTrailingSlash(std::filesystem::path path) {
  // The root folder has no relative part and is left as it is.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

std::mutex g_fonts_mutex;
std::vector<std::string> g_fonts;

}  // namespace

bool ReadPsbKey(const char *options, std::uint32_t &key) {
  const char *p = PluginJsonMember(options, "psb_key");
  if (p == nullptr) return false;
  if (*p == '"') ++p;
  // strtoul would also take leading spaces and a sign, so a digit is required first.
  if (*p < '0' || *p > '9') return false;
  // Hosts write the key as C would read it: 0x hexadecimal, a leading 0 octal, else decimal.
  char *end = nullptr;
  // "0x1F" reads as 31 and "010" as 8.
  const unsigned long value = std::strtoul(p, &end, 0);
  if (end == p) return false;
  key = static_cast<std::uint32_t>(value);
  return true;
}

// With disc root "/sd/discs" and game root "/sd/discs/a.iso.contents/data", the result is
// "/sd/discs/a.iso.contents". If the game root is that image folder itself, the result is empty.
std::string NarrowDiscRoot(const std::string &disc_root, const std::string &game_root) {
  namespace fs = std::filesystem;
  if (disc_root.empty() || game_root.empty()) return disc_root;
  // Two error codes, because a successful second call would clear the failure of the first.
  std::error_code ec_game, ec_disc;
  const fs::path game = WithoutTrailingSlash(fs::weakly_canonical(fs::path(game_root), ec_game));
  const fs::path disc = WithoutTrailingSlash(fs::weakly_canonical(fs::path(disc_root), ec_disc));
  if (ec_game || ec_disc) return disc_root;
  if (game == disc) return std::string();
  const fs::path relative = game.lexically_relative(disc);
  // A leading ".." means that the game lies outside the disc root.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return disc_root;
  std::vector<std::string> elements;
  for (const fs::path &element : relative) {
    const std::string text = element.string();
    if (text.empty() || text == ".") continue;
    elements.push_back(text);
  }
  std::size_t last = elements.size();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // The last match wins, so for an image unpacked inside another the innermost folder is taken.
    if (IsDiscImageElement(elements[i])) last = i;
  }
  if (last == elements.size()) return disc_root;
  std::string result = disc.string();
  for (std::size_t i = 0; i <= last; ++i) {
    if (result.empty() || result.back() != '/') result += '/';
    result += elements[i];
  }
  if (fs::path(result) == game) return std::string();
  return result;
}

std::vector<std::string> ReadSystemFallbackFonts(const char *options) {
  std::vector<std::string> fonts;
  const char *p = PluginJsonMember(options, "system_fallback_fonts");
  if (p == nullptr || *p != '[') return fonts;
  ++p;
  for (;;) {
    while (IsSpace(*p) || *p == ',') ++p;
    if (*p == '\0' || *p == ']') break;
    if (*p == '"') {
      std::string text;
      // A string that cannot be read ends the list, and the fonts found so far are kept. On
      // success p already stands behind the closing quote.
      if (!PluginJsonReadString(p, text)) return fonts;
      if (!text.empty()) fonts.push_back(std::move(text));
    } else {
      while (*p != '\0' && *p != ',' && *p != ']') ++p;
    }
  }
  return fonts;
}

void SetSystemFallbackFonts(std::vector<std::string> fonts) {
  std::lock_guard<std::mutex> lock(g_fonts_mutex);
  g_fonts = std::move(fonts);
}

std::vector<std::string> SystemFallbackFonts() {
  std::lock_guard<std::mutex> lock(g_fonts_mutex);
  return g_fonts;
}

}  // namespace PDRuxalTez
