#include "bindings/sorvath/hosting/engine_file_system.h"

#include <string>

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/file_state_conversion.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string_array.h"

namespace Sorvath {

namespace {

// The opener that has the path (the environment's, a mounted one, the URL roots), else the
// URL opener itself, which keeps every plain path inside the host's folders. Held for the
// whole use: a mounted opener may be unmounted by another script thread meanwhile.
SSystem::SFileOpenerHandle EngineOpenerOf(const wchar_t *path) {
  if (SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(path, false)) return opener;
  return SSystem::UnownedOpener(&SSystem::GetVirtualURLOpener());
}

bool IsFolderSeparator(char32_t c) { return c == U'/' || c == U'\\'; }

// Names as the engine lists them (UTF-16), a pair of surrogates read as its one character.
void AppendDecodedNames(std::vector<LString> &names, const SSystem::SStringArray &found) {
  for (uint32_t i = 0; i < found.GetLength(); ++i) {
    const SSystem::SString *name = found[i];
    LString text;
    if (name != nullptr && !name->IsNull()) {
      text.FromUtf16(reinterpret_cast<const uint16_t *>(name->GetText()), name->GetLength());
    }
    names.push_back(std::move(text));
  }
}

}  // namespace

LEngineFileSystem &LEngineFileSystem::Instance() {
  static auto *instance = new LEngineFileSystem();  // scripts may query while the process exits
  return *instance;
}

std::shared_ptr<LPureFile> LEngineFileSystem::OpenFile(const char32_t *path, uint32_t mode) {
  return OpenEngineFile(path, mode);
}

std::shared_ptr<LDirectory> LEngineFileSystem::Duplicate() const {
  return std::make_shared<LSubDirectory>(nullptr, LString());
}

bool LEngineFileSystem::QueryFileState(LFileState *state, const char32_t *path) {
  if (state == nullptr) return false;
  const wchar_t *wide = EnginePath(path);
  if (const SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(wide, false)) {
    SSystem::FileStatus status{};
    if (opener->GetFileStatus(wide, status) == 0) {
      FileStateOfStatus(status, *state);
      return true;
    }
  }
  return MayReachRootSchemer(path, false) && GetRootSchemer().QueryFileState(state, path);
}

void LEngineFileSystem::ListFiles(std::vector<LString> &names, const char32_t *path) {
  const wchar_t *wide = EnginePath(path);
  const SSystem::SFileOpenerHandle opener = EngineOpenerOf(wide);
  SSystem::SStringArray directories;
  SSystem::SStringArray files;
  opener->EnumerateDirectories(directories, wide);
  opener->EnumerateFiles(files, wide);
  const size_t before = names.size();
  AppendDecodedNames(names, directories);
  AppendDecodedNames(names, files);
  if (names.size() == before && MayReachRootSchemer(path, false)) GetRootSchemer().ListFiles(names, path);
}

bool LEngineFileSystem::DeleteFile(const char32_t *path) {
  const wchar_t *wide = EnginePath(path);
  if (EngineOpenerOf(wide)->DeleteFile(wide) == 0) return true;
  return MayReachRootSchemer(path, true) && GetRootSchemer().DeleteFile(path);
}

bool LEngineFileSystem::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  const wchar_t *from = EnginePath(pathOld);
  if (EngineOpenerOf(from)->RenameFile(from, EnginePath(pathNew)) == 0) return true;
  return MayReachRootSchemer(pathOld, true) && MayReachRootSchemer(pathNew, true) &&
         GetRootSchemer().RenameFile(pathOld, pathNew);
}

// Every missing folder on the way is made, top down, as the runtime's own folders are; a folder
// there already is no folder made.
bool LEngineFileSystem::CreateDirectory(const char32_t *path) {
  const std::u32string text = path != nullptr ? path : U"";
  if (text.empty() || IsExisting(text.c_str())) return false;
  SSystem::SFileOpener &urls = SSystem::GetVirtualURLOpener();
  bool made = false;
  for (size_t i = 1; i <= text.size(); ++i) {
    const bool last = i == text.size();
    // A folder ends before each separator that follows a name (not a root's "x:" or "//").
    if (!last && (!IsFolderSeparator(text[i]) || IsFolderSeparator(text[i - 1]) || text[i - 1] == U':')) continue;
    const std::u32string prefix = text.substr(0, i);
    if (!last && urls.IsExisting(EnginePath(prefix.c_str()))) continue;
    made = urls.CreateDirectory(EnginePath(prefix.c_str()), 0) == 0;
  }
  if (made) return true;
  return MayReachRootSchemer(path, true) && GetRootSchemer().CreateDirectory(path);
}

bool LEngineFileSystem::DeleteDirectory(const char32_t *path) {
  const wchar_t *wide = EnginePath(path);
  if (EngineOpenerOf(wide)->RemoveDirectory(wide) == 0) return true;
  return MayReachRootSchemer(path, true) && GetRootSchemer().DeleteDirectory(path);
}

}  // namespace Sorvath
