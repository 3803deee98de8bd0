// The system calls of the file layer on native paths. Paths are wide texts; each function maps
// the path with MakeNativePath, turns backslashes into slashes and hands the UTF-8 form to the
// system. Results: 0 success, 1 failure. None of them logs, and none of them confines the
// path: callers that handle game-chosen paths go through file_confinement.h first.
#pragma once

#include <cstdint>
#include <string>

#include "system/file/s_file_status.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace SSystem {

// The path to hand to the system: an absolute path is matched against the file system
// without regard to ASCII letter case (GameStorage::MatchCaseString); any other path comes
// back unchanged. Backslashes of an unchanged path stay; callers turn them into slashes.
SString MakeNativePath(const wchar_t *path);
// MakeNativePath as UTF-8 with slashes: exactly what reaches the system call.
std::string MakeNativePathUTF8(const wchar_t *path);

int32_t DeleteNativeFile(const wchar_t *path);
// mkdir with mode & 0777, or 0700 when mode is 0.
int32_t CreateNativeDirectory(const wchar_t *path, uint64_t mode);
// stat: flags 0x03 plus each time that converts to local time.
int32_t GetNativeFileStatus(const wchar_t *path, FileStatus &status);
// Creates the directory and every missing parent, top down. An empty path, or one that ends
// at a drive or URL root, gives 0 without a system call; so does a path where anything exists.
int32_t CreateDirectoryTree(const wchar_t *path, uint64_t mode);

// Fills `names` (emptied first) with the entries of a directory: the directories ("." and ".."
// among them) when `directories` is set, everything else otherwise. The path is already native
// UTF-8. An unreadable directory leaves the array empty.
void ListNativeDirectory(SStringArray &names, const std::string &nativePath, bool directories);

// Local time of a POSIX time stamp; false when it cannot be converted.
bool ToLocalDateTime(int64_t seconds, DateTime &out);

}  // namespace SSystem
