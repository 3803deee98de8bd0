#include "bindings/sorvath/hosting/script_file_hosting.h"

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/l_tez4_file.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/environment/s_environment_interface.h"
#include "system/environment/s_environment_variables.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_replacing_file.h"

namespace Sorvath {

std::shared_ptr<LPureFile> OpenEngineFile(const char32_t *path, uint32_t mode) {
  const wchar_t *wide = EnginePath(path);
  const uint64_t flags = EngineFlagsOfMode(mode);
  bool writeRefused = false;
  if (SSystem::SEnvironmentInterface *environment = SSystem::CurrentEnvironment.load()) {
    if (SSystem::SFileInterface *file = environment->OpenFile(wide, flags)) return LTez4File::Wrap(file);
    writeRefused = (flags & SSystem::OpenWrite) != 0 && !environment->CanOpenAllFileForWriting();
  }
  if (!writeRefused) {
    if (SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load()) {
      if (SSystem::SFileInterface *file = opener->OpenFile(wide, flags)) return LTez4File::Wrap(file);
    }
    // Never a plain file: a path no root answers must lie inside the host's folders.
    if (SSystem::SFileInterface *file = SSystem::OpenConfinedNativeFile(wide, flags)) {
      return LTez4File::Wrap(file);
    }
  }
  // The default route, for the schemes the Sorvath runtime registered. Its system files obey
  // the host's folders too, and a write the environment refused does not reach them at all.
  size_t index = 0;
  const LString scheme = LURLSchemer::ParseURLScheme(path != nullptr ? path : U"", index);
  if (scheme.IsEmpty() || scheme.Text() == U"file") {
    if (writeRefused) return nullptr;
    const wchar_t *rest = EnginePath((path != nullptr ? path : U"") + index);
    if (!SSystem::IsNativeAccessAllowed(rest, SSystem::AccessOfOpenFlags(flags))) return nullptr;
  }
  return GetRootSchemer().OpenFile(path != nullptr ? path : U"", mode);
}

bool ReplaceEngineFile(const char32_t *path, const void *bytes, uint64_t size) {
  return SSystem::SReplacingFile(EnginePath(path)).CommitBytes(bytes, size);
}

void AddIncludeDirectories(LVirtualMachine &vm, const wchar_t *variableName) {
  SSystem::SString value;
  if (SSystem::GetEnvironmentVariable(variableName, value) == nullptr) return;
  LString text;
  text.FromUtf16(reinterpret_cast<const uint16_t *>(value.GetText()), value.GetLength());
  const std::u32string &all = text.Text();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(U';', start);
    if (end == std::u32string::npos) end = all.size();
    // Spaces stay part of a name: folders may hold them.
    if (end > start) {
      vm.m_sources.m_dirs.m_dirs.push_back(
          std::make_shared<LSubDirectory>(nullptr, LString(all.substr(start, end - start))));
    }
    start = end + 1;
  }
}

}  // namespace Sorvath
