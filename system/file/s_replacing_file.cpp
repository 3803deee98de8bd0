/*
 * Resolves a path to a target in a writable folder, holds that folder open, and sends the object's
 * own reads, writes and seeks to a temporary there until Commit renames it over the target.
 * `descriptor_` is -1 whenever no temporary is open. `failed_` is sticky: a failed read, write,
 * seek or truncation makes the next Commit discard the temporary, and only a new temporary clears
 * it. The folder stays open after a commit, so ContinueFrom can begin another round.
 */
#include "system/file/s_replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "system/environment/s_environment_interface.h"
#include "system/file/file_confinement.h"
#include "system/file/link_free_path.h"
#include "system/file/posix_io.h"
#include "system/file/native_path_text.h"
#include "system/file/s_file.h"
#include "system/file/s_native_path.h"
#include "system/file/s_smart_buffer.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string.h"

namespace SSystem {
namespace {

// Caps one system call at 1 MiB; Read and Write loop, so a transfer of 2.5 MiB takes at least
// three calls.
constexpr uint64_t kMaxTransfer = 1u << 20;

const PosixIo &Io() { return CurrentPosixIo(); }

constexpr char kTemporarySuffix[] = ".tmp-";
constexpr std::size_t kTemporaryRandom = 6;  // what mkstemp puts in place of XXXXXX

// For the base "a.png" the name "a.png.tmp-Ab3x9Z" matches, while "a.png.tmp-old" fails on its
// length. The exact form keeps the sweep away from other files that merely begin like the target.
bool IsTemporaryOf(const std::string &name, const std::string &base) {
  // `sizeof` counts the terminator, hence the 1 taken off: "a.png" gives 5 + 6 - 1 = 10.
  const std::size_t prefix = base.size() + sizeof kTemporarySuffix - 1;
  if (name.size() != prefix + kTemporaryRandom || name.compare(0, base.size(), base) != 0 ||
      name.compare(base.size(), sizeof kTemporarySuffix - 1, kTemporarySuffix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes the temporaries of this target that a save killed before its rename left behind. A
// live save holds a lock on its temporary, which the system drops when its process ends, so
// only the temporaries nobody holds go.
void SweepStaleTemporaries(int folder, const std::string &base) {
  DIR *dir = ListFolder(folder);
  if (dir == nullptr) return;
  // Names are collected first and removed after the walk, so the folder does not change under
  // readdir.
  std::vector<std::string> stale;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryOf(name, base)) continue;
    // O_NOFOLLOW skips links, and O_NONBLOCK keeps a FIFO of that name from blocking the open.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1) continue;
    struct stat status {};
    // The lock is only a test: it fails at once when a live save holds the file, and closing the
    // descriptor releases it again.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      stale.push_back(name);
    }
    ::close(fd);
  }
  ::closedir(dir);
  for (const std::string &name : stale) Io().unlinkat(folder, name.c_str(), 0);
}

// Only an interrupted fsync is tried again; any other error counts as data not stored.
bool SyncDescriptor(int fd) {
  for (;;) {
    if (Io().fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

// A path that is refused resolves to "", which has no slash, so the other constructor leaves the
// file unopened.
SReplacingFile::SReplacingFile(const wchar_t *path) : SReplacingFile(ResolveTarget(path), true) {}

// Every early return leaves `descriptor_` at -1, which callers see through IsOpen. The sweep comes
// before this object makes its own temporary.
SReplacingFile::SReplacingFile(const std::string &target, bool makeFolders) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos || slash + 1 == target.size()) return;
  // "/data/a.png" splits into "/data" and "a.png"; "/a.png" needs the special case, as its folder
  // would otherwise be empty.
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  // "/." walks to the folder itself, making it too when it is missing.
  folder_ = OpenWithoutLinks(folder + "/.", O_RDONLY | O_DIRECTORY, 0, makeFolders);
  if (folder_ == -1) return;
  folderPath_ = folder;
  name_ = target.substr(slash + 1);
  SweepStaleTemporaries(folder_, name_);
  if (TargetIsSpecial()) {
    // Sets the reason by hand, because the check itself may have succeeded and left no error.
    errno = EINVAL;
    return;
  }
  MakeTemporary();
}

// The random part is written into `name` in place. The members change only after the temporary
// exists, so Discard never meets a name without a file behind it.
bool SReplacingFile::MakeTemporary() {
  std::string name = name_ + ".tmp-XXXXXX";
  const int fd = Io().mkstempat(folder_, name.data());
  if (fd == -1) return false;
  // Held until the file closes, so that another save's sweep leaves this one alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  ::fchmod(fd, static_cast<mode_t>(mode_));  // the temporary is made private; a saved file is not
  descriptor_ = fd;
  temporary_ = std::move(name);
  failed_ = false;
  return true;
}

bool SReplacingFile::ContinueFrom(uint64_t position) {
  // Refuses while a temporary is still open, because a new one would overwrite its descriptor and
  // name. If the copy fails, the new temporary stays open but marked failed, and the next Commit
  // discards it.
  if (descriptor_ != -1 || folder_ == -1 || !MakeTemporary() || !CopyTargetIn()) return false;
  if (Seek(static_cast<int64_t>(position), SeekBegin) != position) {
    failed_ = true;
    return false;
  }
  return true;
}

SReplacingFile::~SReplacingFile() {
  // Must come before the folder is closed: the temporary is removed relative to `folder_`.
  Discard();
  if (folder_ != -1) ::close(folder_);
}

std::string SReplacingFile::ResolveTarget(const wchar_t *path) {
  return ResolveTargetIn(CurrentEnvironment.load(), path);
}

std::string SReplacingFile::ResolveTargetIn(SEnvironmentInterface *environment, const wchar_t *path) {
  if (path == nullptr || *path == 0) return "";
  // The write route of the open chain: the environment's, then (unless it keeps writes to
  // itself) the process's.
  SString full;
  bool found = false;
  if (environment != nullptr) {
    // The environment is asked first. If it gives no path and does not let all files be opened for
    // writing, the answer is "" and the process's route is not tried.
    found = environment->GetWriteTargetPath(full, path) == 0;
    if (!found && !environment->CanOpenAllFileForWriting()) return "";
  }
  if (!found && SSystem::GetFullPath(full, path) != 0) return "";
  return ResolveFullPath(full);
}

bool SReplacingFile::NamesNativeFile(SFileOpener *opener, const wchar_t *path) {
  SString full;
  return opener != nullptr && path != nullptr && opener->GetFullPath(full, path) == 0;
}

// Runs the writer against memory before touching the opener, so the opener's file is opened only
// for complete output.
int32_t SReplacingFile::SaveInOpenerFileWith(SFileOpener *opener, const wchar_t *path,
                                             int32_t (*write)(void *, SFileInterface *), void *context,
                                             bool *gaveNoFile) {
  // Cleared first, so that a writer's error is not taken for an opener that gave no file.
  if (gaveNoFile != nullptr) *gaveNoFile = false;
  SSmartBuffer bytes;
  const int32_t written = write(context, &bytes);
  if (written != 0) return written;
  // Create, write, make the folders on the way: the open flags of a save.
  SFileInterface *file = opener != nullptr && path != nullptr ? opener->OpenFile(path, 133) : nullptr;
  if (file == nullptr) {
    if (gaveNoFile != nullptr) *gaveNoFile = true;
    return 1;
  }
  // The -1 asks for everything in the buffer; a short write turns into the result 1.
  const bool whole = bytes.WriteToStream(file, -1) == bytes.GetLength();
  delete file;
  return whole ? 0 : 1;
}

std::string SReplacingFile::ResolveTargetThrough(SFileOpener *opener, const wchar_t *path) {
  if (opener == nullptr || path == nullptr || *path == 0) return "";
  SString full;
  if (opener->GetFullPath(full, path) != 0) return "";
  return ResolveFullPath(full);
}

// Checks twice: the path as it is spelled, then the path with its folder's links resolved, since a
// link can lead out of the folders that may be written.
std::string SReplacingFile::ResolveFullPath(SString &full) {
  const wchar_t *wide = full.GetWideCharArray();
  if (wide == nullptr || *wide == 0) return "";
  const std::string native = MakeNativePathUTF8(wide);
  if (native.empty() || !IsNativeAccessAllowed(native, NativeAccess::Write)) return "";
  // The name is replaced, never followed: its folder is what must lie inside.
  const std::string entry = ResolveFolderLinks(native);
  if (!IsResolvedAccessAllowed(entry, native, NativeAccess::Write)) return "";
  return entry;
}

SString SReplacingFile::Beside(const wchar_t *path) const {
  return PathFromUTF8(folderPath_ + "/").CombinePath(path, L'\\');
}

// Needs only `folderPath_`, not an open temporary, so it still works after a commit. The check is
// made on the combined path, which also covers a `path` that climbs out of the folder.
SFileInterface *SReplacingFile::OpenFile(const wchar_t *path, uint64_t flags) {
  if (path == nullptr || folderPath_.empty()) return nullptr;
  SString full = Beside(path);
  return OpenConfinedNativeFile(full.GetWideCharArray(), flags);
}

bool SReplacingFile::IsExisting(const wchar_t *path) {
  if (path == nullptr || folderPath_.empty()) return false;
  SString full = Beside(path);
  FileStatus status{};
  // Access is asked before the status, so a path that may not be read answers false just like a
  // missing one.
  return IsNativeAccessAllowed(full.GetWideCharArray(), NativeAccess::Read) &&
         GetNativeFileStatus(full.GetWideCharArray(), status) == 0;
}

// May be called repeatedly, as each part clears its own member. After a successful commit
// `temporary_` is empty, so nothing is unlinked.
void SReplacingFile::Discard() {
  if (descriptor_ != -1) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    // Keeps the error that led here readable for the caller, whatever the unlink does to errno.
    const int saved = errno;
    Io().unlinkat(folder_, temporary_.c_str(), 0);
    errno = saved;
    temporary_.clear();
  }
}

// The order matters: the data is synced before the rename, so the target's name never moves to
// bytes that may not have reached the disk.
bool SReplacingFile::Commit() {
  if (descriptor_ == -1 || failed_) {
    Discard();
    return false;
  }
  const bool done = SyncDescriptor(descriptor_);
  // A failed close can lose written data on some file systems: it fails the save too.
  const bool closed = ::close(descriptor_) == 0;
  // Reset before any Discard, which would otherwise close the same number a second time.
  descriptor_ = -1;
  // Looked at again: a device or a pipe may have taken the name since the file opened.
  if (!done || !closed || TargetIsSpecial() || Io().renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    Discard();
    return false;
  }
  // The temporary's name is gone after the rename, so the destructor must not try to remove it.
  temporary_.clear();
  // The rename is an entry in the folder, so it lasts through a crash only once the folder is
  // synced too.
  return SyncDescriptor(folder_);
}

void SReplacingFile::SetPermissions(uint32_t mode) {
  // Keeps the nine permission bits: 04755 becomes 0755. The value is stored, so later temporaries
  // get it as well.
  mode_ = mode & 0777;
  if (descriptor_ != -1) ::fchmod(descriptor_, static_cast<mode_t>(mode_));
}

bool SReplacingFile::TargetIsSpecial() const {
  struct stat status {};
  // Looks at the name itself and not at what a link points to; a link is not special and gets
  // replaced by the rename. A missing target answers false too.
  if (::fstatat(folder_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

bool SReplacingFile::CopyTargetIn() {
  if (descriptor_ == -1 || failed_) return false;
  const int source = Io().openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
  if (source == -1) {
    // With no target yet, an append simply starts empty.
    if (errno == ENOENT) return true;
    failed_ = true;
    return false;
  }
  struct stat status {};
  // Only a regular file with a single name is copied; anything else marks the save as failed.
  bool copied = Io().fstat(source, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink <= 1;
  std::vector<uint8_t> block(64 * 1024);
  while (copied) {
    const ssize_t got = Io().read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) copied = false;
    if (got <= 0) break;
    // Copying through Write leaves the position behind the last byte copied, where an append goes
    // on.
    copied = Write(block.data(), static_cast<uint64_t>(got)) == static_cast<uint64_t>(got);
  }
  ::close(source);
  if (!copied) failed_ = true;
  return copied;
}

bool SReplacingFile::CommitBytes(const void *bytes, uint64_t size) {
  if (!IsOpen()) return false;
  const bool written = Write(bytes, size) == size;
  // Commit runs even after a short write: `failed_` is then set, so it discards the temporary and
  // answers false.
  return Commit() && written;
}

// Reads the temporary, not the target. Reaching the end gives a short count without a failure;
// only a read error marks the file as failed.
uint64_t SReplacingFile::Read(void *buffer, uint64_t count) {
  if (descriptor_ == -1 || buffer == nullptr) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const ssize_t got = Io().read(descriptor_, out + done, std::min(count - done, kMaxTransfer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  return done;
}

uint64_t SReplacingFile::Write(const void *buffer, uint64_t count) {
  if (descriptor_ == -1 || (buffer == nullptr && count != 0)) {
    // A write with no open file or no buffer is remembered, so Commit refuses even when the caller
    // ignored the 0 returned here.
    failed_ = true;
    return 0;
  }
  const auto *in = static_cast<const uint8_t *>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const ssize_t put = Io().write(descriptor_, in + done, std::min(count - done, kMaxTransfer));
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing ends the loop instead of spinning; the shortfall then sets
    // `failed_`.
    if (put <= 0) break;
    done += static_cast<uint64_t>(put);
  }
  if (done != count) failed_ = true;
  return done;
}

uint64_t SReplacingFile::GetLength() {
  if (descriptor_ == -1) return 0;
  struct stat status;
  if (Io().fstat(descriptor_, &status) != 0 || status.st_size < 0) return 0;
  return static_cast<uint64_t>(status.st_size);
}

// An origin other than end or current counts as the beginning. The result 0 can mean the start or
// an error, and HasFailed tells them apart.
uint64_t SReplacingFile::Seek(int64_t offset, int32_t origin) {
  if (descriptor_ == -1) return 0;
  const int whence = origin == SeekEnd ? SEEK_END : origin == SeekCurrent ? SEEK_CUR : SEEK_SET;
  const off_t at = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
  if (at < 0) {
    failed_ = true;
    return 0;
  }
  return static_cast<uint64_t>(at);
}

uint64_t SReplacingFile::GetPosition() {
  if (descriptor_ == -1) return 0;
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

// Cuts or extends the temporary to the current position; 0 means success.
int32_t SReplacingFile::SetEndOfFile() {
  if (descriptor_ == -1) return 1;
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  if (at < 0 || Io().ftruncate(descriptor_, at) != 0) {
    failed_ = true;
    return 1;
  }
  return 0;
}

}  // namespace SSystem
