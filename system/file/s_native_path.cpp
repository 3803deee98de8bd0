/*
 * Turns wide paths into the UTF-8 form the system expects and wraps the POSIX calls for deleting,
 * creating, inspecting and listing. Path-taking calls go through MakeNativePathUTF8, except
 * ListNativeDirectory, whose caller has already converted the path. CreateDirectoryTree is built
 * on GetNativeFileStatus and CreateNativeDirectory, so its existence test and its creation step
 * map paths in the same way.
 */
#include "system/file/s_native_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "system/file/game_storage.h"
#include "system/file/native_path_text.h"

namespace SSystem {

namespace {

bool IsSeparator(uint32_t c) { return c == '/' || c == '\\'; }

}  // namespace

SString MakeNativePath(const wchar_t *path) {
  SString received(path);  // a null path stays null ("empty")
  if (path == nullptr || !IsSeparator(static_cast<uint32_t>(path[0]))) return received;
  const std::string utf8 = WithSlashes(PathToUTF8(path));
  const std::string mapped = GameStorage::MatchCaseString(utf8);
  // When the lookup changes nothing, the caller's own text goes back, backslashes included; a
  // changed path comes back with slashes.
  if (mapped == utf8) return received;
  return PathFromUTF8(mapped);
}

std::string MakeNativePathUTF8(const wchar_t *path) {
  return WithSlashes(PathToUTF8(MakeNativePath(path)));
}

int32_t DeleteNativeFile(const wchar_t *path) {
  // On POSIX, remove also deletes an empty directory.
  return std::remove(MakeNativePathUTF8(path).c_str()) == 0 ? 0 : 1;
}

int32_t CreateNativeDirectory(const wchar_t *path, uint64_t mode) {
  // Bits above the permissions are dropped, so 01755 becomes 0755; the process umask then applies
  // on top.
  const mode_t bits = mode == 0 ? 0700 : static_cast<mode_t>(mode & 0777);
  return ::mkdir(MakeNativePathUTF8(path).c_str(), bits) == 0 ? 0 : 1;
}

bool ToLocalDateTime(int64_t seconds, DateTime &out) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  // The caller-supplied tm keeps this independent of the static buffer localtime uses. On failure
  // `out` is left untouched.
  if (localtime_r(&t, &tm) == nullptr) return false;
  // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024 and
  // month 1. Weekdays start at 0 for Sunday.
  out.year = static_cast<uint16_t>(tm.tm_year + 1900);
  out.month = static_cast<uint16_t>(tm.tm_mon + 1);
  out.day = static_cast<uint16_t>(tm.tm_mday);
  out.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  out.hour = static_cast<uint16_t>(tm.tm_hour);
  out.minute = static_cast<uint16_t>(tm.tm_min);
  out.second = static_cast<uint16_t>(tm.tm_sec);
  out.milliSecond = 0;
  return true;
}

int32_t GetNativeFileStatus(const wchar_t *path, FileStatus &status) {
  struct stat st;
  // stat follows symbolic links, so the status describes the target. When it fails, `status` is
  // not written.
  if (::stat(MakeNativePathUTF8(path).c_str(), &st) != 0) return 1;
  status.flags = FileStatusAttributes | FileStatusSize;
  status.attributes = static_cast<uint32_t>(st.st_mode) & FileAttributePermissionMask;
  if (S_ISDIR(st.st_mode)) status.attributes |= FileAttributeDirectory;
  status.size = static_cast<uint64_t>(st.st_size);
  // Each time sets its flag only if it converted, so callers must test the flag before reading the
  // field.
  if (ToLocalDateTime(st.st_atime, status.lastAccessTime)) status.flags |= FileStatusLastAccessTime;
  if (ToLocalDateTime(st.st_mtime, status.lastWriteTime)) status.flags |= FileStatusLastWriteTime;
  if (ToLocalDateTime(st.st_ctime, status.creationTime)) status.flags |= FileStatusCreationTime;
  return 0;
}

int32_t CreateDirectoryTree(const wchar_t *path, uint64_t mode) {
  if (path == nullptr || path[0] == 0) return 0;
  std::wstring dir(path);
  // Walk up to the first prefix that exists, then create the missing ones top down (a loop,
  // not recursion: the path may come from a game and hold any number of elements).
  std::vector<std::wstring> missing;
  for (;;) {
    while (!dir.empty() && IsSeparator(static_cast<uint32_t>(dir.back()))) dir.pop_back();
    // Stops at the root, where trimming leaves nothing, and at a drive or scheme such as "C:",
    // which cannot be created.
    if (dir.empty() || dir.back() == L':') break;
    FileStatus status{};
    if (GetNativeFileStatus(dir.c_str(), status) == 0) break;
    // Deepest first: for "/a/b/c" with only "/a" present, the list becomes "/a/b/c", "/a/b".
    missing.push_back(dir);
    const size_t cut = dir.find_last_of(L"/\\");
    if (cut == std::wstring::npos) break;
    dir.resize(cut + 1);
  }
  if (missing.empty()) return 0;
  // Runs from the shallowest entry down to index 1, since mkdir needs an existing parent. Results
  // are ignored here: a parent that is really missing makes the final call fail.
  for (size_t i = missing.size(); i-- > 1;) CreateNativeDirectory(missing[i].c_str(), mode);
  return CreateNativeDirectory(missing[0].c_str(), mode);
}

void ListNativeDirectory(SStringArray &names, const std::string &nativePath, bool directories) {
  // Emptied before opendir, so a failed open cannot leave old names behind.
  names.RemoveBetween(0, names.GetLength());
  DIR *dir = ::opendir(nativePath.c_str());
  if (dir == nullptr) return;
  while (const struct dirent *entry = ::readdir(dir)) {
    // An entry is a directory when its type has the directory bit; one whose type the system
    // does not report counts as a file.
    const bool isDirectory = (entry->d_type & DT_DIR) != 0;
    if (isDirectory != directories) continue;
    const std::string name(entry->d_name);
    auto *element = new SString(PathFromUTF8(name));
    // The array takes over the element only when Add succeeds; otherwise it must be freed here.
    if (names.Add(element) < 0) delete element;
  }
  ::closedir(dir);
}

}  // namespace SSystem
