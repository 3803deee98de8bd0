/*
 * Passes the path requests of a file that has no path handling of its own on to process-wide
 * services. Opening goes through the free OpenFile, which tries its sources in order and returns
 * the first file it gets. The other requests go to DefaultFileOpener alone and answer false, 1 or
 * an empty list while none is set.
 */
#include "system/file/s_file_interface.h"

#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFileInterface, "SSystem::SFileInterface",
                            SSystem::SFileOpener, SSystem::SInputStream, SSystem::SOutputStream)

namespace SSystem {

// A failed read request (flags 0x02) falls through to the next source. A failed write request
// (0x05 & OpenWrite is 0x04) ends here unless the environment allows writing everywhere.
SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) {
  if (SEnvironmentInterface *environment = CurrentEnvironment.load()) {
    if (SFileInterface *file = environment->OpenFile(path, flags)) return file;
    // Writing outside what the environment grants is refused.
    if ((flags & OpenWrite) != 0 && !environment->CanOpenAllFileForWriting()) return nullptr;
  }
  if (SFileOpener *opener = DefaultFileOpener.load()) {
    if (SFileInterface *file = opener->OpenFile(path, flags)) return file;
  }
  return OpenConfinedNativeFile(path, flags);
}

// The qualified name reaches the free function; a plain OpenFile would find this member and
// recurse.
SFileInterface *SFileInterface::OpenFile(const wchar_t *path, uint64_t flags) {
  return SSystem::OpenFile(path, flags);
}

bool SFileInterface::IsExisting(const wchar_t *path) {
  // Loaded once, so the null test and the call use the same pointer.
  SFileOpener *opener = DefaultFileOpener.load();
  return opener != nullptr && opener->IsExisting(path);
}

int32_t SFileInterface::GetFileStatus(const wchar_t *path, FileStatus &status) {
  SFileOpener *opener = DefaultFileOpener.load();
  return opener != nullptr ? opener->GetFileStatus(path, status) : 1;
}

void SFileInterface::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  // Emptied before the opener is tested, so old entries never survive a missing opener.
  files.RemoveBetween(0, files.GetLength());
  if (SFileOpener *opener = DefaultFileOpener.load()) opener->EnumerateFiles(files, path);
}

void SFileInterface::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  directories.RemoveBetween(0, directories.GetLength());
  if (SFileOpener *opener = DefaultFileOpener.load()) opener->EnumerateDirectories(directories, path);
}

int32_t SFileInterface::DeleteFile(const wchar_t *path) {
  SFileOpener *opener = DefaultFileOpener.load();
  return opener != nullptr ? opener->DeleteFile(path) : 1;
}

int32_t SFileInterface::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  SFileOpener *opener = DefaultFileOpener.load();
  return opener != nullptr ? opener->RenameFile(oldPath, newPath) : 1;
}

SFileInterface *SFileInterface::GetFileInterface() { return this; }

}  // namespace SSystem
