/*
 * Maps a script path to a real path below the save folder and opens that for staged saving.
 * SaveDataDestination produces the save root and the full destination as text,
 * ResolveInsideSaveRoot turns them into a checked path, and OpenLegacyAtomicPath opens the folder
 * and the staging state on it. OpenLegacyAtomicSaveFile runs these steps in order and wraps the
 * result in a file object. Failures in the path opening are also told through errno.
 */
#include "lindrel/runtime/files/save_destination.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_path_names.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/link_free_path.h"
#include "system/file/native_path_text.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string.h"

namespace {

constexpr int kMaxRootReplacements = 7;

// The bytes the system names the file by: a surrogate pair is its one character's UTF-8, as
// every other opener of the file layer writes it, so a save named above U+FFFF opens again.
std::string Utf8(const SSystem::SString &text) { return SSystem::PathToUTF8(text); }

bool StartsWithRoot(const SSystem::SVirtualURLOpener &opener, const wchar_t *path) {
  const wchar_t *rest = nullptr;
  const SSystem::SVirtualURLOpener::RootEntry *root = opener.FindRoot(path, &rest, false);
  // A match on an entry without prefix text does not count as a root, so it ends the replacing in
  // ResolveURLRoots.
  return root != nullptr && root->prefix != nullptr && root->prefix[0] != 0;
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsInside(const std::string &path, const std::string &root) {
  // The slash test keeps sibling folders out: with root "/data/save", "/data/save/a" is inside but
  // "/data/save2/a" is not, although it begins with the same text.
  return path == root || (path.size() > root.size() && StartsWith(path, root) && path[root.size()] == '/');
}

// The folder found component by component below the canonical root, each component matched
// ignoring letter case when it does not exist as written; empty when the walk fails.
std::string WalkIgnoringCase(const std::string &canonicalRoot, const std::string &relative) {
  std::string current = canonicalRoot;
  std::size_t at = 0;
  // The last component ends at the size, which sets `at` one past it and stops the loop: "a/b"
  // gives "a" at 0, "b" at 2, then `at` is 4.
  while (at <= relative.size()) {
    std::size_t slash = relative.find('/', at);
    if (slash == std::string::npos) slash = relative.size();
    const std::string component = relative.substr(at, slash - at);
    at = slash + 1;
    if (component.empty() || component == ".") continue;
    // Going up could leave the root, so the walk fails instead of following it.
    if (component == "..") return {};
    struct stat status;
    const std::string direct = current + "/" + component;
    // lstat does not follow links, so a link met on this walk is no directory and ends it, as a
    // plain file does.
    if (lstat(direct.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return {};
      current = direct;
      continue;
    }
    const std::string match = SaveDataPaths::FindEntryIgnoringCase(current, component);
    if (match.empty()) return {};
    const std::string matched = current + "/" + match;
    if (lstat(matched.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
    current = matched;
  }
  return SaveDataPaths::CanonicalPath(current);
}

std::string ResolveDirectory(const std::string &directory, const std::string &plainRoot,
                             const std::string &canonicalRoot) {
  if (directory == plainRoot) return canonicalRoot;
  std::string resolved = SaveDataPaths::CanonicalPath(directory);
  // A folder that resolves as written is taken at once. An unresolved game storage path stays
  // unresolved; only other folders go on to the walk that ignores case.
  if (!resolved.empty() || SaveDataPaths::IsGameStoragePath(directory)) return resolved;
  std::string rebased = directory;
  if (directory.size() > plainRoot.size() && StartsWith(directory, plainRoot) && directory[plainRoot.size()] == '/') {
    // The walk needs a path below the canonical root, so the plain root is swapped for it: with
    // plain root "/save" and canonical root "/real/save", "/save/Sub" becomes "/real/save/Sub" and
    // the walk gets "Sub".
    rebased = canonicalRoot + directory.substr(plainRoot.size());
  }
  while (rebased.size() > 1 && rebased.back() == '/') rebased.pop_back();
  if (rebased == canonicalRoot) return canonicalRoot;
  if (!StartsWith(rebased, canonicalRoot + "/")) return {};
  return WalkIgnoringCase(canonicalRoot, rebased.substr(canonicalRoot.size() + 1));
}

std::shared_ptr<LegacyAtomicPath> Outside(const std::string &destination, std::uint32_t flags, bool traced) {
  // Taken before the trace, which may change errno, and put back after it. EINVAL stands in when
  // the checks refused the path without a failed system call.
  const int error = errno != 0 ? errno : EINVAL;
  if (traced) SaveDataPaths::TraceAtomicPathFailure("outside savedata", flags, error, destination);
  errno = error;
  return nullptr;
}

}  // namespace

namespace SaveDataPaths {

bool ResolveURLRoots(SSystem::SString &path) {
  SSystem::SVirtualURLOpener &opener = SSystem::GetVirtualURLOpener();
  if (opener.GetRootCount() == 0) return true;
  for (int replacements = 0;; ++replacements) {
    const wchar_t *wide = path.GetWideCharArray();
    // This test comes before the limit, so a path that is free of roots after its seventh
    // replacement still passes.
    if (!StartsWithRoot(opener, wide != nullptr ? wide : L"")) return true;
    if (replacements == kMaxRootReplacements) return false;
    SSystem::SString full;
    if (opener.GetFullPath(full, wide) != 0) return false;
    // A root that expands to itself would be replaced again and again without getting anywhere.
    if (full.Compare(wide) == 0) return false;
    path = full;
  }
}

}  // namespace SaveDataPaths

std::string ResolveInsideSaveRoot(const std::string &saveRoot, const std::string &destination) {
  const std::size_t slash = destination.rfind('/');
  if (slash == std::string::npos || slash + 1 == destination.size()) return {};
  const std::string directory = destination.substr(0, slash);
  const std::string name = destination.substr(slash + 1);
  // Only the folder is resolved and the name is joined to it afterwards, so a name that means a
  // folder itself has to be refused here.
  if (name == "." || name == "..") return {};
  const std::string canonicalRoot = SaveDataPaths::CanonicalPath(saveRoot);
  if (canonicalRoot.empty()) return {};
  std::string plainRoot = saveRoot;
  while (plainRoot.size() > 1 && plainRoot.back() == '/') plainRoot.pop_back();
  const std::string resolvedDir = ResolveDirectory(directory, plainRoot, canonicalRoot);
  // Checked on the resolved folder, because the text of the destination may look inside the root
  // while a link leads out of it.
  if (resolvedDir.empty() || !IsInside(resolvedDir, canonicalRoot)) return {};
  std::string target = resolvedDir + "/" + name;
  SaveDataPaths::AdoptExistingCase(target);
  return target;
}

std::shared_ptr<LegacyAtomicPath> OpenLegacyAtomicPath(const std::string &saveRoot, const std::string &destination,
                                                       std::uint32_t flags, bool *isSaveData) {
  if (isSaveData != nullptr) *isSaveData = false;
  if ((flags & LegacyAtomicPath::kWrite) == 0) {
    SaveDataPaths::TraceAtomicPathFailure("not writable", flags, EINVAL, destination);
    errno = EINVAL;
    return nullptr;
  }
  // Cleared so that Outside reports an error from this resolving and not one left over from
  // earlier calls.
  errno = 0;
  const std::string target = ResolveInsideSaveRoot(saveRoot, destination);
  if (target.empty()) return Outside(destination, flags, isSaveData == nullptr);

  if (isSaveData != nullptr) *isSaveData = true;
  // The folder checked above, held from here on: a link put on the way later leads no step of
  // the save elsewhere.
  const std::string folder = target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
  // The folder text was already resolved, so a link found on the way now must have appeared since,
  // and the open fails. For a target directly below "/", the length of at least 1 keeps the folder
  // "/" and not an empty text.
  const int folderFd = SSystem::OpenWithoutLinks(folder, O_RDONLY | O_DIRECTORY, 0, false);
  if (folderFd < 0) {
    SaveDataPaths::TraceAtomicPathFailure("open folder", flags, errno, folder);
    return nullptr;
  }
  auto path = std::make_shared<LegacyAtomicPath>(target, folderFd, flags);
  if (!path->Open()) return nullptr;
  return path;
}

bool SaveDataDestination(BVSEnvironment *environment, const wchar_t *path, std::string &saveRoot,
                         std::string &destination) {
  if (environment == nullptr || path == nullptr) return false;
  const SSystem::SFileOpenerHandle opener = environment->GetDefaultOpener();
  if (opener == nullptr) return false;
  SSystem::SString root;
  // The full path of an empty name is the save folder itself.
  if (opener->GetFullPath(root, L"") != 0) return false;

  const EWideString expandedText = environment->ResolveScriptPath(path);
  std::wstring expanded = expandedText.GetText() != nullptr ? expandedText.GetText() : L"";
  // A colon anywhere counts as absolute, so both drive prefixes and URL-like paths are caught, as
  // well as a leading separator.
  const bool absolute =
      !expanded.empty() && (IsSeparator(expanded[0]) || expanded.find(L':') != std::wstring::npos);
  std::wstring shortened = expanded;
  if (!environment->GetAcceptOtherDirectories()) {
    const std::size_t colon = shortened.find(L':');
    // Removes everything up to the first colon and then the leading separators, so that the rest
    // joins below the save folder: "C:\save\a.dat" becomes "save\a.dat".
    if (colon != std::wstring::npos) shortened.erase(0, colon + 1);
    std::size_t separators = 0;
    while (separators < shortened.size() && IsSeparator(shortened[separators])) ++separators;
    shortened.erase(0, separators);
  }
  SSystem::SString full;
  if (environment->GetAcceptOtherDirectories() && absolute) {
    full.AssignWide(expanded.c_str());
  } else if (opener->GetFullPath(full, shortened.c_str()) != 0) {
    return false;
  }
  // The outputs are assigned only after both paths are free of roots, so a false answer leaves the
  // caller's strings untouched.
  if (!SaveDataPaths::ResolveURLRoots(root) || !SaveDataPaths::ResolveURLRoots(full)) return false;
  saveRoot = Utf8(root);
  destination = Utf8(full);
  return true;
}

LegacyAtomicSaveFile *OpenLegacyAtomicSaveFile(BVSEnvironment *environment, const wchar_t *path,
                                               std::uint32_t flags, bool *isSaveData) {
  if (isSaveData != nullptr) *isSaveData = false;
  if ((flags & LegacyAtomicPath::kWrite) == 0) return nullptr;
  std::string saveRoot, destination;
  // `isSaveData` is still false here, so the caller opens the path the ordinary way.
  if (!SaveDataDestination(environment, path, saveRoot, destination)) return nullptr;
  std::shared_ptr<LegacyAtomicPath> atomic = OpenLegacyAtomicPath(saveRoot, destination, flags, isSaveData);
  if (atomic == nullptr) return nullptr;
  return new LegacyAtomicSaveFile(std::move(atomic), flags, 0);
}
