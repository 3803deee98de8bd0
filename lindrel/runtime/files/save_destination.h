// Where a script's writable file lands when it is save data: the script path is expanded, freed
// of drive prefixes and URL roots, its folder resolved (links followed, letter case matched
// against what is on disk) and checked to lie inside the save folder; only then is the
// destination opened for atomic saving.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lindrel/runtime/files/legacy_atomic_path.h"

class BVSEnvironment;
class LegacyAtomicSaveFile;

namespace SSystem {
class SString;
}

// A staged save file for a writable script path, or null. `isSaveData` is set once the path is
// known to lie inside the save folder: null with it clear means "no save data, open it the
// ordinary way"; null with it set means save data that cannot be staged.
LegacyAtomicSaveFile *OpenLegacyAtomicSaveFile(BVSEnvironment *environment, const wchar_t *path,
                                               std::uint32_t flags, bool *isSaveData);

// The staging state of `destination` when it lies inside `saveRoot` (both UTF-8), or null.
// Without `isSaveData` a destination outside the root is traced as a failure.
std::shared_ptr<LegacyAtomicPath> OpenLegacyAtomicPath(const std::string &saveRoot, const std::string &destination,
                                                       std::uint32_t flags, bool *isSaveData);

// The save root and the full destination (both UTF-8) that a script path stands for: expanded,
// freed of drive prefixes and leading separators unless absolute paths are allowed, joined to
// the save folder and freed of URL roots. False when the environment cannot say.
bool SaveDataDestination(BVSEnvironment *environment, const wchar_t *path, std::string &saveRoot,
                         std::string &destination);
// The real path a destination stands for when it lies inside the save root (folders resolved,
// letter case matched, links followed); empty when it does not. Nothing is traced.
std::string ResolveInsideSaveRoot(const std::string &saveRoot, const std::string &destination);

namespace SaveDataPaths {

// Replaces a path that begins with a registered URL root by its full path, at most seven times.
// False when a replacement fails, changes nothing or the path still begins with a root.
bool ResolveURLRoots(SSystem::SString &path);

}  // namespace SaveDataPaths
