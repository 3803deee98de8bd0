#include "bindings/sorvath/hosting/script_file_hosting.h"

#include <memory>
#include <string>

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/l_tez4_file.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/environment/s_environment_interface.h"
#include "system/environment/s_environment_variables.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_replacing_file.h"
#include "system/file/s_replacing_stream.h"

namespace Sorvath {

std::shared_ptr<LPureFile> OpenEngineFile(const char32_t *path, uint32_t mode) {
  const wchar_t *wide = EnginePath(path);
  const uint64_t flags = EngineFlagsOfMode(mode);
  // A file written anew replaces its target only when it closes, wherever the write route
  // names a native file: until then (and when a write fails) the target keeps its bytes.
  if ((mode & LPureFile::modeCreateFlag) != 0 && (mode & LPureFile::modeWrite) != 0) {
    const std::string target = SSystem::SReplacingFile::ResolveTarget(wide);
    if (!target.empty()) {
      const bool makeFolders = (mode & LPureFile::modeCreateDirsFlag) != 0;
      auto stream = std::make_unique<SSystem::SReplacingStream>(target, makeFolders, false);
      if (!stream->IsOpen()) return nullptr;
      if ((mode & LPureFile::modePermissionMask) != 0) stream->SetPermissions(mode & LPureFile::modePermissionMask);
      return LTez4File::Wrap(stream.release());
    }
  }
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
  if (writeRefused && (scheme.IsEmpty() || scheme.Text() == U"file")) return nullptr;
  if (!MayReachRootSchemer(path, SSystem::AccessOfOpenFlags(flags) == SSystem::NativeAccess::Write)) return nullptr;
  return GetRootSchemer().OpenFile(path != nullptr ? path : U"", mode);
}

bool MayReachRootSchemer(const char32_t *path, bool forWrite) {
  const char32_t *text = path != nullptr ? path : U"";
  size_t index = 0;
  const LString scheme = LURLSchemer::ParseURLScheme(text, index);
  if (!scheme.IsEmpty() && scheme.Text() != U"file") return true;
  return SSystem::IsNativeAccessAllowed(EnginePath(text + index),
                                        forWrite ? SSystem::NativeAccess::Write : SSystem::NativeAccess::Read);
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
