// The record of game files that were missing when asked for: each distinct miss is logged once
// as the warning "[vfs:miss] %s", and the 32 most recent keys stay listed for the engine's
// state reports.
#pragma once

#include <string>
#include <vector>

namespace kestrin::platform::sdl {

// Records a path (UTF-8) that failed to open. The key is the whole text for URLs and relative
// paths (cut to 256 bytes), the file name alone for absolute paths.
void RecordFileMiss(const std::string &path);
// The listed keys, oldest first.
std::vector<std::string> GetRecentFileMisses();
void ClearRecentFileMisses();

}  // namespace kestrin::platform::sdl
