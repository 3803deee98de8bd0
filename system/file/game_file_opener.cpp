/*
 * Puts a folder check in front of the shared virtual URL opener: once IsInsideFolder accepts a
 * path, the call goes on with the caller's original text. OpenFile also records misses and wraps
 * read-only files. GetFullPath stands apart, using the opener's own standard_ member without a
 * check. Each override catches standard exceptions, so they do not reach the caller but become a
 * failure result or, for the enumerations, an early end.
 */
#include "system/file/game_file_opener.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <exception>

#include "system/file/file_confinement.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/native_path_text.h"
#include "system/file/s_native_path.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/file/shared_read_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::GameFileOpener,
                            "kestrin::platform::sdl::GameFileOpener", SSystem::SFileOpener)

namespace kestrin::platform::sdl {

namespace {

void ReportFailure(const std::exception &e) {
  // The message is passed as an argument and not as the format, because a percent sign in it would
  // otherwise be read as a conversion.
  SDL_SetError("%s", e.what());
  SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Game folder: %s", e.what());
}

}  // namespace

// The folder is resolved once, so later checks resolve only the path. If it cannot be resolved,
// folder_ stays empty and IsResolvedPathWithin refuses every path.
GameFileOpener::GameFileOpener(const std::string &folder)
    : folder_(SSystem::ResolveNativePath(SSystem::WithSlashes(folder))) {}

bool GameFileOpener::IsInsideFolder(const wchar_t *path) const {
  const std::string resolved = SSystem::ResolveNativePath(SSystem::MakeNativePathUTF8(path));
  if (SSystem::IsResolvedPathWithin(resolved, folder_)) return true;
  SDL_SetError("%s", "Game paths must stay within the game folder");
  return false;
}

SSystem::SFileInterface *GameFileOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  try {
    // A path outside the folder leaves before the miss log, so a refusal is not listed as a
    // missing file.
    if (!IsInsideFolder(path)) return nullptr;
    SSystem::SFileInterface *file = SSystem::GetVirtualURLOpener().OpenFile(path, flags);
    // Opens that ask for more than reading return as they are, null included, so their failures
    // are not recorded as misses.
    if (!SSystem::IsReadOnlyRequest(flags)) return file;
    if (file == nullptr) {
      RecordFileMiss(SSystem::WithSlashes(SSystem::PathToUTF8(path)));
      return nullptr;
    }
    return SharedReadFile::WrapForReading(file, flags);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return nullptr;
  }
}

bool GameFileOpener::IsExisting(const wchar_t *path) {
  try {
    return IsInsideFolder(path) && SSystem::GetVirtualURLOpener().IsExisting(path);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return false;
  }
}

int32_t GameFileOpener::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  try {
    // On a refusal status is not touched, so the result must be tested before status is used.
    if (!IsInsideFolder(path)) return 1;
    return SSystem::GetVirtualURLOpener().GetFileStatus(path, status);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

void GameFileOpener::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  try {
    // There is no result to return; after a refusal the SDL error text is the only sign, and the
    // array is left as it was.
    if (IsInsideFolder(path)) SSystem::GetVirtualURLOpener().EnumerateFiles(files, path);
  } catch (const std::exception &e) {
    ReportFailure(e);
  }
}

void GameFileOpener::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  try {
    if (IsInsideFolder(path)) SSystem::GetVirtualURLOpener().EnumerateDirectories(directories, path);
  } catch (const std::exception &e) {
    ReportFailure(e);
  }
}

int32_t GameFileOpener::DeleteFile(const wchar_t *path) {
  try {
    // The check follows a link in the last element too, so a link that leads out of the folder
    // cannot be deleted through here.
    if (!IsInsideFolder(path)) return 1;
    return SSystem::GetVirtualURLOpener().DeleteFile(path);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

int32_t GameFileOpener::CreateDirectory(const wchar_t *path, uint64_t mode) {
  try {
    if (!IsInsideFolder(path)) return 1;
    return SSystem::GetVirtualURLOpener().CreateDirectory(path, mode);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

int32_t GameFileOpener::RemoveDirectory(const wchar_t *path) {
  try {
    if (!IsInsideFolder(path)) return 1;
    return SSystem::GetVirtualURLOpener().RemoveDirectory(path);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

int32_t GameFileOpener::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  try {
    // Both names are checked before anything changes, and the first refusal stops the call with
    // its error text set.
    if (!IsInsideFolder(oldPath) || !IsInsideFolder(newPath)) return 1;
    return SSystem::GetVirtualURLOpener().RenameFile(oldPath, newPath);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

int32_t GameFileOpener::GetFullPath(SSystem::SString &fullPath, const wchar_t *path) {
  try {
    // A path returned here may still be refused by the other calls, since it has not been compared
    // with the folder.
    return standard_.GetFullPath(fullPath, path);
  } catch (const std::exception &e) {
    ReportFailure(e);
    return 1;
  }
}

}  // namespace kestrin::platform::sdl
