/*
 * Changes folder entries in two steps: WritableEntry turns the caller's path into a checked entry
 * path, or an empty string on refusal, and a link-free helper then acts on that entry. A refusal
 * and a failed change both end as 1, so the result alone does not tell them apart.
 */
#include "system/file/confined_entry_changes.h"

#include <sys/stat.h>

#include <string>

#include "system/file/file_confinement.h"
#include "system/file/link_free_path.h"
#include "system/file/s_native_path.h"

namespace SSystem {

namespace {

// The entry a change acts on, or "" when the path or the entry lies outside the writable roots.
std::string WritableEntry(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return std::string();
  const std::string native = MakeNativePathUTF8(path);
  // This check follows a link in the last element too, so an entry that is a link to somewhere
  // outside the roots is refused, although only the link itself would change.
  if (native.empty() || !IsNativeAccessAllowed(native, NativeAccess::Write)) return std::string();
  std::string entry = ResolveFolderLinks(native);
  if (!IsResolvedAccessAllowed(entry, native, NativeAccess::Write)) return std::string();
  return entry;
}

int32_t Answer(const std::string &entry, int (*change)(const std::string &)) {
  return !entry.empty() && change(entry) == 0 ? 0 : 1;
}

}  // namespace

int32_t DeleteConfinedFile(const wchar_t *path) { return Answer(WritableEntry(path), &RemoveEntryWithoutLinks); }

int32_t RemoveConfinedDirectory(const wchar_t *path) {
  return Answer(WritableEntry(path), &RemoveFolderWithoutLinks);
}

int32_t CreateConfinedDirectory(const wchar_t *path, uint64_t mode) {
  const std::string entry = WritableEntry(path);
  // The mask keeps the nine permission bits, so 01755 becomes 0755; the zero test looks at the
  // unmasked value.
  const mode_t bits = mode == 0 ? 0700 : static_cast<mode_t>(mode & 0777);
  return !entry.empty() && MakeFolderWithoutLinks(entry, bits) == 0 ? 0 : 1;
}

int32_t RenameConfinedFile(const wchar_t *oldPath, const wchar_t *newPath) {
  const std::string from = WritableEntry(oldPath);
  const std::string to = WritableEntry(newPath);
  return !from.empty() && !to.empty() && RenameWithoutLinks(from, to) == 0 ? 0 : 1;
}

}  // namespace SSystem
