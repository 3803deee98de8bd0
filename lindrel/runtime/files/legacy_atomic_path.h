// The staging state of one save destination. Bytes written to a save never go into the
// destination itself: they go to a temporary file beside it ("<destination>.tmp-XXXXXX"), which
// on commit is synced, renamed over the destination and made durable by syncing the folder, so
// the destination always holds either its complete old content or the complete new content.
//
// Two states: staged (a temporary exists and the descriptor is on it) and direct (the descriptor
// is on the destination, which is only ever read through it). The first write or truncation of
// a direct path copies the destination into a new temporary first. Close commits; ReplaceFrom
// writes a whole save, verifies it on disk and commits it at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class LegacyAtomicPath {
 public:
  // Open flags, as the base library's file objects hold them.
  static constexpr std::uint32_t kCreate = 1;
  static constexpr std::uint32_t kRead = 2;
  static constexpr std::uint32_t kWrite = 4;

  // `targetPath` has every link of its folder resolved; `folder` is that folder's descriptor
  // (opened with no link followed), which the path owns from here on.
  LegacyAtomicPath(std::string targetPath, int folder, std::uint32_t flags);
  ~LegacyAtomicPath();  // runs Close
  LegacyAtomicPath(const LegacyAtomicPath &) = delete;
  LegacyAtomicPath &operator=(const LegacyAtomicPath &) = delete;

  // Makes the path staged (a new empty temporary, with kCreate) or direct (a descriptor on the
  // existing destination); used once, by the opener, before the path is shared. False, traced,
  // when the destination is not a regular file or cannot be staged or opened.
  bool Open();

  // The bytes written into the staged temporary (staging the destination first); fewer than
  // asked when a write failed, which spoils the save until a covering StageAt.
  std::uint64_t WriteAt(const void *data, std::uint64_t length, std::int64_t offset);
  bool Truncate(std::int64_t length);
  // Commits a staged temporary unless discardOnClose is set, then closes the descriptor and
  // removes any temporary left. False when the commit or the close failed.
  bool Close();
  // Writes into the temporary without committing it (thumbnails).
  bool StageAt(const void *data, std::uint64_t length, std::int64_t offset);
  // Makes the destination its first `offset` bytes followed by the data, verified on disk,
  // committed by one rename and a folder sync.
  bool ReplaceFrom(const void *data, std::uint64_t length, std::int64_t offset);

  // One positional read (0 when nothing can be read).
  std::uint64_t ReadAt(void *buffer, std::uint64_t count, std::int64_t offset);
  // The size of the file the descriptor is on; 0 when unknown.
  std::uint64_t GetSize();

  // Set by callers on every handle a save is about to use: a failed or abandoned save then
  // commits nothing at close.
  void SetDiscardOnClose(bool discard);

  std::uint32_t GetFlags() const { return flags_; }
  // For inspection: the destination (its letter case as adopted) and the temporary, if any.
  std::string GetTargetPath();
  std::string GetTempPath();

 private:
  // A new temporary beside the destination (close-on-exec); its name.
  bool CreateTemporary(std::string &tempName, int &fd);
  // A descriptor on an existing file of the folder (no following of a link, close-on-exec,
  // never creates), or -1.
  int OpenInFolder(const std::string &name, bool writable) const;
  std::string PathOf(const std::string &name) const;
  bool CommitLocked();
  // Copies the destination into a new temporary and makes that the descriptor's file.
  bool StageCopyLocked();
  // A new temporary holding the first `count` bytes of the current descriptor's file.
  bool CopyIntoNewTemporary(std::int64_t count, std::string &tempName, int &fd);
  bool ReopenTemporaryLocked();
  bool SyncTargetFolder();
  void Trace(const char *stage, int error, const std::string &path) const;

  std::mutex mutex_;
  std::string folderPath_;  // for traces and the sweep
  std::string targetName_;
  std::string tempName_;
  int folder_ = -1;
  int fd_ = -1;
  std::uint32_t flags_ = 0;
  bool discardOnClose_ = false;
  bool replacePending_ = false;
  std::int64_t replaceOffset_ = 0;
  bool tornStage_ = false;
  std::int64_t tornStart_ = 0;
  std::int64_t tornEnd_ = 0;
};

namespace SaveDataPaths {

// One trace line of the atomic save ("Atomic path failure: ..."); keeps errno.
void TraceAtomicPathFailure(const char *stage, std::uint32_t flags, int error, const std::string &path);

// Whether a file name has the form of the save writer's temporaries: a name, ".tmp-" and the
// six letters and digits the temporary maker puts in place of "XXXXXX".
bool IsSaveTemporaryName(const std::string &name);
// The first time in the process that a temporary is made in the folder at `folderPath` (whose
// descriptor is `folder`), the regular files of that form left in it (by a process that died
// mid-save) are removed; later calls do nothing. Every temporary of this process is made after
// its folder's sweep, so none is swept.
void RemoveStaleTemporariesOnce(const std::string &folderPath, int folder);

}  // namespace SaveDataPaths
