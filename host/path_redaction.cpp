/*
 * Rewrites a copy of a text in two passes: configured folders become their placeholders, then
 * paths that still hold a known storage prefix shrink to "<path>" and their last component. The
 * folders go first because a game folder below "/storage/emulated/" would otherwise be rewritten
 * before its own placeholder could match. Truncation comes last, so it cannot cut a path short
 * before the searches have seen it.
 */
#include "host/path_redaction.h"

#include <cstring>

#include "host/engine_session.h"
#include "host/utf8_text.h"

namespace PDRuxalTez {

namespace {

// strchr also finds the terminating null of its list, so the second test is what keeps a null byte
// from counting as the end of a path.
bool EndsPath(char c) { return std::strchr(" \t\n\v\f\r\"',)]}", c) != nullptr && c != '\0'; }

void ReplaceFolder(std::string &text, const std::string &folder, const char *placeholder) {
  // Leaves out an unset folder, which would match at every position, and a bare "/", which would
  // match in every absolute path.
  if (folder.size() < 2) return;
  const std::size_t placeholder_size = std::strlen(placeholder);
  std::size_t pos = 0;
  while ((pos = text.find(folder, pos)) != std::string::npos) {
    // A folder only matches whole: "/sd/game" is not a prefix of "/sd/game2".
    const std::size_t after = pos + folder.size();
    // A full stop after the folder ends a sentence ("in /sd/game.") when the text, a space or
    // a path-ending byte follows it; "/sd/game.bak" stays another name.
    const bool sentence_end = after < text.size() && text[after] == '.' &&
                              (after + 1 == text.size() || EndsPath(text[after + 1]));
    // A folder that itself ends in a slash already stops at a component boundary, so any byte may
    // follow it.
    const bool whole = folder.back() == '/' || after == text.size() || text[after] == '/' ||
                       EndsPath(text[after]) || sentence_end;
    if (!whole) {
      pos = after;
      continue;
    }
    text.replace(pos, folder.size(), placeholder);
    // Goes on behind the placeholder, so inserted text is not searched again.
    pos += placeholder_size;
  }
}

// The storage prefixes, longest first: where one lies inside another ("/var/mobile/" inside
// "/private/var/mobile/"), the longer one takes the whole path.
constexpr const char *kStoragePrefixes[] = {"/storage/emulated/", "/private/var/", "/var/mobile/",
                                            "/data/user/",        "/data/data/",   "/Users/"};

void ReplaceStoragePaths(std::string &text, const char *prefix) {
  std::size_t pos = 0;
  while ((pos = text.find(prefix, pos)) != std::string::npos) {
    std::size_t end = pos;
    while (end < text.size() && !EndsPath(text[end])) ++end;
    // "/data/data/app/save.dat" becomes "<path>/save.dat"; a path that ends in a slash has no last
    // component and becomes "<path>" alone.
    const std::string path = text.substr(pos, end - pos);
    const std::size_t slash = path.rfind('/');
    std::string replacement = "<path>";
    if (slash != std::string::npos && slash + 1 < path.size()) {
      replacement += "/" + path.substr(slash + 1);
    }
    text.replace(pos, end - pos, replacement);
    pos += replacement.size();
  }
}

void ReplaceAllStoragePaths(std::string &text) {
  for (const char *prefix : kStoragePrefixes) ReplaceStoragePaths(text, prefix);
}

}  // namespace

std::string RedactPaths(const RedactionRoots &roots, const std::string &text, std::size_t max_bytes) {
  // Earlier roots win: with game root "/sd/game" and save root "/sd/game/save",
  // "/sd/game/save/1.dat" becomes "<game>/save/1.dat" and the save root no longer matches.
  std::string out = text;
  ReplaceFolder(out, roots.game_root, "<game>");
  ReplaceFolder(out, roots.save_root, "<save>");
  ReplaceFolder(out, roots.cache_root, "<cache>");
  ReplaceFolder(out, roots.assets_root, "<resource>");
  ReplaceFolder(out, roots.fallback_font_dir, "<font>");
  ReplaceFolder(out, roots.disc_root, "<disc>");
  ReplaceAllStoragePaths(out);
  return TruncateUtf8(out, max_bytes);
}

std::string RedactUserPaths(const char *text) {
  std::string out = text == nullptr ? std::string() : std::string(text);
  ReplaceAllStoragePaths(out);
  return out;
}

std::string RedactPaths(const EngineSession *session, const std::string &text, std::size_t max_bytes) {
  // Empty roots are skipped by ReplaceFolder, so without a session only the storage prefixes are
  // rewritten.
  if (session == nullptr) return RedactPaths(RedactionRoots{}, text, max_bytes);
  // Filled by position: the order must follow the declaration of RedactionRoots, or folders get
  // each other's placeholders.
  RedactionRoots roots{session->game_root,   session->save_root,         session->cache_root,
                       session->assets_root, session->fallback_font_dir, session->disc_root};
  return RedactPaths(roots, text, max_bytes);
}

}  // namespace PDRuxalTez
