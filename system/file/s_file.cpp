#include "system/file/s_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "system/file/confined_entry_changes.h"
#include "system/file/file_confinement.h"
#include "system/file/link_free_path.h"
#include "system/file/native_path_text.h"
#include "system/file/posix_io.h"
#include "system/file/s_native_path.h"
#include "system/platform/trace.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFile, "SSystem::SFile", SSystem::SFileInterface)

namespace SSystem {

namespace {

constexpr wchar_t kStdout[] = L"<stdout>";
constexpr wchar_t kStdin[] = L"<stdin>";
// One system call moves at most this much, so the count always fits in ssize_t.
constexpr uint64_t kMaxTransfer = uint64_t{1} << 30;

int AccessMode(uint64_t flags) {
  if ((flags & (OpenRead | OpenWrite)) == (OpenRead | OpenWrite)) return O_RDWR;
  if ((flags & OpenWrite) != 0) return O_WRONLY;
  return O_RDONLY;
}

mode_t CreationMode(uint64_t flags) {
  const mode_t bits = static_cast<mode_t>((flags >> OpenPermissionShift) & 0x1FF);
  return bits == 0 ? 0644 : bits;
}

// A descriptor opened without waiting (a FIFO or a device could hold open() for good), kept
// only when it is a regular file and then made to block as usual; -1 (EINVAL) otherwise.
int KeepRegularFile(int fd) {
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status != -1) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// The regular file a resolved path names, opened with no link followed; a second name of it in
// a writable folder is refused before the open truncates or reads anything.
int OpenResolvedRegularFile(const std::string &resolved, int posixFlags, mode_t mode, bool makeFolders) {
  const int fd = KeepRegularFile(OpenWithoutLinks(resolved, posixFlags | O_NONBLOCK, mode, makeFolders));
  return RefuseSecondNameInWritableRoot(fd, resolved);
}

}  // namespace

SFile::SFile(int descriptor, const SString &path, uint64_t flags)
    : descriptor_(descriptor), openFlags_(flags), path_(path) {}

SFile::~SFile() { Close(); }

int32_t SFile::Open(const wchar_t *path, uint64_t flags) {
  Close();
  SString native = MakeNativePath(path);
  const wchar_t *text = native.GetWideCharArray();
  if (text == nullptr || text[0] == 0) return 1;
  const bool isStdout = std::wcscmp(text, kStdout) == 0;
  if (isStdout || std::wcscmp(text, kStdin) == 0) {
    if (isStdout && (flags & OpenWrite) == 0) return 1;
    const int fd = ::dup(isStdout ? 1 : 0);
    if (fd < 0) return 1;
    descriptor_ = fd;
    path_ = native;
    openFlags_ = flags;
    return 0;
  }
  const std::string utf8 = WithSlashes(PathToUTF8(native));
  return OpenResolved(utf8, ResolveEveryLink(utf8), flags);
}

int32_t SFile::OpenResolved(const std::string &utf8, const std::string &resolved, uint64_t flags) {
  path_ = PathFromUTF8(utf8);
  openFlags_ = flags;
  int posixFlags = AccessMode(flags);
  if ((flags & OpenCreate) != 0) posixFlags |= O_CREAT;
  const mode_t mode = CreationMode(flags);
  const bool makeFolders = (flags & (OpenCreate | OpenCreateDirectories)) == (OpenCreate | OpenCreateDirectories);
  // The resolved path holds no link, so none met on the way is followed: one put there since
  // the path was resolved (and checked) fails the open instead of leading it elsewhere.
  errno = ELOOP;  // the only reason a path does not resolve that matters here
  const int fd = resolved.empty() ? -1 : OpenResolvedRegularFile(resolved, posixFlags, mode, makeFolders);
  if (fd < 0) {
    const int err = errno;
    // A file missing to an open that does not create it answers an existence check: no error.
    if (err != ENOENT || (flags & OpenCreate) != 0) {
      Trace("failed to open '%s' %03X (error=%d, %s)\n", utf8.c_str(), static_cast<unsigned>(mode),
            err, std::strerror(err));
    }
    return 1;
  }
  descriptor_ = fd;
  resolved_ = resolved;
  if ((flags & OpenCreate) != 0) (void)::ftruncate(fd, 0);  // fails on devices: fine
  return 0;
}

void SFile::Close() {
  if (descriptor_ != -1) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

int32_t SFile::GetFileTime(DateTime &time) {
  if (descriptor_ == -1) return 1;
  struct stat st;
  if (::fstat(descriptor_, &st) != 0) return 1;
  return ToLocalDateTime(st.st_mtime, time) ? 0 : 1;
}

int32_t SFile::SetFileTime(const DateTime *) { return 1; }

SFileInterface *SFile::Duplicate() {
  if (descriptor_ == -1) return nullptr;
  int fd = -1;
  if (!resolved_.empty()) {
    fd = OpenResolvedRegularFile(resolved_, AccessMode(openFlags_), 0, false);
  }
  if (fd < 0) fd = ::dup(descriptor_);
  if (fd < 0) return nullptr;
  auto *copy = new SFile(fd, path_, openFlags_);
  copy->resolved_ = resolved_;
  return copy;
}

uint64_t SFile::Read(void *buffer, uint64_t count) {
  if (descriptor_ == -1 || buffer == nullptr) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const ssize_t got = CurrentPosixIo().read(descriptor_, out + done, std::min(count - done, kMaxTransfer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
    // A standard stream (a terminal or a pipe, never reopened by path) hands over what has
    // arrived: asking again would wait for input the reader has not asked for yet.
    if (resolved_.empty()) break;
  }
  return done;
}

uint64_t SFile::Write(const void *buffer, uint64_t count) {
  if (descriptor_ == -1 || (buffer == nullptr && count != 0)) return 0;
  const auto *in = static_cast<const uint8_t *>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const ssize_t put = CurrentPosixIo().write(descriptor_, in + done, std::min(count - done, kMaxTransfer));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<uint64_t>(put);
  }
  return done;
}

uint64_t SFile::GetLength() {
  if (descriptor_ == -1) return 0;
  const off_t here = ::lseek(descriptor_, 0, SEEK_CUR);
  if (here < 0) return 0;
  const off_t end = ::lseek(descriptor_, 0, SEEK_END);
  ::lseek(descriptor_, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

uint64_t SFile::Seek(int64_t offset, int32_t origin) {
  if (descriptor_ == -1) return 0;
  const int whence = origin == SeekEnd ? SEEK_END : origin == SeekCurrent ? SEEK_CUR : SEEK_SET;
  const off_t at = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint64_t SFile::GetPosition() {
  if (descriptor_ == -1) return 0;
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

int32_t SFile::SetEndOfFile() {
  if (descriptor_ == -1) return 1;
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  if (at < 0) return 1;
  return ::ftruncate(descriptor_, at) == 0 ? 0 : 1;
}

SFileInterface *OpenConfinedNativeFile(const wchar_t *path, uint64_t flags) {
  const NativeAccess access = AccessOfOpenFlags(flags);
  if (path != nullptr && (std::wcscmp(path, kStdout) == 0 || std::wcscmp(path, kStdin) == 0)) {
    auto *stream = new SFile();
    if (stream->Open(path, flags) == 0) return stream;
    delete stream;
    return nullptr;
  }
  // The path checked is the path opened: resolved once, then opened without following links.
  const std::string native = MakeNativePathUTF8(path);
  const std::string resolved = ResolveNativePath(native);
  if (native.empty() || !IsResolvedAccessAllowed(resolved, native, access)) return nullptr;
  auto *file = new SFile();
  if (file->OpenResolved(native, resolved, flags) != 0) {
    delete file;
    return nullptr;
  }
  return file;
}

SString SFile::FullPath(const wchar_t *path) const {
  return path_.GetFileDirectoryPart(L'\\').CombinePath(path, L'\\');
}

SFileInterface *SFile::OpenFile(const wchar_t *path, uint64_t flags) {
  SString full = FullPath(path);
  return OpenConfinedNativeFile(full.GetWideCharArray(), flags);
}

bool SFile::IsExisting(const wchar_t *path) {
  SString full = FullPath(path);
  FileStatus status{};
  return IsNativeAccessAllowed(full.GetWideCharArray(), NativeAccess::Read) &&
         GetNativeFileStatus(full.GetWideCharArray(), status) == 0;
}

void SFile::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  SString full = FullPath(path);
  const std::string native = MakeNativePathUTF8(full.GetWideCharArray());
  if (!IsNativeAccessAllowed(native, NativeAccess::Read)) {
    files.RemoveBetween(0, files.GetLength());
    return;
  }
  ListNativeDirectory(files, native, false);
}

void SFile::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  SString full = FullPath(path);
  const std::string native = MakeNativePathUTF8(full.GetWideCharArray());
  if (!IsNativeAccessAllowed(native, NativeAccess::Read)) {
    directories.RemoveBetween(0, directories.GetLength());
    return;
  }
  ListNativeDirectory(directories, native, true);
}

int32_t SFile::DeleteFile(const wchar_t *path) {
  SString full = FullPath(path);
  return DeleteConfinedFile(full.GetWideCharArray());
}

int32_t SFile::CreateDirectory(const wchar_t *path, uint64_t mode) {
  SString full = FullPath(path);
  return CreateConfinedDirectory(full.GetWideCharArray(), mode);
}

int32_t SFile::RemoveDirectory(const wchar_t *path) {
  SString full = FullPath(path);
  return RemoveConfinedDirectory(full.GetWideCharArray());
}

int32_t SFile::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  SString from = FullPath(oldPath);
  SString to = FullPath(newPath);
  return RenameConfinedFile(from.GetWideCharArray(), to.GetWideCharArray());
}

int32_t SFile::GetFullPath(SString &fullPath, const wchar_t *path) {
  fullPath = PathFromUTF8(WithSlashes(PathToUTF8(FullPath(path))));
  return 0;
}

}  // namespace SSystem
