// Access to a game folder's files by native path: names are matched without regard to ASCII
// letter case (games are shipped for a case-insensitive file system), status queries, listings
// and bounded whole-file reads. Paths are UTF-8 with '/' as separator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace GameStorage {

struct FileInfo {
  int32_t kind = 0;  // 0 nothing usable, 1 regular file, 2 directory
  uint64_t size = 0;
  int64_t mtime_ms = 0;  // milliseconds since 1970-01-01 UTC; 0 when unknown
  bool writable = false;
  bool symlink = false;  // the name itself is a symbolic link
};

struct DirectoryEntry {
  std::string name;
  FileInfo info;
};

// The path of the existing file whose name differs from `path` only in ASCII letter case, or
// the best prefix match with the rest appended unchanged. Relative paths come back unchanged.
// Never throws.
std::filesystem::path MatchCase(const std::filesystem::path &path);
std::string MatchCaseString(const std::string &path);

// Throws std::filesystem::filesystem_error "Cannot inspect game file" on system errors other
// than a missing path.
FileInfo Inspect(const std::filesystem::path &path);

// The canonical path (must_exist) or the weakly canonical one; no case matching.
std::filesystem::path RequireExisting(const std::filesystem::path &path, bool must_exist);

std::vector<DirectoryEntry> ListDirectory(const std::filesystem::path &path);

// The caller closes the stream. Throws std::runtime_error "Cannot open game file: ...".
FILE *OpenStdioFile(const std::filesystem::path &path, const char *mode);

// Exactly `count` bytes from the start of the file, or std::runtime_error.
std::vector<uint8_t> ReadPrefix(const std::filesystem::path &path, size_t count);

// The whole file when it is a regular file of at most `limit` bytes that does not change
// while it is read; std::runtime_error otherwise.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path &path, uint64_t limit);

}  // namespace GameStorage
