// How a save destination's names are found on disk: canonical folders, names looked up without
// regard to ASCII letter case (games come from a case-insensitive file system), and the routing
// of paths that the game storage serves.
#pragma once

#include <string>

namespace SaveDataPaths {

// realpath, or empty.
std::string CanonicalPath(const std::string &path);
// The entry of `directory` equal to `name` ignoring ASCII case: an exact match first, else the
// smallest in byte order; empty when none.
std::string FindEntryIgnoringCase(const std::string &directory, const std::string &name);
// When nothing exists under `path` but a name differing only in letter case does, `path` takes
// that name, so a save replaces the existing file instead of landing beside it.
void AdoptExistingCase(std::string &path);
// The same for a name in a folder given by its descriptor.
void AdoptExistingCaseAt(int folder, std::string &name);
// The game storage serves the read-only game folder, and the session refuses a save folder
// inside it, so no save destination is a game-storage path; this stays the one place that says so.
bool IsGameStoragePath(const std::string &path);

}  // namespace SaveDataPaths
