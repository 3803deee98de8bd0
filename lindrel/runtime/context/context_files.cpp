// Files a script opens through its context.
#include "base/e_string.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/replacing_write_open.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_file.h"
#include "system/file/s_file_opener.h"

namespace {

// Bit 2 of the open flags: the file may only come from the environment.
constexpr uint32_t kEnvironmentOnly = 4;

BSLFileObject *Wrap(SSystem::SFileInterface *file, uint32_t flags) {
  if (file == nullptr) return nullptr;
  return new (std::nothrow) LegacyFileAdapter(file, flags);
}

}  // namespace

BSLFileObject *BVSContext::OpenFile(const wchar_t *path, uint32_t flags) {
  if (path == nullptr) return nullptr;
  auto *environment =
      image != nullptr ? dynamic_cast<BVSEnvironment *>(image->GetEnvironmentVM()) : nullptr;
  if (environment != nullptr) {
    const EString legacyPath(path);
    return environment->OpenLegacyFile(legacyPath.GetText(), flags);
  }
  // A file made anew replaces its target only when it is closed whole, whichever route below
  // would have opened it.
  SSystem::SEnvironmentInterface *current = SSystem::CurrentEnvironment.load();
  SSystem::SFileInterface *staged = nullptr;
  if (OpenReplacingWrite(current, path, flags, &staged)) return Wrap(staged, flags);
  if (current != nullptr) {
    if (SSystem::SFileInterface *file = current->OpenFile(path, flags)) return Wrap(file, flags);
    if ((flags & kEnvironmentOnly) != 0 && !current->CanOpenAllFileForWriting()) return nullptr;
  }
  if (SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load()) {
    if (SSystem::SFileInterface *file = opener->OpenFile(path, flags)) return Wrap(file, flags);
  }
  // The last resort stays inside the host's folders.
  return Wrap(SSystem::OpenConfinedNativeFile(path, flags), flags);
}
