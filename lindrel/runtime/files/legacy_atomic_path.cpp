/*
 * Builds the new content of a save in a temporary and renames it over the target, with mutex_
 * guarding the descriptor, the names and the state flags. Open must succeed first, as it puts fd_
 * on the target or on a new temporary. An empty tempName_ means fd_ is on the target, so WriteAt,
 * Truncate and StageAt copy it aside before changing a byte. A failed write into a staged
 * temporary sets tornStage_, and a failed takeover in ReplaceFrom leaves replacePending_ set;
 * CommitLocked refuses while either holds. StageAt can lift the first, a successful ReplaceFrom
 * the second.
 */
#include "lindrel/runtime/files/legacy_atomic_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "lindrel/runtime/files/save_path_names.h"
#include "system/file/link_free_path.h"
#include "system/file/posix_io.h"
#include "system/platform/port_log.h"

namespace {

constexpr std::uint64_t kWritePiece = 1u << 20;  // at most 1 MiB per write call
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int64_t>::max();

const SSystem::PosixIo &Io() { return SSystem::CurrentPosixIo(); }

bool SumFits(std::int64_t offset, std::uint64_t length) {
  // Comparing with the room left avoids an overflowing sum: at kMaxOffset - 10 a length of 10 fits
  // and 11 does not. The sign test comes first so that the subtraction cannot overflow either.
  return offset >= 0 && length <= static_cast<std::uint64_t>(kMaxOffset - offset);
}

// Positional writes of the whole range, in pieces of at most 1 MiB; EINTR repeats. The count
// written before a failure (or a call that wrote nothing) is returned.
std::uint64_t WriteAllAt(int fd, const void *data, std::uint64_t length, std::int64_t offset) {
  const auto *bytes = static_cast<const std::uint8_t *>(data);
  std::uint64_t done = 0;
  while (done < length) {
    const std::size_t piece = static_cast<std::size_t>(std::min(length - done, kWritePiece));
    const ssize_t put = Io().pwrite(fd, bytes + done, piece, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::uint64_t>(put);
  }
  return done;
}

bool ReadAllAt(int fd, void *buffer, std::uint64_t length, std::int64_t offset) {
  auto *bytes = static_cast<std::uint8_t *>(buffer);
  std::uint64_t done = 0;
  while (done < length) {
    const ssize_t got = Io().pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // The end of the file is a failure too: callers ask for ranges that must exist, so a file
    // shorter than expected must not pass as a full read.
    if (got <= 0) return false;
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The first `count` bytes of one descriptor into another, block by block.
bool CopyPrefix(int from, int to, std::int64_t count) {
  std::uint8_t block[kCopyBlock];
  for (std::int64_t at = 0; at < count;) {
    const std::uint64_t n = std::min<std::uint64_t>(kCopyBlock, static_cast<std::uint64_t>(count - at));
    if (!ReadAllAt(from, block, n, at) || WriteAllAt(to, block, n, at) != n) return false;
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

// The size of the descriptor's file, or -1.
std::int64_t SizeOf(int fd) {
  struct stat status;
  if (fd < 0 || Io().fstat(fd, &status) != 0 || status.st_size < 0) return -1;
  return status.st_size;
}

bool Fsync(int fd) {
  for (;;) {
    if (Io().fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Called once, with no repeat on EINTR: on Linux the descriptor is gone even then, and its number
// may already belong to another file.
bool CloseDescriptor(int fd) { return ::close(fd) == 0; }

void RemoveIn(int folder, const std::string &name) {
  const int saved = errno;
  Io().unlinkat(folder, name.c_str(), 0);
  errno = saved;
}

bool RenameIn(int folder, const std::string &from, const std::string &to) {
  // Both names resolve against one folder descriptor, and POSIX makes the replacement atomic, so a
  // reader finds the old file or the new one.
  return Io().renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

}  // namespace

namespace SaveDataPaths {

void TraceAtomicPathFailure(const char *stage, std::uint32_t flags, int error, const std::string &path) {
  const int saved = errno;
  kestrin::platform::sdl::LogMessage(4, "KestrinVantle",
                                     "Atomic path failure: stage=%s flags=0x%x errno=%d (%s) path=%s",
                                     stage, flags, error, std::strerror(error), path.c_str());
  errno = saved;
}

constexpr char kTemporaryMark[] = ".tmp-";
constexpr std::size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr std::size_t kTemporaryUniqueLength = 6;  // the temporary maker's "XXXXXX"

bool IsSaveTemporaryName(const std::string &name) {
  const std::size_t suffix = kTemporaryMarkLength + kTemporaryUniqueLength;
  // At least one character must stand before the mark: "a.sav.tmp-Ab12Z9" has 16 characters, 11 of
  // them suffix, so the mark is expected at 5, while ".tmp-Ab12Z9" alone is refused.
  if (name.size() <= suffix) return false;
  const std::size_t mark = name.size() - suffix;
  if (name.compare(mark, kTemporaryMarkLength, kTemporaryMark) != 0) return false;
  for (std::size_t i = mark + kTemporaryMarkLength; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

void RemoveStaleTemporariesOnce(const std::string &folderPath, int folder) {
  static std::mutex sweptMutex;
  static std::set<std::string> swept;
  // Held through the sweep, so no temporary of this process is made in the folder meanwhile.
  std::lock_guard<std::mutex> hold(sweptMutex);
  if (!swept.insert(folderPath).second) return;
  const int saved = errno;
  std::unique_ptr<DIR, int (*)(DIR *)> dir(SSystem::ListFolder(folder), &closedir);
  if (dir != nullptr) {
    while (const dirent *entry = readdir(dir.get())) {
      if (!IsSaveTemporaryName(entry->d_name)) continue;
      struct stat status;
      // AT_SYMLINK_NOFOLLOW makes a link show as a link, so links and folders with a matching name
      // stay.
      if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
        Io().unlinkat(folder, entry->d_name, 0);
      }
    }
  }
  errno = saved;
}

}  // namespace SaveDataPaths

LegacyAtomicPath::LegacyAtomicPath(std::string targetPath, int folder, std::uint32_t flags)
    : folder_(folder), flags_(flags) {
  const std::size_t slash = targetPath.rfind('/');
  // Taken first, since the next line may move targetPath away. "/a/b.sav" gives "/a" and "b.sav",
  // "/b.sav" gives "/", and a bare "b.sav" gives ".".
  folderPath_ = slash == std::string::npos ? "." : slash == 0 ? "/" : targetPath.substr(0, slash);
  targetName_ = slash == std::string::npos ? std::move(targetPath) : targetPath.substr(slash + 1);
}

LegacyAtomicPath::~LegacyAtomicPath() {
  // Close must run while folder_ is open, because its rename and unlink go through it. The result
  // is lost here, so a caller that needs it calls Close itself.
  Close();
  if (folder_ >= 0) ::close(folder_);
}

std::string LegacyAtomicPath::PathOf(const std::string &name) const {
  return folderPath_ == "/" ? "/" + name : folderPath_ + "/" + name;
}

bool LegacyAtomicPath::Open() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (folder_ < 0) {
    errno = EBADF;
    return false;
  }
  struct stat status;
  if (fstatat(folder_, targetName_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(status.st_mode)) {
      Trace("target not regular", EINVAL, PathOf(targetName_));
      errno = EINVAL;
      return false;
    }
  } else if (errno != ENOENT) {
    Trace("lstat target", errno, PathOf(targetName_));
    return false;
  }
  // With kCreate the old content is not copied, and the target stays as it is until the commit. As
  // discardOnClose_ starts false, closing without a write commits an empty file.
  if ((flags_ & kCreate) != 0) return CreateTemporary(tempName_, fd_);
  fd_ = OpenInFolder(targetName_, true);
  if (fd_ < 0) {
    Trace("open existing", errno, PathOf(targetName_));
    return false;
  }
  return true;
}

void LegacyAtomicPath::Trace(const char *stage, int error, const std::string &path) const {
  SaveDataPaths::TraceAtomicPathFailure(stage, flags_, error, path);
}

// The save folder is writable: a file in it with a second name is refused.
int LegacyAtomicPath::OpenInFolder(const std::string &name, bool writable) const {
  return SSystem::RefuseSecondName(
      Io().openat(folder_, name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC, 0));
}

bool LegacyAtomicPath::CreateTemporary(std::string &tempName, int &fd) {
  SaveDataPaths::RemoveStaleTemporariesOnce(folderPath_, folder_);
  std::string name = targetName_ + ".tmp-XXXXXX";
  fd = Io().mkstempat(folder_, name.data());
  if (fd < 0) {
    Trace("mkstemp", errno, PathOf(name));
    return false;
  }
  tempName = std::move(name);
  return true;
}

bool LegacyAtomicPath::CopyIntoNewTemporary(std::int64_t count, std::string &tempName, int &fd) {
  if (!CreateTemporary(tempName, fd)) return false;
  if (CopyPrefix(fd_, fd, count)) return true;
  const int error = errno;
  ::close(fd);
  fd = -1;
  RemoveIn(folder_, tempName);
  tempName.clear();
  errno = error;
  return false;
}

bool LegacyAtomicPath::StageCopyLocked() {
  const std::int64_t size = SizeOf(fd_);
  if (size < 0) return false;
  std::string tempName;
  int fd = -1;
  if (!CopyIntoNewTemporary(size, tempName, fd)) return false;
  ::close(fd_);
  // The members switch after the copy is complete, so a failure above leaves the path direct with
  // fd_ still on the target.
  fd_ = fd;
  tempName_ = std::move(tempName);
  return true;
}

bool LegacyAtomicPath::ReopenTemporaryLocked() {
  // CommitLocked can fail after it has given up the descriptor, leaving the temporary on disk
  // under tempName_ with fd_ at -1; a retry picks it up by name.
  if (fd_ >= 0) return true;
  if (tempName_.empty()) return false;
  fd_ = OpenInFolder(tempName_, true);
  return fd_ >= 0;
}

bool LegacyAtomicPath::SyncTargetFolder() {
  if (Fsync(folder_)) return true;
  Trace("fsync folder", errno, folderPath_);
  return false;
}

std::uint64_t LegacyAtomicPath::WriteAt(const void *data, std::uint64_t length, std::int64_t offset) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (replacePending_ || tornStage_ || fd_ < 0 || (flags_ & kWrite) == 0 || !SumFits(offset, length)) return 0;
  if (tempName_.empty() && !StageCopyLocked()) return 0;
  const std::uint64_t written = WriteAllAt(fd_, data, length, offset);
  if (written < length) {
    // Part of the range may hold new bytes: nothing commits until a StageAt rewrites it.
    tornStage_ = true;
    tornStart_ = offset;
    tornEnd_ = offset + static_cast<std::int64_t>(length);
    return written;
  }
  // A full write cancels an earlier SetDiscardOnClose(true), so a caller that wants nothing
  // committed sets it again after its last write.
  discardOnClose_ = false;
  return written;
}

bool LegacyAtomicPath::Truncate(std::int64_t length) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (replacePending_ || tornStage_ || length < 0 || fd_ < 0 || (flags_ & kWrite) == 0) return false;
  if (tempName_.empty() && !StageCopyLocked()) return false;
  if (Io().ftruncate(fd_, static_cast<off_t>(length)) != 0) return false;
  discardOnClose_ = false;
  return true;
}

bool LegacyAtomicPath::CommitLocked() {
  if (tempName_.empty()) return true;
  if (replacePending_ || tornStage_ || fd_ < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the target's name on a
  // file whose content was not yet stored.
  if (!Fsync(fd_)) {
    Trace("fsync temporary", errno, PathOf(tempName_));
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (!CloseDescriptor(fd)) {
    Trace("close temporary", errno, PathOf(tempName_));
    return false;
  }
  SaveDataPaths::AdoptExistingCaseAt(folder_, targetName_);
  if (!RenameIn(folder_, tempName_, targetName_)) {
    Trace("rename", errno, PathOf(tempName_));
    return false;
  }
  tempName_.clear();
  discardOnClose_ = false;
  // The path is direct again, so the next write stages a fresh copy. If the folder sync then
  // fails, the target already has the new content and just its durability is in doubt.
  fd_ = OpenInFolder(targetName_, true);
  return SyncTargetFolder();
}

bool LegacyAtomicPath::Close() {
  std::lock_guard<std::mutex> hold(mutex_);
  // With nothing staged, or with the discard flag set, the result starts as true. A commit puts
  // fd_ back on the target, so the close below is needed after it as well.
  bool ok = !tempName_.empty() && !discardOnClose_ ? CommitLocked() : true;
  if (fd_ >= 0) {
    if (!CloseDescriptor(fd_)) ok = false;
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    RemoveIn(folder_, tempName_);
    tempName_.clear();
  }
  return ok;
}

bool LegacyAtomicPath::StageAt(const void *data, std::uint64_t length, std::int64_t offset) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Set up front so that a failure below leaves Close with nothing to commit.
  discardOnClose_ = true;
  if (!SumFits(offset, length)) return false;
  if (fd_ < 0 && !ReopenTemporaryLocked()) return false;
  const std::int64_t size = SizeOf(fd_);
  if (size < 0) return false;
  const std::int64_t end = offset + static_cast<std::int64_t>(length);
  if (tempName_.empty()) {
    std::string tempName;
    int fd = -1;
    if (!CopyIntoNewTemporary(size, tempName, fd)) return false;
    if (WriteAllAt(fd, data, length, offset) != length) {
      ::close(fd);
      RemoveIn(folder_, tempName);
      return false;
    }
    ::close(fd_);
    fd_ = fd;
    tempName_ = std::move(tempName);
    discardOnClose_ = false;
    return true;
  }
  // The new range has to cover the torn one: for 100 to 150, a write of 80 to 200 mends it and 120
  // to 200 is refused. If the covering write fails, its wider bounds still contain the old ones.
  if (tornStage_ && !(offset <= tornStart_ && tornEnd_ <= end)) return false;
  if (WriteAllAt(fd_, data, length, offset) != length) {
    tornStage_ = true;
    tornStart_ = offset;
    tornEnd_ = end;
    return false;
  }
  tornStage_ = false;
  // After a failed ReplaceFrom the temporary may hold a partly replaced save, so Close goes on
  // discarding even after this write succeeds.
  discardOnClose_ = replacePending_;
  return true;
}

bool LegacyAtomicPath::ReplaceFrom(const void *data, std::uint64_t length, std::int64_t offset) {
  std::lock_guard<std::mutex> hold(mutex_);
  discardOnClose_ = true;
  // After a failed takeover the bytes from replaceOffset_ on are in doubt, so a retry must start
  // there or earlier: after a failure at 100, offset 40 is accepted, while 200 would keep bytes
  // 100 to 199 as prefix.
  if (tornStage_ || offset < 0 || (replacePending_ && offset > replaceOffset_) || !SumFits(offset, length)) {
    return false;
  }
  if (fd_ < 0 && !ReopenTemporaryLocked()) return false;
  const std::int64_t size = SizeOf(fd_);
  if (size < 0 || offset > size) return false;
  const std::int64_t end = offset + static_cast<std::int64_t>(length);

  // The working temporary: a new one holding the kept prefix, or the staged one taken over.
  std::string workName;
  int work = -1;
  const bool takenOver = !tempName_.empty();
  if (takenOver) {
    workName = tempName_;
    work = fd_;
    fd_ = -1;
    // Marked before the first byte changes, as the staged temporary is overwritten in place with
    // no second copy; full success clears it.
    replacePending_ = true;
    replaceOffset_ = offset;
  } else if (!CopyIntoNewTemporary(offset, workName, work)) {
    return false;
  }

  bool ok = WriteAllAt(work, data, length, offset) == length;
  // A taken-over temporary can be longer than the new content: 500 staged bytes with offset 100
  // and length 300 are cut to 400. A fresh one holds just the prefix.
  if (ok && takenOver && size > end) ok = Io().ftruncate(work, static_cast<off_t>(end)) == 0;
  if (ok && !Fsync(work)) {
    Trace("fsync temporary", errno, PathOf(workName));
    ok = false;
  }
  if (work >= 0) {
    if (!CloseDescriptor(work)) ok = false;
    work = -1;
  }
  if (ok) {
    // Read back what the disk holds before it may replace the old save.
    const int check = OpenInFolder(workName, false);
    ok = check >= 0 && SizeOf(check) == end;
    const auto *expected = static_cast<const std::uint8_t *>(data);
    std::uint8_t block[kCopyBlock];
    for (std::uint64_t at = 0; ok && at < length; at += kCopyBlock) {
      const std::uint64_t n = std::min<std::uint64_t>(kCopyBlock, length - at);
      ok = ReadAllAt(check, block, n, offset + static_cast<std::int64_t>(at)) &&
           std::memcmp(block, expected + at, n) == 0;
    }
    if (check >= 0) ::close(check);
  }
  if (ok) {
    SaveDataPaths::AdoptExistingCaseAt(folder_, targetName_);
    ok = RenameIn(folder_, workName, targetName_);
    if (!ok) Trace("rename", errno, PathOf(workName));
  }
  if (!ok) {
    // A taken-over temporary is kept and reopened for a retry, with replacePending_ still set. A
    // fresh one is removed, and fd_ is still on the unchanged target.
    if (takenOver) {
      fd_ = OpenInFolder(tempName_, true);
    } else {
      RemoveIn(folder_, workName);
    }
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  tempName_.clear();
  discardOnClose_ = false;
  replacePending_ = false;
  fd_ = OpenInFolder(targetName_, true);
  return SyncTargetFolder();
}

std::uint64_t LegacyAtomicPath::ReadAt(void *buffer, std::uint64_t count, std::int64_t offset) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (fd_ < 0 || offset < 0 || (flags_ & kRead) == 0) return 0;
  ssize_t got;
  // One pread may give fewer bytes than asked, and 0 stands for the end of the file and for errors
  // alike. While staged, this reads uncommitted bytes from the temporary.
  do {
    got = Io().pread(fd_, buffer, count, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::uint64_t>(got) : 0;
}

std::uint64_t LegacyAtomicPath::GetSize() {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::int64_t size = SizeOf(fd_);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

void LegacyAtomicPath::SetDiscardOnClose(bool discard) {
  std::lock_guard<std::mutex> hold(mutex_);
  discardOnClose_ = discard;
}

std::string LegacyAtomicPath::GetTargetPath() {
  // Locked because a commit can change targetName_ to the adopted letter case.
  std::lock_guard<std::mutex> hold(mutex_);
  return PathOf(targetName_);
}

std::string LegacyAtomicPath::GetTempPath() {
  std::lock_guard<std::mutex> hold(mutex_);
  return tempName_.empty() ? std::string() : PathOf(tempName_);
}
