#include "system/file/s_smart_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSmartFile, "SSystem::SSmartFile", SSystem::SFileInterface)

namespace SSystem {

SSmartFile::SSmartFile(SObject *opener, SFileInterface *file, bool ownsFile)
    : file_(file), ownsFile_(ownsFile) {
  opener_.Attach(opener);
}

SSmartFile::~SSmartFile() {
  if (ownsFile_ && file_ != nullptr) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
}

SFileOpener *SSmartFile::GetOpener() const {
  SObject *target = opener_.GetTarget();
  if (target == nullptr) return nullptr;
  return static_cast<SFileOpener *>(target->DynamicCast(&SFileOpener::kClassRecord));
}

void SSmartFile::AttachOpener(SObject *opener) { opener_.Attach(opener); }

void SSmartFile::AttachFile(SFileInterface *file, bool ownsFile) {
  DetachFile();
  file_ = file;
  ownsFile_ = ownsFile;
}

void SSmartFile::DetachFile() {
  if (ownsFile_ && file_ != nullptr) delete file_;
  ownsFile_ = false;
  file_ = nullptr;
}

SFileInterface *SSmartFile::OpenFile(const wchar_t *path, uint64_t flags) {
  if (SFileOpener *opener = GetOpener()) return opener->OpenFile(path, flags);
  return SFileInterface::OpenFile(path, flags);
}

bool SSmartFile::IsExisting(const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) return opener->IsExisting(path);
  return SFileInterface::IsExisting(path);
}

int32_t SSmartFile::GetFileStatus(const wchar_t *path, FileStatus &status) {
  if (SFileOpener *opener = GetOpener()) return opener->GetFileStatus(path, status);
  return SFileInterface::GetFileStatus(path, status);
}

void SSmartFile::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) {
    opener->EnumerateFiles(files, path);
    return;
  }
  SFileInterface::EnumerateFiles(files, path);
}

void SSmartFile::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) {
    opener->EnumerateDirectories(directories, path);
    return;
  }
  SFileInterface::EnumerateDirectories(directories, path);
}

int32_t SSmartFile::DeleteFile(const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) return opener->DeleteFile(path);
  return SFileInterface::DeleteFile(path);
}

int32_t SSmartFile::CreateDirectory(const wchar_t *path, uint64_t mode) {
  if (SFileOpener *opener = GetOpener()) return opener->CreateDirectory(path, mode);
  return 1;
}

int32_t SSmartFile::RemoveDirectory(const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) return opener->RemoveDirectory(path);
  return 1;
}

int32_t SSmartFile::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  if (SFileOpener *opener = GetOpener()) return opener->RenameFile(oldPath, newPath);
  return SFileInterface::RenameFile(oldPath, newPath);
}

int32_t SSmartFile::GetFullPath(SString &fullPath, const wchar_t *path) {
  if (SFileOpener *opener = GetOpener()) return opener->GetFullPath(fullPath, path);
  return 1;
}

SFileInterface *SSmartFile::Duplicate() {
  if (file_ == nullptr) return nullptr;
  return new SSmartFile(GetOpener(), file_->Duplicate(), true);
}

uint64_t SSmartFile::Read(void *buffer, uint64_t count) {
  return file_ != nullptr ? file_->Read(buffer, count) : 0;
}

uint64_t SSmartFile::Write(const void *buffer, uint64_t count) {
  return file_ != nullptr ? file_->Write(buffer, count) : 0;
}

bool SSmartFile::IsOpen() { return file_ != nullptr && file_->IsOpen(); }

uint64_t SSmartFile::GetLength() { return file_ != nullptr ? file_->GetLength() : 0; }

uint64_t SSmartFile::Seek(int64_t offset, int32_t origin) {
  return file_ != nullptr ? file_->Seek(offset, origin) : 0;
}

uint64_t SSmartFile::GetPosition() { return file_ != nullptr ? file_->GetPosition() : 0; }

int32_t SSmartFile::SetEndOfFile() { return file_ != nullptr ? file_->SetEndOfFile() : 1; }

}  // namespace SSystem
