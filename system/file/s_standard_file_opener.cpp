#include "system/file/s_standard_file_opener.h"

#include "system/file/s_virtual_url_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SStandardFileOpener, "SSystem::SStandardFileOpener",
                            SSystem::SFileOpener)

namespace SSystem {

SFileInterface *SStandardFileOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  return GetVirtualURLOpener().OpenFile(path, flags);
}

bool SStandardFileOpener::IsExisting(const wchar_t *path) {
  return GetVirtualURLOpener().IsExisting(path);
}

int32_t SStandardFileOpener::GetFileStatus(const wchar_t *path, FileStatus &status) {
  return GetVirtualURLOpener().GetFileStatus(path, status);
}

void SStandardFileOpener::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  GetVirtualURLOpener().EnumerateFiles(files, path);
}

void SStandardFileOpener::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  GetVirtualURLOpener().EnumerateDirectories(directories, path);
}

int32_t SStandardFileOpener::DeleteFile(const wchar_t *path) {
  return GetVirtualURLOpener().DeleteFile(path);
}

int32_t SStandardFileOpener::CreateDirectory(const wchar_t *path, uint64_t mode) {
  return GetVirtualURLOpener().CreateDirectory(path, mode);
}

int32_t SStandardFileOpener::RemoveDirectory(const wchar_t *path) {
  return GetVirtualURLOpener().RemoveDirectory(path);
}

int32_t SStandardFileOpener::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  return GetVirtualURLOpener().RenameFile(oldPath, newPath);
}

int32_t SStandardFileOpener::GetFullPath(SString &fullPath, const wchar_t *path) {
  fullPath.AssignWide(path);  // leaves the wide copy stale, so the units may change in place
  for (uint32_t i = 0; i < fullPath.GetLength(); ++i) {
    if (fullPath[i] == '\\') fullPath[i] = '/';
  }
  return 0;
}

}  // namespace SSystem
