// Rewriting device paths in texts that leave the engine: configured folders become placeholders,
// other storage paths keep only their last component.
#pragma once

#include <cstddef>
#include <string>

namespace PDRuxalTez {

class EngineSession;

struct RedactionRoots {
  std::string game_root, save_root, cache_root, assets_root, fallback_font_dir, disc_root;
};

std::string RedactPaths(const RedactionRoots &roots, const std::string &text, std::size_t max_bytes);
// The session's folders (read without a lock: they never change after start).
std::string RedactPaths(const EngineSession *session, const std::string &text, std::size_t max_bytes);

// Only the user storage paths (the plug-in summary's texts); a null text reads as empty.
std::string RedactUserPaths(const char *text);

}  // namespace PDRuxalTez
