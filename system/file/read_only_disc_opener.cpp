/*
 * Checks that a path stays inside the disc root before passing open, existence, status, listing
 * and full-path requests to disc_. Opening also requires a read-only request, and reported
 * attributes lose their write bits. Only OpenFile sets an SDL error; the other methods refuse
 * through their result or by doing nothing.
 */
#include "system/file/read_only_disc_opener.h"

#include <SDL3/SDL_error.h>

#include "system/file/game_file_opener.h"
#include "system/file/native_path_text.h"
#include "system/file/storage_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::ReadOnlyDiscOpener,
                            "kestrin::platform::sdl::ReadOnlyDiscOpener", SSystem::SFileOpener)

namespace kestrin::platform::sdl {

ReadOnlyDiscOpener::ReadOnlyDiscOpener(const std::string &discRoot)
    : disc_(SSystem::PathToWide(discRoot).c_str(), L'/', new GameFileOpener(discRoot), true) {}

SSystem::SFileInterface *ReadOnlyDiscOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  // Tested before the flags, so a write request on an escaping path reports the path and not the
  // read-only disc.
  if (EscapesRoot(path)) {
    SDL_SetError("%s", "Disc paths must stay within their configured root");
    return nullptr;
  }
  if (!SSystem::IsReadOnlyRequest(flags)) {
    SDL_SetError("%s", "The install disc is read-only");
    return nullptr;
  }
  return disc_.OpenFile(path, flags);
}

bool ReadOnlyDiscOpener::IsExisting(const wchar_t *path) {
  return !EscapesRoot(path) && disc_.IsExisting(path);
}

int32_t ReadOnlyDiscOpener::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  if (EscapesRoot(path)) return 1;
  const int32_t result = disc_.GetFileStatus(path, status);
  // Cleared only on success, when the status has been filled in.
  if (result == 0) status.attributes &= ~SSystem::FileAttributeWriteMask;
  return result;
}

void ReadOnlyDiscOpener::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  // An escaping path leaves the caller's array as it was, earlier entries included.
  if (!EscapesRoot(path)) disc_.EnumerateFiles(files, path);
}

void ReadOnlyDiscOpener::EnumerateDirectories(SSystem::SStringArray &directories,
                                              const wchar_t *path) {
  if (!EscapesRoot(path)) disc_.EnumerateDirectories(directories, path);
}

int32_t ReadOnlyDiscOpener::GetFullPath(SSystem::SString &fullPath, const wchar_t *path) {
  if (EscapesRoot(path)) return 1;
  return disc_.GetFullPath(fullPath, path);
}

}  // namespace kestrin::platform::sdl
