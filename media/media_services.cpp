#include "media/media_services.h"

#include "media/mgl_archive_file.h"
#include "media/mgl_decrypt32_file.h"
#include "system/file/archive_services.h"

namespace OLBIN {

namespace {

SSystem::SFileOpener *OpenArchive(SSystem::SFileInterface *file, const wchar_t *key) {
  auto *archive = new MGLArchiveFile();
  if (archive->Open(file, true, SSystem::OpenRead, nullptr) != 0) {
    delete archive;  // the file went with it
    return nullptr;
  }
  archive->SetKeyString(key);
  return archive;
}

SSystem::SFileInterface *OpenDecrypt32(SSystem::SFileInterface *file, const wchar_t *key) {
  auto *reader = new MGLDecrypt32File();
  if (reader->Open(file, true, key) != 0) {
    delete reader;
    return nullptr;
  }
  return reader;
}

// Installed when the library is loaded (the plug-in links every subsystem whole).
const bool kInstalled = (InstallArchiveServices(), true);

}  // namespace

void InstallArchiveServices() {
  SSystem::ArchiveServices services = SSystem::GetArchiveServices();
  services.openArchive = OpenArchive;
  services.openDecrypt32 = OpenDecrypt32;
  SSystem::SetArchiveServices(services);
}

}  // namespace OLBIN
