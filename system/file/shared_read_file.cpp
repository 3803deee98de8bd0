/*
 * Gives each reader its own position over one shared open file. Path requests, length queries and
 * reads go to that file under the owner's lock, while a second lock in each reader guards its
 * position. Where both are needed, the position lock comes first and the owner's second; mixing
 * the orders could deadlock two threads. WrapForReading turns a freshly opened file into the first
 * reader, and Duplicate makes further ones.
 */
#include "system/file/shared_read_file.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <algorithm>
#include <limits>

#include "system/file/file_metrics.h"

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::SharedReadFile,
                            "kestrin::platform::sdl::SharedReadFile", SSystem::SFileInterface)

namespace kestrin::platform::sdl {

namespace {

// Positions are signed here but unsigned in the file interface, so values above this are turned
// away before they are cast.
constexpr int64_t kMaxPosition = std::numeric_limits<int64_t>::max();

}  // namespace

SharedReadFile::SharedReadFile(std::shared_ptr<SharedReadOwner> owner, int64_t position)
    : owner_(std::move(owner)), position_(position) {}

SSystem::SFileInterface *SharedReadFile::WrapForReading(SSystem::SFileInterface *file,
                                                        uint64_t flags) {
  // The null test must come first because IsOpen is called on the file. A file returned here stays
  // outside the sharing scheme and has none of its locks.
  if (file == nullptr || !SSystem::IsReadOnlyRequest(flags) || !file->IsOpen()) return file;
  const uint64_t position = file->GetPosition();
  if (position > static_cast<uint64_t>(kMaxPosition)) return file;
  // From here on the owner deletes the file, so the caller must use only the returned reader and
  // no longer touch the original.
  auto owner = std::make_shared<SharedReadOwner>(file);
  return new SharedReadFile(std::move(owner), static_cast<int64_t>(position));
}

SSystem::SFileInterface *SharedReadFile::OpenFile(const wchar_t *path, uint64_t flags) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  // The open runs under this file's lock, but a wrapped result gets a new owner with its own lock,
  // so later reads of the two files do not wait for each other.
  return WrapForReading(owner_->file->OpenFile(path, flags), flags);
}

bool SharedReadFile::IsExisting(const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->IsExisting(path);
}

int32_t SharedReadFile::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->GetFileStatus(path, status);
}

void SharedReadFile::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  owner_->file->EnumerateFiles(files, path);
}

void SharedReadFile::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  owner_->file->EnumerateDirectories(directories, path);
}

int32_t SharedReadFile::DeleteFile(const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->DeleteFile(path);
}

int32_t SharedReadFile::CreateDirectory(const wchar_t *path, uint64_t mode) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->CreateDirectory(path, mode);
}

int32_t SharedReadFile::RemoveDirectory(const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->RemoveDirectory(path);
}

int32_t SharedReadFile::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->RenameFile(oldPath, newPath);
}

int32_t SharedReadFile::GetFullPath(SSystem::SString &fullPath, const wchar_t *path) {
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->GetFullPath(fullPath, path);
}

SSystem::SFileInterface *SharedReadFile::Duplicate() {
  FileMetricsScope counted(GetFileMetrics().duplicate);
  // The position lock is enough: owner_ is not reassigned after construction, and position_ is
  // copied as a snapshot. The two positions move independently afterwards.
  std::lock_guard<std::mutex> lock(positionLock_);
  return new SharedReadFile(owner_, position_);
}

uint64_t SharedReadFile::Read(void *buffer, uint64_t count) {
  FileMetricsScope counted(GetFileMetrics().read);
  // Held for the whole read, so two threads using the same reader get consecutive ranges instead
  // of the same bytes twice.
  std::lock_guard<std::mutex> positionLock(positionLock_);
  // Keeps the later addition to position_ from overflowing: 10 bytes below the largest position, a
  // request for 100 becomes 10.
  count = std::min<uint64_t>(count, static_cast<uint64_t>(kMaxPosition - position_));
  if (count == 0 || buffer == nullptr) return 0;
  std::lock_guard<std::mutex> ownerLock(owner_->lock);
  // The shared file stands wherever the last reader left it. If the seek does not land exactly on
  // position_, the bytes would come from the wrong place, so nothing is read and the position
  // stays.
  if (owner_->file->Seek(position_, SSystem::SeekBegin) != static_cast<uint64_t>(position_)) {
    return 0;
  }
  const uint64_t got = owner_->file->Read(buffer, count);
  // An oversized count would defeat the clamp above and could overflow position_, so it is logged
  // and treated as nothing read.
  if (got > count) {
    SDL_SetError("%s", "Game stream returned an invalid read count");
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Game folder: %s", SDL_GetError());
    return 0;
  }
  // Advances by what arrived, not by what was asked: 30 bytes out of 100 move the position by 30.
  position_ += static_cast<int64_t>(got);
  counted.SetBytes(got);
  return got;
}

uint64_t SharedReadFile::Write(const void *, uint64_t) { return 0; }

uint64_t SharedReadFile::GetLength() {
  FileMetricsScope counted(GetFileMetrics().length);
  std::lock_guard<std::mutex> lock(owner_->lock);
  return owner_->file->GetLength();
}

uint64_t SharedReadFile::Seek(int64_t offset, int32_t origin) {
  FileMetricsScope counted(GetFileMetrics().seek);
  std::lock_guard<std::mutex> positionLock(positionLock_);
  // A failed seek answers UINT64_MAX (-1), which no position can be, and leaves the position.
  constexpr uint64_t kFailed = UINT64_MAX;
  int64_t base = 0;
  if (origin == SSystem::SeekCurrent) {
    base = position_;
  } else if (origin == SSystem::SeekEnd) {
    // Only seeking from the end needs the shared file. The owner's lock is released again before
    // position_ changes.
    std::lock_guard<std::mutex> ownerLock(owner_->lock);
    const uint64_t length = owner_->file->GetLength();
    if (length > static_cast<uint64_t>(kMaxPosition)) return kFailed;
    base = static_cast<int64_t>(length);
  } else if (origin != SSystem::SeekBegin) {
    return kFailed;
  }
  // Compares without forming the sum, which might overflow. With base 100, offset -100 gives
  // position 0 and -101 fails; base is never negative, so negating it cannot overflow.
  if ((offset < 0 && offset < -base) || (offset > 0 && offset > kMaxPosition - base)) return kFailed;
  position_ = base + offset;
  return static_cast<uint64_t>(position_);
}

uint64_t SharedReadFile::GetPosition() {
  std::lock_guard<std::mutex> lock(positionLock_);
  return static_cast<uint64_t>(position_);
}

}  // namespace kestrin::platform::sdl
