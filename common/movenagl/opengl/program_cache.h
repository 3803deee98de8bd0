// When the process-wide program-binary library is read and written, and where its file lies.
// The file is a plain file name inside the host's cache folder (which the engine session gives);
// anything else is refused, so a game's configuration cannot read or overwrite files elsewhere.
// Saving writes a temporary file, checks every write, syncs it and renames it over the cache,
// so a failed save keeps the previous file.
#pragma once

#include <cstdint>
#include <string>

namespace SSystem {
class SEnvironmentInterface;
}

namespace MovenaGL {

// The host's cache folder (UTF-8, absolute); empty refuses every cache file.
void mglSetProgramCacheFolder(const std::string &folder);
std::string mglGetProgramCacheFolder();

// The configuration's "program_cache" and "program_ver": makes the process-wide library when
// there is none and fills it from the file. Logs one line: "failed to open ...", "failed to
// load ..." or "loaded ...". Nothing happens for an empty name.
void mglLoadProgramCache(const wchar_t *name, int64_t version);

// Writes the library when it was modified. 0 when nothing had to be written or the write
// succeeded, 1 otherwise (the library stays modified, the old file stays).
int32_t mglSaveProgramCache(SSystem::SEnvironmentInterface *environment);

// The version text of the environment: digits accumulate, one leading sign, blanks (codes up to
// 32) skipped anywhere, anything else ends the reading.
int64_t mglParseProgramVersion(const char16_t *units, uint32_t length);

// Largest cache file that is read.
constexpr uint64_t kMaxProgramCacheBytes = 4194303;

}  // namespace MovenaGL
