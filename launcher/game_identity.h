// Stable game identifiers: "game-" and the 64-bit FNV-1a hash of an identity text, which
// records the size and first 64 KiB of each file that defines the game.
#pragma once

#include <string>

namespace ruxal::launcher {

// "game-" followed by 16 lower-case hexadecimal digits.
std::string MakeGameId(const std::string &bytes);

// Appends "\nresource-size:<size>\nprefix:<id of the first 64 KiB>" for a regular file, nothing
// for anything else. ConfigError when the file cannot be inspected or read.
void AppendResourceIdentity(std::string &identity, const std::string &path);

}  // namespace ruxal::launcher
