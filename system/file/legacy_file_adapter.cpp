/*
 * Forwards each file operation to the wrapped system file while holding the inherited lock_, and
 * gives a neutral result when there is no file. Duplicate and OpenFile wrap the new system file in
 * another adapter, which then owns it. The large-file variants delegate to the plain ones, which
 * do the locking.
 */
#include "system/file/legacy_file_adapter.h"

#include <mutex>
#include <new>

#include "system/file/s_file_interface.h"

LegacyFileAdapter::LegacyFileAdapter(SSystem::SFileInterface* file, std::uint32_t openFlags)
    : file_(file) {
  // An inherited member, so it cannot be set in the initialiser list.
  openFlags_ = openFlags;
}

LegacyFileAdapter::~LegacyFileAdapter() {
  // The guard is released at the end of this body, before the base part that holds lock_ is
  // destroyed.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  delete file_;
  file_ = nullptr;
}

BSLFileObject* LegacyFileAdapter::Duplicate() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (file_ == nullptr) return nullptr;
  SSystem::SFileInterface* copy = file_->Duplicate();
  if (copy == nullptr) return nullptr;
  auto* adapter = new (std::nothrow) LegacyFileAdapter(copy, openFlags_);
  // No adapter took ownership of the copy, so it is freed here and the caller gets null.
  if (adapter == nullptr) delete copy;
  return adapter;
}

std::uint64_t LegacyFileAdapter::Read(void* buffer, std::uint64_t count) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return file_ ? file_->Read(buffer, count) : 0;
}

std::uint64_t LegacyFileAdapter::Write(const void* data, std::uint64_t count) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return file_ ? file_->Write(data, count) : 0;
}

std::uint64_t LegacyFileAdapter::GetLength() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return file_ ? file_->GetLength() : 0;
}

std::uint64_t LegacyFileAdapter::Seek(std::int64_t offset, int origin) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return file_ ? file_->Seek(offset, origin) : 0;
}

std::uint64_t LegacyFileAdapter::GetPosition() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return file_ ? file_->GetPosition() : 0;
}

int LegacyFileAdapter::SetEndOfFile() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Without a file the result is 1, where the other operations give 0 or null.
  return file_ ? file_->SetEndOfFile() : 1;
}

std::uint64_t LegacyFileAdapter::GetLargeLength() { return GetLength(); }

std::uint64_t LegacyFileAdapter::LargeSeek(std::int64_t offset, int origin) {
  return Seek(offset, origin);
}

std::uint64_t LegacyFileAdapter::GetLargePosition() { return GetPosition(); }

BSLFileObject* LegacyFileAdapter::OpenFile(const wchar_t* path, std::uint32_t flags) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (file_ == nullptr) return nullptr;
  SSystem::SFileInterface* opened = file_->OpenFile(path, flags);
  if (opened == nullptr) return nullptr;
  // The new adapter records the flags of this call, not those of the adapter that opened it.
  auto* adapter = new (std::nothrow) LegacyFileAdapter(opened, flags);
  if (adapter == nullptr) delete opened;
  return adapter;
}
