// The folders the host hands to the engine (the system library has no installation folder of
// its own on Android). They are configured once before system start, locked while the system
// runs, and are the base of every URL root and so of the file confinement.
#pragma once

#include <cstdint>
#include <string>

namespace SSystem {

class SString;

// UTF-8 folders; an empty string means "not given".
struct SystemPaths {
  std::string assets_root;   // prefix of packaged-asset paths; empty = top level
  std::string storage_root;  // required: root of "storage://"
  std::string local_root;    // required: root of "local://"
  std::string game_root;     // the game folder; empty = "game" inside storage_root
  std::string sd_root;       // root of "sd://"
  std::string data_root;     // root of "data://"
  std::string disc_root;     // root of "disc://" (the install disc)
};

// True when the text starts with '/' or '\', or with a drive such as "C:/" or "C:\".
bool IsAbsoluteSystemPath(const std::string &path);

// Stores the paths; false with the SDL error text set while the system runs or when a required
// root is missing or a given root is not absolute (nothing is stored then).
bool ConfigureSystemPaths(const SystemPaths &paths);
// System start: marks the paths as in use; throws std::runtime_error when none were configured.
void LockSystemPaths();
// System end: the paths may be configured again.
void UnlockSystemPaths();

// Copies taken under the paths mutex.
SystemPaths GetSystemPaths();
std::string GetDiscRoot();
bool AreSystemPathsConfigured();
// Back to no paths at all, unlocked: the start of a process, for tests that need it.
void ResetSystemPathsForTesting();

// Resolves native symbol names for the script runtime; the session installs it.
using SymbolResolver = void *(*)(const char *name, void *user);
void SetSymbolResolver(SymbolResolver resolver, void *user);
// The resolver's answer for the name, or null with the SDL error set and a warning logged
// (no resolver, or a module name given).
void *LookupSymbol(const wchar_t *name, const wchar_t *module);

// Special folders by name ("Current", "AppData", "AndroidLocalFiles",
// "AndroidExternalStoragePrivate", "AndroidExternalStorage", "AppInstalled"). 0 with the folder
// in out; -1 unknown, unavailable or with an option; 1 before configuration; 3 without a name.
int32_t GetSpecialFolderPath(SString &out, const wchar_t *name, const wchar_t *option);

}  // namespace SSystem

namespace kestrin::platform::sdl {

// base + element with one '/' between them unless base is empty or ends in a separator.
std::string JoinPath(const std::string &base, const std::string &element);

}  // namespace kestrin::platform::sdl
