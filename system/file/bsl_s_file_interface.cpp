/*
 * Forwards base-library file calls to a wrapped SFileInterface pointer, which may be null: reads,
 * writes, seeks and size or position queries then answer 0. The Large calls reuse the plain ones,
 * whose offsets are already 64 bits wide. The owned flag, fixed at construction, decides whether
 * the destructor deletes the interface.
 */
#include "system/file/bsl_s_file_interface.h"

#include <new>

#include "system/file/s_file_interface.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BSLSFileInterface, "BSLSFileInterface", BSLFileObject)

BSLSFileInterface::BSLSFileInterface(SSystem::SFileInterface* file, bool owned)
    : file_(file), owned_(owned) {}

BSLSFileInterface::~BSLSFileInterface() {
  if (owned_) delete file_;
}

BSLFileObject* BSLSFileInterface::Duplicate() {
  if (file_ == nullptr) return nullptr;
  SSystem::SFileInterface* copy = file_->Duplicate();
  if (copy == nullptr) return nullptr;
  auto* wrapper = new (std::nothrow) BSLSFileInterface(copy, true);
  // The copy has no other owner yet, so it must be freed here when the wrapper cannot be
  // allocated.
  if (wrapper == nullptr) delete copy;
  return wrapper;
}

std::uint64_t BSLSFileInterface::Read(void* buffer, std::uint64_t count) {
  return file_ ? file_->Read(buffer, count) : 0;
}

std::uint64_t BSLSFileInterface::Write(const void* data, std::uint64_t count) {
  return file_ ? file_->Write(data, count) : 0;
}

std::uint64_t BSLSFileInterface::GetLength() { return file_ ? file_->GetLength() : 0; }

std::uint64_t BSLSFileInterface::Seek(std::int64_t offset, int origin) {
  return file_ ? file_->Seek(offset, origin) : 0;
}

std::uint64_t BSLSFileInterface::GetPosition() { return file_ ? file_->GetPosition() : 0; }

// A null interface gives 1 here, where the byte and position calls give 0.
int BSLSFileInterface::SetEndOfFile() { return file_ ? file_->SetEndOfFile() : 1; }

std::uint64_t BSLSFileInterface::GetLargeLength() { return GetLength(); }

std::uint64_t BSLSFileInterface::LargeSeek(std::int64_t offset, int origin) {
  return Seek(offset, origin);
}

std::uint64_t BSLSFileInterface::GetLargePosition() { return GetPosition(); }
