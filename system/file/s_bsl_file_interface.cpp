/*
 * Forwards file operations to file_ and answers with a failure value or zero when there is none.
 * Duplicate and OpenWrappedFile put the new file object in a wrapper that owns it, so deleting the
 * wrapper deletes the object too.
 */
#include "system/file/s_bsl_file_interface.h"

#include <new>

#include "base/bsl_file_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SBSLFileInterface, "SBSLFileInterface", SSystem::SFileInterface)

SBSLFileInterface::SBSLFileInterface(BSLFileObject* file, bool owned)
    : file_(file), owned_(owned) {}

SBSLFileInterface::~SBSLFileInterface() {
  // A file that is not owned must outlive this wrapper, which keeps using the bare pointer.
  if (owned_) delete file_;
}

bool SBSLFileInterface::IsExisting(const wchar_t*) { return false; }

SSystem::SFileInterface* SBSLFileInterface::Duplicate() {
  if (file_ == nullptr) return nullptr;
  BSLFileObject* copy = file_->Duplicate();
  if (copy == nullptr) return nullptr;
  auto* wrapper = new (std::nothrow) SBSLFileInterface(copy, true);
  // Without a wrapper nobody would own the copy, so it is deleted here and the caller gets null.
  if (wrapper == nullptr) delete copy;
  return wrapper;
}

uint64_t SBSLFileInterface::Read(void* buffer, uint64_t count) {
  return file_ ? file_->Read(buffer, count) : 0;
}

uint64_t SBSLFileInterface::Write(const void* buffer, uint64_t count) {
  return file_ ? file_->Write(buffer, count) : 0;
}

uint64_t SBSLFileInterface::GetLength() { return file_ ? file_->GetLargeLength() : 0; }

uint64_t SBSLFileInterface::Seek(int64_t offset, int32_t origin) {
  return file_ ? file_->LargeSeek(offset, origin) : 0;
}

uint64_t SBSLFileInterface::GetPosition() { return file_ ? file_->GetLargePosition() : 0; }

int32_t SBSLFileInterface::SetEndOfFile() { return file_ ? file_->SetEndOfFile() : 1; }

SSystem::SFileInterface* SBSLFileInterface::OpenWrappedFile(const wchar_t* path, uint64_t flags) {
  if (file_ == nullptr) return nullptr;
  // The file object takes 32-bit flags, so the upper half is dropped: 0x100000001 arrives as 1.
  BSLFileObject* opened = file_->OpenFile(path, static_cast<std::uint32_t>(flags));
  if (opened == nullptr) return nullptr;
  auto* wrapper = new (std::nothrow) SBSLFileInterface(opened, true);
  if (wrapper == nullptr) delete opened;
  return wrapper;
}
