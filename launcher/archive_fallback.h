// For a game folder with neither a launch XML file nor a launch resource: infers a launch
// document from the folder's ".kva" archives (the entry script from "script.kva", archives in a
// fixed order, the standard bitmap message fonts) and reads it like any other.
#pragma once

#include <optional>
#include <string>

#include "launcher/game_launch_config.h"
#include "system/file/game_storage.h"

namespace ruxal::launcher {

// Empty when the folder has no script archive holding "script.vkx"; ConfigError "Archive
// fallback: ..." when the archives are unusable.
std::optional<GameLaunchConfig> BuildArchiveFallback(const std::string &game_root);

// Patch archives first (larger number first), then script.kva, then by name.
bool ArchiveOrderLess(const GameStorage::DirectoryEntry &a, const GameStorage::DirectoryEntry &b);

// "patch" + digits (or nothing) as the stem: the digits without leading zeros ("0" for none).
std::optional<std::string> PatchNumber(const std::string &name);

// Quotation mark, ampersand, less-than and greater-than signs as references.
std::string EscapeXmlAttribute(const std::string &text);

// Throws ConfigError "Archive fallback: " + the path's file name + ": " + message.
[[noreturn]] void ThrowArchiveFallbackError(const std::string &path, const std::string &message);

}  // namespace ruxal::launcher
