/*
 * Matches the names of save destinations with what is on disk. Both adopting functions first probe
 * for the exact name and list the folder only when the probe reports ENOENT. The choice among
 * entries is made in one helper, and the caller's string changes only when that helper finds a
 * match.
 */
#include "lindrel/runtime/files/save_path_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "system/file/posix_io.h"

namespace SaveDataPaths {

namespace {

// Bytes outside A to Z pass unchanged, whatever the locale, so accented letters must match
// exactly.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char *entry, const std::string &name) {
  if (std::strlen(entry) != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(entry[i]) != FoldAscii(name[i])) return false;
  }
  return true;
}

struct CloseDirectory {
  void operator()(DIR *dir) const { closedir(dir); }
};
struct FreeText {
  void operator()(char *text) const { free(text); }
};

// Takes over the listing and closes it on every return; a null one, as from a failed opendir,
// gives an empty result. For "Save.dat" beside "save.dat" and "SAVE.DAT" the result is "SAVE.DAT",
// since 'S' sorts before 's', whatever order readdir delivers.
std::string BestMatch(DIR *listing, const std::string &name) {
  std::unique_ptr<DIR, CloseDirectory> dir(listing);
  if (dir == nullptr || name.empty()) return {};
  std::string best;
  while (const dirent *entry = readdir(dir.get())) {
    const char *entryName = entry->d_name;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    if (!EqualIgnoringCase(entryName, name)) continue;
    if (name == entryName) return name;
    // Equal lengths here, so byte order alone decides.
    if (best.empty() || std::strcmp(entryName, best.c_str()) < 0) best = entryName;
  }
  return best;
}

}  // namespace

std::string CanonicalPath(const std::string &path) {
  // With a null buffer realpath allocates the result by malloc, hence the free-based deleter.
  std::unique_ptr<char, FreeText> resolved(realpath(path.c_str(), nullptr));
  return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

std::string FindEntryIgnoringCase(const std::string &directory, const std::string &name) {
  if (directory.empty() || name.empty()) return {};
  return BestMatch(opendir(directory.c_str()), name);
}

void AdoptExistingCase(std::string &path) {
  if (IsGameStoragePath(path)) return;
  struct stat status;
  // lstat does not follow a final link, so even a dangling link counts as existing. Errors other
  // than ENOENT leave the path alone.
  if (lstat(path.c_str(), &status) == 0 || errno != ENOENT) return;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return;
  // For "/a" the slash is at 0 and the prefix would be empty, which the lookup rejects.
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  const std::string existing = FindEntryIgnoringCase(directory, path.substr(slash + 1));
  if (!existing.empty()) path = path.substr(0, slash + 1) + existing;
}

void AdoptExistingCaseAt(int folder, std::string &name) {
  struct stat status;
  if (name.empty() || fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return;
  const std::string existing = BestMatch(SSystem::ListFolder(folder), name);
  if (!existing.empty()) name = existing;
}

bool IsGameStoragePath(const std::string &) { return false; }

}  // namespace SaveDataPaths
