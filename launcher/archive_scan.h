// Looks inside a game's ".kva" archives before any engine component runs: reads only the root
// directory, checks it strictly under fixed size limits, and picks out the entry script and the
// two bitmap message fonts. A second operation checks that an archive's entry script really is
// a compiled Lindrel image. Failures are ConfigErrors "Archive fallback: <file>: <reason>".
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace ruxal::launcher {

struct ArchiveEntryInfo {
  std::string name;  // as stored, without its terminating zero byte
  uint64_t size = 0;
  uint32_t code = 0;    // encoding code
  uint64_t offset = 0;  // of the entry's "filedata" chunk, counted from file offset 64
};

struct ArchiveScan {
  std::optional<ArchiveEntryInfo> script;                 // "script.vkx"
  std::optional<ArchiveEntryInfo> message_font;           // "msgfont.bmf"
  std::optional<ArchiveEntryInfo> vertical_message_font;  // "msgfont_v.bmf"
};

// An archive opened for reading through the game storage; closes its file when destroyed.
class ArchiveReader {
 public:
  explicit ArchiveReader(const std::string &path);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader &) = delete;
  ArchiveReader &operator=(const ArchiveReader &) = delete;

  // Exactly `count` bytes at `offset`, or the fallback error.
  void ReadAt(uint64_t offset, void *buffer, uint64_t count);

  const std::string path;
  uint64_t size = 0;
  FILE *file = nullptr;
};

// `total` is the running count of directory bytes over every scan of one fallback.
ArchiveScan ScanArchiveDirectory(const std::string &path, uint64_t &total);

// Returns when the entry holds a compiled image header; throws otherwise.
void ProbeEntryScript(const std::string &path, const ArchiveEntryInfo &entry);

}  // namespace ruxal::launcher
