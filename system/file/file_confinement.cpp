/*
 * Decides whether a native path may be used by resolving its links and comparing the result with
 * two process-wide lists of resolved folders, one read-only and one writable. SetConfinementRoots
 * must fill the lists first; while they are empty, FindRoots reports no hit. One mutex guards both
 * lists, and it is held for comparing and swapping but not while paths are resolved.
 */
#include "system/file/file_confinement.h"

#include <SDL3/SDL_error.h>

#include <cerrno>
#include <cwchar>
#include <mutex>

#include "system/file/link_free_path.h"
#include "system/file/s_file_opener.h"
#include "system/file/native_path_text.h"
#include "system/file/s_native_path.h"

namespace SSystem {

namespace {

struct Roots {
  std::vector<std::string> readOnly;
  std::vector<std::string> writable;
};

std::mutex &RootsMutex() {
  static std::mutex m;
  return m;
}

Roots &CurrentRoots() {
  static auto *roots = new Roots();  // read from any thread until process end
  return *roots;
}

std::vector<std::string> ResolveAll(const std::vector<std::string> &folders) {
  std::vector<std::string> out;
  for (const std::string &folder : folders) {
    if (folder.empty()) continue;
    // Roots are stored resolved because the paths compared with them are; a root named through a
    // link would otherwise match nothing below it. A folder that cannot be resolved is left out.
    const std::string resolved = ResolveNativePath(WithSlashes(folder));
    if (!resolved.empty()) out.push_back(resolved);
  }
  return out;
}

struct RootHits {
  bool readOnly = false;
  bool writable = false;
};

// Both flags can be set at once, when a read-only folder lies inside a writable one, so callers
// must look at readOnly as well as writable.
RootHits FindRoots(const std::string &resolved) {
  RootHits hits;
  if (resolved.empty()) return hits;
  std::lock_guard<std::mutex> lock(RootsMutex());
  for (const std::string &root : CurrentRoots().readOnly) {
    hits.readOnly = hits.readOnly || IsResolvedPathWithin(resolved, root);
  }
  for (const std::string &root : CurrentRoots().writable) {
    hits.writable = hits.writable || IsResolvedPathWithin(resolved, root);
  }
  return hits;
}

}  // namespace

std::string ResolveNativePath(const std::string &nativePath) { return ResolveEveryLink(nativePath); }

bool IsResolvedPathWithin(const std::string &resolved, const std::string &resolvedFolder) {
  if (resolved.empty() || resolvedFolder.empty()) return false;
  // The root folder needs its own case: the boundary test below would expect a slash at index 1,
  // where "/usr" has a letter.
  if (resolvedFolder == "/") return resolved[0] == '/';
  if (resolved.compare(0, resolvedFolder.size(), resolvedFolder) != 0) return false;
  // The match must end at an element boundary. For the folder /data/sd, /data/sd/a passes, while
  // /data/sdcard fails because a letter follows the prefix.
  return resolved.size() == resolvedFolder.size() || resolved[resolvedFolder.size()] == '/';
}

void SetConfinementRoots(const std::vector<std::string> &readOnly,
                         const std::vector<std::string> &writable) {
  // Resolving touches the file system, so it is done before the lock is taken; other threads then
  // see either the old lists or the new ones, complete.
  Roots roots{ResolveAll(readOnly), ResolveAll(writable)};
  std::lock_guard<std::mutex> lock(RootsMutex());
  CurrentRoots() = std::move(roots);
}

void ClearConfinementRoots() {
  std::lock_guard<std::mutex> lock(RootsMutex());
  CurrentRoots() = Roots();
}

NativeAccess AccessOfOpenFlags(uint64_t flags) {
  // Creating counts as writing even when the write flag is absent.
  return (flags & (OpenWrite | OpenCreate)) != 0 ? NativeAccess::Write : NativeAccess::Read;
}

bool IsNativeAccessAllowed(const std::string &nativePath, NativeAccess access) {
  return IsResolvedAccessAllowed(ResolveNativePath(nativePath), nativePath, access);
}

bool IsInWritableRoot(const std::string &resolved) {
  const RootHits hits = FindRoots(resolved);
  return hits.writable && !hits.readOnly;
}

int RefuseSecondNameInWritableRoot(int fd, const std::string &resolved) {
  // A failed open's negative descriptor passes through, so the result of an open can be handed in
  // directly.
  if (fd < 0 || !IsInWritableRoot(resolved)) return fd;
  const int kept = RefuseSecondName(fd);
  // Only EMLINK marks a second name; after other failures the SDL error text is not set here.
  if (kept < 0 && errno == EMLINK) {
    SDL_SetError("%s", "A file with a second name (a hard link) in a writable folder is refused");
  }
  return kept;
}

bool IsResolvedAccessAllowed(const std::string &resolved, const std::string &nativePath, NativeAccess access) {
  const RootHits hits = FindRoots(resolved);
  if (hits.readOnly) {
    if (access == NativeAccess::Read) return true;
    SDL_SetError("%s", "The game folder, the install disc and packaged assets are read-only");
    return false;
  }
  if (hits.writable) return true;
  // A URL text reaches here only as the native retry of a root that refused it: the root's
  // reason stays the error text.
  if (nativePath.find("://") == std::string::npos) {
    SDL_SetError("%s", "Native paths must stay within the host's folders");
  }
  return false;
}

bool IsNativeAccessAllowed(const wchar_t *path, NativeAccess access) {
  // The standard streams are names, not places in the file system.
  if (path != nullptr && (std::wcscmp(path, L"<stdout>") == 0 || std::wcscmp(path, L"<stdin>") == 0)) {
    // Answered before the roots are consulted, so these two names pass for either access even when
    // no folders are registered.
    return true;
  }
  return IsNativeAccessAllowed(MakeNativePathUTF8(path), access);
}

}  // namespace SSystem
