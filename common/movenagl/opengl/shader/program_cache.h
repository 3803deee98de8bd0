// The program-binary cache: the environment machine reads its "opengl" section and loads the
// file through the graphics hooks installed here; the OpenGL context saves it at release. The
// file saved is a plain file name inside the host's cache folder (which the engine session
// gives); anything else is refused, so a game's configuration cannot overwrite files elsewhere.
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

// Installs the shader-library hooks of the environment machine (creating a library, opening
// the cache saved in the cache folder, reading a cache file into it, making it the process-wide
// one, releasing it). The engine session calls it before the environment machine reads its
// configuration.
void mglInstallProgramCacheHooks();

// Writes the library when it was modified. 0 when nothing had to be written or the write
// succeeded, 1 otherwise (the library stays modified, the old file stays).
int32_t mglSaveProgramCache(SSystem::SEnvironmentInterface *environment);

// The version text of the environment: digits accumulate, one leading sign, blanks (codes up to
// 32) skipped anywhere, anything else ends the reading.
int64_t mglParseProgramVersion(const char16_t *units, uint32_t length);

}  // namespace MovenaGL
