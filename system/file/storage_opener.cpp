/*
 * Splits one path space between a writable storage folder and a read-only game folder. Each
 * request first goes through EscapesRoot, then RouteToGame picks the folder and strips the path
 * down to what that folder's opener should see. Requests that would change the game folder are
 * refused here, before its opener is called. Listings of the storage root are adjusted so that
 * they agree with this routing.
 */
#include "system/file/storage_opener.h"

#include <SDL3/SDL_error.h>

#include "system/file/game_file_opener.h"
#include "system/file/native_path_text.h"
#include "system/file/s_standard_file_opener.h"
#include "system/platform/system_paths.h"

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::StorageOpener,
                            "kestrin::platform::sdl::StorageOpener", SSystem::SFileOpener)

namespace kestrin::platform::sdl {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsGameName(const wchar_t *name) {
  static const wchar_t kGame[] = L"game";
  for (int i = 0; i < 4; ++i) {
    wchar_t c = name[i];
    // Folds ASCII capitals only, as 'G' (71) plus 32 gives 'g' (103). A name that is too short
    // mismatches at its terminator, so nothing behind it is read.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    if (c != kGame[i]) return false;
  }
  return name[4] == 0;
}

void ClearWritePermission(SSystem::FileStatus &status) {
  // Clears just the write bits; the other attributes, such as the directory flag, stay as
  // reported.
  status.attributes &= ~SSystem::FileAttributeWriteMask;
}

std::string GameFolder(const std::string &storageRoot, const std::string &gameRoot) {
  return gameRoot.empty() ? JoinPath(storageRoot, "game") : gameRoot;
}

}  // namespace

bool EscapesRoot(const wchar_t *path) {
  // A missing or empty path names the root itself, which is no escape.
  if (path == nullptr || path[0] == 0) return false;
  const std::string text = SSystem::PathToUTF8(path);
  size_t start = 0;
  // The bound is inclusive so that a trailing separator yields one last empty element: "a/" gives
  // "a" and "", and then start is 3 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    const std::string element = text.substr(start, end - start);
    // Whole elements are compared, so "a/../b" is refused while "a..b" passes. A colon is refused
    // anywhere, which also covers drive prefixes such as "C:".
    if (element == ".." || element.find(':') != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

// The game folder name is worked out the same way for the path prefix and for the GameFileOpener,
// so both mean the same folder. The flag remembers whether that folder was configured separately
// from the storage folder.
StorageOpener::StorageOpener(const std::string &storageRoot, const std::string &gameRoot)
    : storage_(SSystem::PathToWide(storageRoot).c_str(), L'/', new SSystem::SStandardFileOpener(), true),
      game_(SSystem::PathToWide(GameFolder(storageRoot, gameRoot)).c_str(), L'/',
            new GameFileOpener(GameFolder(storageRoot, gameRoot)), true),
      separateGameFolder_(!gameRoot.empty()) {}

bool StorageOpener::RouteToGame(const wchar_t *path, const wchar_t **rest) {
  // Null counts as empty, and leading separators are dropped, so "/game" and "game" route alike.
  // The rest handed back points into the caller's string and lives no longer than it.
  const wchar_t *p = path != nullptr ? path : L"";
  while (IsSeparator(*p)) ++p;
  wchar_t head[5] = {0, 0, 0, 0, 0};
  int i = 0;
  for (; i < 4 && p[i] != 0; ++i) head[i] = p[i];
  // The fifth character must end the element: "GAME" and "/game//x" go to the game folder with the
  // rests "" and "x", while "games/x" stays in storage unchanged.
  if (i == 4 && IsGameName(head) && (p[4] == 0 || IsSeparator(p[4]))) {
    const wchar_t *r = p + 4;
    while (IsSeparator(*r)) ++r;
    *rest = r;
    return true;
  }
  *rest = p;
  return false;
}

SSystem::SFileInterface *StorageOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  if (EscapesRoot(path)) {
    SDL_SetError("%s", "Storage paths must stay within their configured root");
    return nullptr;
  }
  const wchar_t *rest;
  if (!RouteToGame(path, &rest)) return storage_.OpenFile(rest, flags);
  // Tested only after routing, since storage paths may be opened for writing.
  if (!SSystem::IsReadOnlyRequest(flags)) {
    SDL_SetError("%s", "The game folder is read-only");
    return nullptr;
  }
  return game_.OpenFile(rest, flags);
}

bool StorageOpener::IsExisting(const wchar_t *path) {
  if (EscapesRoot(path)) return false;
  const wchar_t *rest;
  SSystem::SOffsetFileOpener &part = RouteToGame(path, &rest) ? game_ : storage_;
  // An empty rest means the folder itself, which has no name to look up, so its status decides
  // instead.
  if (rest[0] != 0) return part.IsExisting(rest);
  SSystem::FileStatus status{};
  return part.GetFileStatus(rest, status) == 0;
}

int32_t StorageOpener::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  // A refused path gives 1 here and in the methods below, which keeps it distinct from the -1 for
  // changes to the game folder.
  if (EscapesRoot(path)) return 1;
  const wchar_t *rest;
  if (!RouteToGame(path, &rest)) return storage_.GetFileStatus(rest, status);
  const int32_t result = game_.GetFileStatus(rest, status);
  if (result == 0) ClearWritePermission(status);
  return result;
}

