// The process-wide list of legacy archives mounted since the game runner last cleared it:
// at most 64 file names (UTF-8), each once, for the host's machine-state report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace BVSRuntime {

constexpr size_t kMountedArchiveLimit = 64;

// The file name part of a full path in UTF-8: backslashes count as slashes; the text behind
// the last slash (the whole text when there is none or the slash ends it).
std::string ArchiveFileName(const std::string &fullPath);
// Adds a name unless it is empty, already listed, or the list is full.
void ListMountedArchive(const std::string &name);
std::vector<std::string> CopyMountedArchives();
void ClearMountedArchives();

}  // namespace BVSRuntime
