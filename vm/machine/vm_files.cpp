// File access of the standard machine: the standard streams, the modules' own openers, then
// the environment (or, without one, the URL roots). Paths that match nothing are opened only
// inside the host's folders.
#include <cwchar>
#include <memory>
#include <string>

#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_replacing_stream.h"
#include "system/file/s_virtual_url_opener.h"

namespace BVSMovena2 {
namespace {

bool IsStandardStream(const wchar_t *path) {
  return std::wcscmp(path, L"<stdout>") == 0 || std::wcscmp(path, L"<stdin>") == 0;
}

}  // namespace

SSystem::SFileInterface *StandardVM::OpenFile(const wchar_t *path, uint64_t flags) {
  // An empty path names no file.
  if (path == nullptr || path[0] == 0) return nullptr;
  if (IsStandardStream(path)) return SSystem::OpenConfinedNativeFile(path, flags);
  // A file made anew for writing replaces its target only once it is released: until then (and
  // when a write fails) the target keeps its previous bytes.
  if ((flags & SSystem::OpenCreate) != 0 && (flags & SSystem::OpenWrite) != 0) {
    const std::string target = SSystem::SReplacingFile::ResolveTargetIn(GetEnvironment(), path);
    if (!target.empty()) {
      auto stream = std::make_unique<SSystem::SReplacingStream>(
          target, (flags & SSystem::OpenCreateDirectories) != 0, false);
      return stream->IsOpen() ? stream.release() : nullptr;
    }
  }
  if ((flags & SSystem::OpenWrite) == 0) {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    for (ExecutableModule *module : modules_) {
      SSystem::SFileOpener *opener = module != nullptr ? module->GetFileOpener() : nullptr;
      if (opener == nullptr) continue;
      if (SSystem::SFileInterface *file = opener->OpenFile(path, flags)) return file;
    }
  }
  return OpenFileThroughEnvironment(path, flags);
}

SSystem::SFileInterface *StandardVM::OpenFileThroughEnvironment(const wchar_t *path,
                                                                uint64_t flags) {
  if (path == nullptr || path[0] == 0) return nullptr;
  if (SSystem::SEnvironmentInterface *environment = GetEnvironment()) {
    return environment->OpenFile(path, flags);
  }
  if (SSystem::SFileInterface *file = SSystem::GetVirtualURLOpener().OpenFile(path, flags)) {
    return file;
  }
  return SSystem::OpenConfinedNativeFile(path, flags);
}

bool StandardVM::IsExisting(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return false;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    for (ExecutableModule *module : modules_) {
      SSystem::SFileOpener *opener = module != nullptr ? module->GetFileOpener() : nullptr;
      if (opener != nullptr && opener->IsExisting(path)) return true;
    }
  }
  SSystem::SEnvironmentInterface *environment = GetEnvironment();
  if (environment != nullptr && environment->IsExisting(path)) return true;
  return SSystem::GetVirtualURLOpener().IsExisting(path);
}

int32_t StandardVM::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  if (path == nullptr || path[0] == 0) return 1;
  SSystem::SEnvironmentInterface *environment = GetEnvironment();
  if (environment != nullptr && environment->GetFileStatus(path, status) == 0) return 0;
  return SSystem::GetVirtualURLOpener().GetFileStatus(path, status) == 0 ? 0 : 1;
}

SSystem::SString StandardVM::GetFullPath(const wchar_t *path) {
  if (SSystem::SEnvironmentInterface *environment = GetEnvironment()) {
    return environment->MakeFullPath(path);
  }
  return SSystem::SString(path != nullptr ? path : L"");
}

}  // namespace BVSMovena2
