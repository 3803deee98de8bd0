#include "system/file/s_virtual_url_opener.h"

#include "system/environment/s_environment_interface.h"
#include "system/file/confined_entry_changes.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_native_path.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"

#include <utility>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SVirtualURLOpener, "SSystem::SVirtualURLOpener",
                            SSystem::SFileOpener)

namespace SSystem {

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// Length of the prefix when it begins the path, else -1.
int64_t MatchPrefix(const wchar_t *prefix, const wchar_t *path) {
  if (prefix == nullptr) return 0;
  int64_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (FoldAscii(prefix[i]) != FoldAscii(path[i])) return -1;  // the path's 0 differs too
  }
  return i;
}

bool NativeIsExisting(const wchar_t *path) {
  FileStatus status{};
  return IsNativeAccessAllowed(path, NativeAccess::Read) && GetNativeFileStatus(path, status) == 0;
}

bool StartsWithRoot(const wchar_t *path) {
  const SVirtualURLOpener &table = GetVirtualURLOpener();
  if (table.GetRootCount() == 0) return false;
  const wchar_t *rest = nullptr;
  return table.FindRoot(path, &rest, false) != nullptr;
}

}  // namespace

SVirtualURLOpener &GetVirtualURLOpener() {
  // Never destroyed: it is the default opener, and a game's script thread may still open files
  // through it while the process exits.
  static auto *instance = new SVirtualURLOpener();
  return *instance;
}

SVirtualURLOpener::~SVirtualURLOpener() { RemoveAllRoots(); }

void SVirtualURLOpener::AddRoot(const wchar_t *prefix, SFileOpener *opener, uint64_t flags) {
  if (roots_.Add(RootEntry{prefix, flags, opener}) < 0) delete opener;
}

void SVirtualURLOpener::RemoveAllRoots() {
  for (uint32_t i = 0; i < roots_.GetLength(); ++i) {
    delete roots_[i].opener;
    roots_[i] = RootEntry{nullptr, 0, nullptr};
  }
  roots_.Free();
}

const SVirtualURLOpener::RootEntry *SVirtualURLOpener::FindRoot(const wchar_t *path,
                                                                const wchar_t **rest,
                                                                bool needsOpener) const {
  *rest = nullptr;
  const RootEntry *found = nullptr;
  int64_t length = 0;
  for (uint32_t i = 0; i < roots_.GetLength(); ++i) {
    const RootEntry &entry = roots_[i];
    if (path == nullptr) {
      if (entry.prefix == nullptr || entry.prefix[0] == 0) {
        found = &entry;
        break;
      }
      continue;
    }
    length = MatchPrefix(entry.prefix, path);
    if (length >= 0) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr || (needsOpener && found->opener == nullptr)) return nullptr;
  if (path != nullptr) {
    const wchar_t *p = path + length;
    while (*p == L'/' || *p == L'\\') ++p;
    *rest = p;
  }
  return found;
}

SFileInterface *SVirtualURLOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    if (SFileInterface *file = root->opener->OpenFile(rest, flags)) return file;
  }
  return OpenConfinedNativeFile(path, flags);
}

bool SVirtualURLOpener::IsExisting(const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    if (root->opener->IsExisting(rest)) return true;
  }
  return NativeIsExisting(path);
}

int32_t SVirtualURLOpener::GetFileStatus(const wchar_t *path, FileStatus &status) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    if (root->opener->GetFileStatus(rest, status) == 0) return 0;
  }
  if (!IsNativeAccessAllowed(path, NativeAccess::Read)) return 1;
  return GetNativeFileStatus(path, status);
}

void SVirtualURLOpener::EnumerateFiles(SStringArray &files, const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    root->opener->EnumerateFiles(files, rest);
    return;
  }
  SFile lister;  // never opened: lists the path itself
  lister.EnumerateFiles(files, path);
}

void SVirtualURLOpener::EnumerateDirectories(SStringArray &directories, const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    root->opener->EnumerateDirectories(directories, rest);
    return;
  }
  SFile lister;
  lister.EnumerateDirectories(directories, path);
}

int32_t SVirtualURLOpener::DeleteFile(const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) return root->opener->DeleteFile(rest);
  return DeleteConfinedFile(path);
}

int32_t SVirtualURLOpener::CreateDirectory(const wchar_t *path, uint64_t mode) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) return root->opener->CreateDirectory(rest, mode);
  return CreateConfinedDirectory(path, mode);
}

int32_t SVirtualURLOpener::RemoveDirectory(const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) return root->opener->RemoveDirectory(rest);
  return RemoveConfinedDirectory(path);
}

int32_t SVirtualURLOpener::RenameFile(const wchar_t *oldPath, const wchar_t *newPath) {
  const wchar_t *oldRest;
  const wchar_t *newRest;
  const RootEntry *from = FindRoot(oldPath, &oldRest);
  const RootEntry *to = FindRoot(newPath, &newRest);
  if (from != nullptr && from == to) return from->opener->RenameFile(oldRest, newRest);
  return RenameConfinedFile(oldPath, newPath);
}

int32_t SVirtualURLOpener::GetFullPath(SString &fullPath, const wchar_t *path) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) return root->opener->GetFullPath(fullPath, rest);
  fullPath.AssignWide(path);
  return 0;
}

SOffsetFileOpener *SVirtualURLOpener::CreateOffsetOpener(const wchar_t *path, wchar_t separator) {
  const wchar_t *rest;
  if (const RootEntry *root = FindRoot(path, &rest)) {
    return new SOffsetFileOpener(rest, separator, root->opener, false);
  }
  return new SOffsetFileOpener(path, separator, new SStandardFileOpener(), true);
}

SFileOpenerHandle FindFileOpener(const wchar_t *path, bool defaultOnly) {
  SEnvironmentInterface *environment = CurrentEnvironment.load();
  if (environment != nullptr && !StartsWithRoot(path)) {
    SFileOpenerHandle own = environment->GetDefaultOpener();
    if (own != nullptr && own->IsExisting(path)) return own;
    if (!defaultOnly) {
      const uint32_t n = environment->GetOpenerCount();
      for (uint32_t i = 0; i < n; ++i) {
        SFileOpenerHandle opener = environment->GetOpenerAt(i);
        if (opener != nullptr && opener->IsExisting(path)) return opener;
      }
    }
  }
  SFileOpener *fallback = DefaultFileOpener.load();
  return fallback != nullptr && fallback->IsExisting(path) ? UnownedOpener(fallback) : nullptr;
}

int32_t GetFullPath(SString &fullPath, const wchar_t *path) {
  SFileOpenerHandle answering;
  SEnvironmentInterface *environment = CurrentEnvironment.load();
  if (environment != nullptr && !StartsWithRoot(path)) {
    SFileOpenerHandle own = environment->GetDefaultOpener();
    if (own != nullptr && own->IsExisting(path)) {
      answering = std::move(own);
    } else {
      const uint32_t n = environment->GetOpenerCount();
      for (uint32_t i = 0; i < n && answering == nullptr; ++i) {
        SFileOpenerHandle opener = environment->GetOpenerAt(i);
        if (opener != nullptr && opener->IsExisting(path)) answering = std::move(opener);
      }
    }
  }
  if (answering == nullptr) answering = UnownedOpener(DefaultFileOpener.load());
  if (answering == nullptr) {
    fullPath.AssignWide(path);
    return 0;
  }
  return answering->GetFullPath(fullPath, path);
}

}  // namespace SSystem
