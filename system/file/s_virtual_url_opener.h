// One name space over the URL roots: a path that begins with a registered prefix such as
// "assets://" or "storage://" goes, without the prefix, to that root's opener; any other path
// is a native path, confined to the host's folders (file_confinement.h). The process holds one
// instance; once system start has registered the roots it is the default opener.
#pragma once

#include <cstdint>

#include "system/file/s_file_opener.h"
#include "system/file/s_file_opener_handle.h"
#include "system/object/s_array.h"

namespace SSystem {

class SOffsetFileOpener;

class SVirtualURLOpener : public SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(SVirtualURLOpener)

 public:
  struct RootEntry {
    const wchar_t *prefix;  // including "://"; not owned; null makes a catch-all entry
    uint64_t flags;         // bit 0: game files from here count as downloads; written as 0
    SFileOpener *opener;    // owned; an entry without opener matches nothing
  };

  SVirtualURLOpener() = default;
  ~SVirtualURLOpener() override;
  SVirtualURLOpener(const SVirtualURLOpener &) = delete;
  SVirtualURLOpener &operator=(const SVirtualURLOpener &) = delete;

  // A root that fails OpenFile, IsExisting or GetFileStatus is retried as a native path; a
  // root that answers the other operations is final.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  int32_t GetFullPath(SString &fullPath, const wchar_t *path) override;

  // A new offset opener (owned by the caller) rooted at the path: over the root's opener (not
  // owned) with the rest of the path as base, or over a new standard opener (owned) with the
  // whole path as base when no root matches.
  SOffsetFileOpener *CreateOffsetOpener(const wchar_t *path, wchar_t separator);

  // Appends a root entry; the table owns the opener. The prefix must outlive the table.
  void AddRoot(const wchar_t *prefix, SFileOpener *opener, uint64_t flags = 0);
  // Deletes every root opener and empties the table (system end).
  void RemoveAllRoots();
  uint32_t GetRootCount() const { return roots_.GetLength(); }
  const RootEntry &GetRootAt(uint32_t index) const { return roots_[index]; }

  // The entry whose prefix begins the path (ASCII letters folded), or null; `rest` receives
  // the path after the prefix and any following separators. With `needsOpener` an entry
  // without opener counts as no root.
  const RootEntry *FindRoot(const wchar_t *path, const wchar_t **rest, bool needsOpener = true) const;

 private:
  SArray<RootEntry> roots_;
};

// The process-wide instance (constructed empty during static initialisation).
SVirtualURLOpener &GetVirtualURLOpener();

// The opener of the whole process that has the path: URL roots are answered only by the
// default opener; other paths by the environment's default opener, then (unless defaultOnly)
// its mounted openers, then the default opener. Null when none has it. Keep the handle for as
// long as the opener is used: a mounted opener may be unmounted meanwhile.
SFileOpenerHandle FindFileOpener(const wchar_t *path, bool defaultOnly);
// The full path of a path as the opener that answers for it gives it.
int32_t GetFullPath(SString &fullPath, const wchar_t *path);

}  // namespace SSystem
