// The create options that need more than a member read: the PSB key, the disc-root narrowing and
// the system fallback-font list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PDRuxalTez {

// "psb_key": a number, optionally quoted, read in C's automatic base (0x hexadecimal, a leading
// 0 octal, else decimal). The low 32 bits; false when there is no key.
bool ReadPsbKey(const char *options, std::uint32_t &key);

// The folder of the extracted disc image that holds the game, when the host named the folder of
// several images; the option unchanged when the game does not lie in such an image; empty when
// the disc root is the game folder itself.
std::string NarrowDiscRoot(const std::string &disc_root, const std::string &game_root);

// The "system_fallback_fonts" string array (empty strings skipped).
std::vector<std::string> ReadSystemFallbackFonts(const char *options);

// The process-wide list of system fallback font files; every create replaces it.
void SetSystemFallbackFonts(std::vector<std::string> fonts);
std::vector<std::string> SystemFallbackFonts();

}  // namespace PDRuxalTez
