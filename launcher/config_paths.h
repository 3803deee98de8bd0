// Every path the launcher reads or hands on stays inside the selected game folder. These
// checks turn paths written in launch documents into clean game-relative paths or into the
// "storage://game/" form, and refuse everything that could leave the folder.
#pragma once

#include <string>

namespace ruxal::launcher {

// The canonical form of an existing game folder, or ConfigError "Game directory does not
// exist: ...".
std::string CheckGameDirectory(const std::string &game_root);

// `value` is rewritten in place (backslashes to slashes, a "$(CURRENT)" or "storage://game"
// prefix removed). Returns the relative path, or "storage://game/..." when a prefix was given
// or `force_prefix` is set.
std::string NormalizeConfigPath(const std::string &root, std::string &value, bool force_prefix, bool allow_empty);

// Throws unless `path`, with every symbolic link followed, lies inside the canonical `root`.
void CheckInsideGameDirectory(const std::string &root, const std::string &path);

// Slashes for backslashes, no trailing slash, ASCII letters lowered. `value` is rewritten.
std::string PathCompareKey(std::string &value);

// A short name that ends up in file and folder names; `what` names it in the message.
std::string ValidateIdentifier(const std::string &value, const std::string &what);

}  // namespace ruxal::launcher
