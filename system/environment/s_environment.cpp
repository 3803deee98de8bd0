#include "system/environment/s_environment.h"

#include <new>
#include <string>

#include "system/environment/configuration_values.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_match_file_name.h"
#include "system/file/s_offset_file_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SEnvironment, "SSystem::SEnvironment",
                            SSystem::SEnvironmentInterface, SSystem::SProgressiveUserInterface)

namespace SSystem {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsRooted(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return false;
  if (IsSeparator(path[0])) return true;
  for (const wchar_t *p = path; *p != 0; ++p) {
    if (*p == L':') return true;
  }
  return false;
}

bool IsURL(const wchar_t *path) {
  if (path == nullptr) return false;
  for (const wchar_t *p = path; *p != 0; ++p) {
    if (*p == L':') return p[1] == L'/' && p[2] == L'/';
  }
  return false;
}

// The path after its first ':' (when it has one) with leading separators dropped.
const wchar_t *ShortenForDefaultOpener(const wchar_t *path) {
  const wchar_t *p = path;
  for (const wchar_t *q = path; *q != 0; ++q) {
    if (*q == L':') {
      p = q + 1;
      break;
    }
  }
  while (IsSeparator(*p)) ++p;
  return p;
}

// The text after the last separator (the whole path without one; null stays null).
const wchar_t *FileNamePart(const wchar_t *path) {
  if (path == nullptr) return nullptr;
  const wchar_t *name = path;
  for (const wchar_t *p = path; *p != 0; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  return name;
}


}  // namespace

SEnvironment::OpenerEntry::~OpenerEntry() { delete opener; }

SEnvironment::SEnvironment() { ResetEnvironment(); }

SEnvironment::~SEnvironment() {
  SEnvironmentInterface *self = this;
  CurrentEnvironment.compare_exchange_strong(self, nullptr);
  ResetEnvironment();
}

void SEnvironment::ResetEnvironment() {
  configuration_.Clear();
  environmentStrings_.RemoveAll();
  OpenerList dropped;  // freed after the lock, or by a walk still under way
  {
    std::lock_guard<std::mutex> hold(openersMutex_);
    dropped.swap(openers_);
  }
  SetDefaultOpener(nullptr);
  fragmentDirectoryOpeners_.clear();
  jitCompiler_ = false;
  jitBoundary_ = true;
  acceptAllFileForWriting_ = false;
  jitCompilerOption_ = -1;
  maxHeapBlock_ = 8192;
  heapSize_ = 0xFF00;
  initStackSize_ = 4096;
  requiredMemory_ = 0;
  requiredCpuFeatures_ = 0;
  updateEnabled_ = autoCheckUpdate_ = noConfirmUpdate_ = mustUpdate_ = false;
  updateVersion_ = 0;
  updateURL_ = SString(L"");
  updateCommand_ = SString(L"");
  downloadedFiles_.Clear();
  gameFiles_.clear();
  dynamicEnvironmentPath_ = SString(L"");
  dynamicRoot_ = nullptr;
  dynamicConfiguration_.Clear();
  dynamicArchives_.clear();
}

void SEnvironment::GetApplicationName(SString &name) { name = applicationName_; }

void SEnvironment::SetApplicationName(const wchar_t *name) { applicationName_.AssignWide(name); }

void SEnvironment::SetBaseDirectory(const wchar_t *path) { baseDirectory_.AssignWide(path); }

SString SEnvironment::MakeFullPath(const wchar_t *name) { return baseDirectory_.CombinePath(name, L'\\'); }

SEnvironment::OpenerList SEnvironment::SnapshotOpeners() {
  std::lock_guard<std::mutex> hold(openersMutex_);
  return openers_;
}

int64_t SEnvironment::FindOpenerLocked(const wchar_t *name) const {
  for (size_t i = 0; i < openers_.size(); ++i) {
    const OpenerEntry &entry = *openers_[i];
    if (name == nullptr ? entry.name.GetLength() == 0 : SameUnits(entry.name, name)) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t SEnvironment::FindOpener(const wchar_t *name) {
  std::lock_guard<std::mutex> hold(openersMutex_);
  return FindOpenerLocked(name);
}

uint32_t SEnvironment::GetOpenerCount() {
  std::lock_guard<std::mutex> hold(openersMutex_);
  return static_cast<uint32_t>(openers_.size());
}

SFileOpenerHandle SEnvironment::GetOpenerAt(uint32_t index) {
  std::lock_guard<std::mutex> hold(openersMutex_);
  if (index >= openers_.size()) return nullptr;
  const std::shared_ptr<OpenerEntry> &entry = openers_[index];
  return SFileOpenerHandle(entry, entry->opener);  // shares the entry, which owns the opener
}

bool SEnvironment::GetOpenerName(SString &name, uint32_t index) {
  std::lock_guard<std::mutex> hold(openersMutex_);
  if (index >= openers_.size() || openers_[index]->name.GetLength() == 0) return false;
  name = openers_[index]->name;
  return true;
}

void SEnvironment::AddOpener(SFileOpener *opener, const wchar_t *name, const wchar_t *baseDirectory) {
  if (opener == nullptr) return;  // every lookup counts on an entry having an opener
  std::shared_ptr<OpenerEntry> entry;
  try {
    entry = std::make_shared<OpenerEntry>();
  } catch (const std::bad_alloc &) {
    delete opener;
    return;
  }
  entry->name.AssignWide(name != nullptr ? name : L"");
  entry->baseDirectory.AssignWide(baseDirectory != nullptr ? baseDirectory : L"");
  entry->opener = opener;
  std::lock_guard<std::mutex> hold(openersMutex_);
  try {
    openers_.push_back(std::move(entry));
  } catch (const std::bad_alloc &) {
  }
}

void SEnvironment::RemoveOpener(const wchar_t *name) {
  std::shared_ptr<OpenerEntry> removed;  // freed after the lock, unless a walk still holds it
  std::lock_guard<std::mutex> hold(openersMutex_);
  const int64_t index = FindOpenerLocked(name);
  if (index < 0) return;
  removed = std::move(openers_[static_cast<size_t>(index)]);
  openers_.erase(openers_.begin() + index);
}

void SEnvironment::EnableOpener(const wchar_t *name, bool enable) {
  std::lock_guard<std::mutex> hold(openersMutex_);
  const int64_t index = FindOpenerLocked(name);
  if (index >= 0) openers_[static_cast<size_t>(index)]->disabled = !enable;
}

SFileOpenerHandle SEnvironment::GetDefaultOpener() {
  std::lock_guard<std::mutex> hold(defaultOpenerMutex_);
  return defaultOpener_;
}

bool SEnvironment::SetDefaultOpener(SFileOpener *opener) {
  SFileOpenerHandle previous;  // freed after the lock, or by the last call still inside it
  SFileOpenerHandle next;
  {
    std::lock_guard<std::mutex> hold(defaultOpenerMutex_);
    if (opener != nullptr && opener == defaultOpener_.get()) return true;
  }
  try {
    next = SFileOpenerHandle(opener);  // deletes the opener itself when it cannot allocate
  } catch (const std::bad_alloc &) {
    opener = nullptr;
  }
  std::lock_guard<std::mutex> hold(defaultOpenerMutex_);
  previous.swap(defaultOpener_);
  defaultOpener_ = std::move(next);
  hasDefaultOpener_ = opener != nullptr ? 1 : 0;
  return opener != nullptr;
}

SFileInterface *SEnvironment::OpenFile(const wchar_t *path, uint64_t flags) {
  const bool rooted = IsRooted(path);
  const SFileOpenerHandle own = GetDefaultOpener();
  if (own != nullptr) {
    if (path == nullptr || acceptAllFileForWriting_) {
      if (rooted) {
        // Writing everywhere never widens what the process lets through: the virtual URL
        // opener and the plain file both keep to the host's folders.
        SFileOpener *process = DefaultFileOpener.load();
        SFileInterface *file = process != nullptr ? process->OpenFile(path, flags)
                                                  : OpenConfinedNativeFile(path, flags);
        if (file != nullptr) return file;
      }
      if (SFileInterface *file = own->OpenFile(path, flags)) return file;
    } else if (SFileInterface *file = own->OpenFile(ShortenForDefaultOpener(path), flags)) {
      return file;
    }
  }
  if ((flags & OpenWrite) != 0) return nullptr;
  if (!rooted) {
    for (const std::shared_ptr<OpenerEntry> &entry : SnapshotOpeners()) {
      if (entry->opener == nullptr || entry->disabled) continue;
      if (SFileInterface *file = entry->opener->OpenFile(path, flags)) return file;
      if (entry->baseDirectory.GetLength() != 0) {
        SString joined = entry->baseDirectory.CombinePath(path, L'\\');
        if (SFileInterface *file = entry->opener->OpenFile(joined.GetWideCharArray(), flags)) return file;
      }
    }
  }
  if (SFileOpener *process = DefaultFileOpener.load()) {
    SFileInterface *file = process->OpenFile(path, flags);
    if (file != nullptr || IsURL(path)) return file;
  } else if (IsURL(path)) {
    return nullptr;
  }
  return OpenConfinedNativeFile(path, flags);
}

// The write branch of OpenFile, as a path instead of an open.
int32_t SEnvironment::GetWriteTargetPath(SString &fullPath, const wchar_t *path) {
  const SFileOpenerHandle own = GetDefaultOpener();
  if (own == nullptr || path == nullptr) return 1;
  if (!acceptAllFileForWriting_) return own->GetFullPath(fullPath, ShortenForDefaultOpener(path));
  if (IsRooted(path)) {
    SFileOpener *process = DefaultFileOpener.load();
    if (process == nullptr) {
      fullPath.AssignWide(path);
    } else if (process->GetFullPath(fullPath, path) != 0) {
      fullPath.AssignWide(L"");
    }
    if (fullPath.GetLength() != 0 && IsNativeAccessAllowed(fullPath.GetWideCharArray(), NativeAccess::Write)) return 0;
  }
  return own->GetFullPath(fullPath, path);
}

bool SEnvironment::IsExisting(const wchar_t *path) {
  for (const std::shared_ptr<OpenerEntry> &entry : SnapshotOpeners()) {
    if (entry->opener == nullptr) continue;
    if (entry->opener->IsExisting(path)) return true;
    if (entry->baseDirectory.GetLength() != 0) {
      SString joined = entry->baseDirectory.CombinePath(path, L'\\');
      if (entry->opener->IsExisting(joined.GetWideCharArray())) return true;
    }
  }
  const SFileOpenerHandle own = GetDefaultOpener();
  if (own == nullptr) return false;
  return own->IsExisting(acceptAllFileForWriting_ ? path : FileNamePart(path));
}

int32_t SEnvironment::GetFileStatus(const wchar_t *path, FileStatus &status) {
  for (const std::shared_ptr<OpenerEntry> &entry : SnapshotOpeners()) {
    if (entry->opener == nullptr) continue;
    if (entry->opener->GetFileStatus(path, status) == 0) return 0;
    if (entry->baseDirectory.GetLength() != 0) {
      SString joined = entry->baseDirectory.CombinePath(path, L'\\');
      if (entry->opener->GetFileStatus(joined.GetWideCharArray(), status) == 0) return 0;
    }
  }
  const SFileOpenerHandle own = GetDefaultOpener();
  if (own == nullptr) return 1;
  return own->GetFileStatus(acceptAllFileForWriting_ ? path : FileNamePart(path), status);
}

int32_t SEnvironment::EnumerateFiles(SStringArray &files, const wchar_t *pattern) {
  files.RemoveBetween(0, files.GetLength());
  SString directory = SString(pattern).GetFileDirectoryPart(L'\\');
  if (directory.GetLength() > 0) {
    const char16_t last = directory.GetText()[directory.GetLength() - 1];
    if (last == u'/' || last == u'\\') directory = directory.Left(directory.GetLength() - 1);
  }
  const wchar_t *namePattern = FileNamePart(pattern != nullptr ? pattern : L"");
  std::wstring directoryText;
  if (const wchar_t *wide = directory.GetWideCharArray()) directoryText = wide;
  for (const std::shared_ptr<OpenerEntry> &entry : SnapshotOpeners()) {
    SFileOpener *opener = entry->opener;
    if (opener == nullptr) continue;
    SStringArray found;
    opener->EnumerateFiles(found, directoryText.c_str());
    for (uint32_t j = 0; j < found.GetLength(); ++j) {
      if (found[j] == nullptr) continue;
      const wchar_t *name = found[j]->GetWideCharArray();
      if (name == nullptr || !MatchFileName(namePattern, name)) continue;
      if (directoryText.empty()) {
        files.AddCopy(*found[j]);
      } else {
        SString joined = directory.CombinePath(name, L'\\');
        files.AddCopy(joined);
      }
    }
  }
  return 0;
}

}  // namespace SSystem