void StorageOpener::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  if (EscapesRoot(path)) return;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) {
    game_.EnumerateFiles(files, rest);
    return;
  }
  storage_.EnumerateFiles(files, rest);
  // With a separate game folder, a storage file named "game" cannot be reached, because
  // RouteToGame sends that name elsewhere. It is therefore taken out of the root listing; deeper
  // folders are left alone.
  if (rest[0] != 0 || !separateGameFolder_) return;
  // Runs from the end so that a removal does not shift entries still to be looked at.
  for (uint32_t i = files.GetLength(); i-- > 0;) {
    SSystem::SString *name = files[i];
    if (name != nullptr && name->CompareNoCase(L"game") == 0) files.RemoveBetween(i, 1);
  }
}

void StorageOpener::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  if (EscapesRoot(path)) return;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) {
    game_.EnumerateDirectories(directories, rest);
    return;
  }
  storage_.EnumerateDirectories(directories, rest);
  // "game" is special only as the first element, so deeper listings need no addition.
  if (rest[0] != 0) return;
  SSystem::FileStatus status{};
  // The name is added only when the game folder is really there as a directory.
  if (game_.GetFileStatus(L"", status) != 0 ||
      (status.attributes & SSystem::FileAttributeDirectory) == 0) {
    return;
  }
  for (uint32_t i = 0; i < directories.GetLength(); ++i) {
    SSystem::SString *name = directories[i];
    // The storage folder may contain a "game" directory of its own, in any letter case; that entry
    // already stands for the game folder.
    if (name != nullptr && name->CompareNoCase(L"game") == 0) return;
  }
  auto *game = new SSystem::SString(L"game");
  // A negative result means the array did not take the string, so it must be deleted here.
  if (directories.Add(game) < 0) delete game;
}

int32_t StorageOpener::DeleteFile(const wchar_t *path) {
  if (EscapesRoot(path)) return 1;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) return -1;
  return storage_.DeleteFile(rest);
}

int32_t StorageOpener::CreateDirectory(const wchar_t *path, uint64_t mode) {
  if (EscapesRoot(path)) return 1;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) return -1;
  return storage_.CreateDirectory(rest, mode);
}

int32_t StorageOpener::RemoveDirectory(const wchar_t *path) {
  if (EscapesRoot(path)) return 1;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) return -1;
  return storage_.RemoveDirectory(rest);
}

int32_t StorageOpener::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  if (EscapesRoot(oldPath) || EscapesRoot(newPath)) return 1;
  const wchar_t *from;
  const wchar_t *to;
  const bool fromGame = RouteToGame(oldPath, &from);
  const bool toGame = RouteToGame(newPath, &to);
  // One end in the game folder is enough to refuse: moving a file out changes that folder just as
  // moving one in does.
  if (fromGame || toGame) return -1;
  return storage_.RenameFile(from, to);
}

int32_t StorageOpener::GetFullPath(SSystem::SString &fullPath, const wchar_t *path) {
  if (EscapesRoot(path)) return 1;
  const wchar_t *rest;
  if (RouteToGame(path, &rest)) return game_.GetFullPath(fullPath, rest);
  return storage_.GetFullPath(fullPath, rest);
}

}  // namespace kestrin::platform::sdl
