/*
 * Resolves links into a plain absolute path and then acts on that path through folder descriptors,
 * so that a link appearing later is refused rather than followed. Callers first obtain a path from
 * ResolveEveryLink, or from ResolveFolderLinks when the last element itself is to be changed, and
 * pass it to OpenWithoutLinks or to one of the entry functions. Those entry functions share
 * AtEntry, which opens the parent folder by the same walk and runs one system call relative to it.
 * Failures are reported through errno, which the clean-up closes therefore preserve.
 */
#include "system/file/link_free_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "system/file/posix_io.h"

namespace fs = std::filesystem;

namespace SSystem {

namespace {

// Links followed for one path before it counts as a loop (the system's own bound).
constexpr int kMaxLinkHops = 40;

// A folder on the way is held only to open the next element from it: search permission is
// enough where the system has O_PATH.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
// Without O_PATH each folder on the way must also be readable, not just searchable.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// Empty elements vanish, so "/a//b/" gives a and b. "." and ".." are kept as ordinary names, which
// is why the walk needs a normalised path.
std::vector<std::string> Elements(const std::string &path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// close may overwrite errno, which the caller still has to report.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

// Each round resolves what exists, then follows at most one dangling link by hand. If /d/l points
// to the missing ../x/new, then /d/l/f splits into /d and l/f, becomes /d/../x/new/f, and the next
// round yields /x/new/f.
std::string ResolveEveryLink(const std::string &path) {
  if (path.empty()) return std::string();
  std::error_code ec;
  fs::path current = fs::absolute(fs::path(path), ec);
  if (ec) return std::string();
  for (int hop = 0;; ++hop) {
    // Every link of the part that exists is resolved here; what follows is missing, unless its
    // first element is a link whose target is missing.
    const fs::path resolved = fs::weakly_canonical(current, ec);
    if (ec) return std::string();
    fs::path existing;
    fs::path rest;
    bool inRest = false;
    // Splits the path at the first element that does not exist; a dangling link lands at the start
    // of `rest`, because exists follows links.
    for (const fs::path &element : resolved) {
      if (!inRest && !fs::exists(existing / element, ec)) inRest = true;
      (inRest ? rest : existing) /= element;
    }
    if (rest.empty()) return resolved.lexically_normal().string();
    const fs::path first = *rest.begin();
    const fs::path candidate = existing / first;
    // The first missing element is a plain name, so nothing below it can be a link and the path is
    // final.
    if (!fs::is_symlink(fs::symlink_status(candidate, ec))) {
      std::string text = resolved.lexically_normal().string();
      while (text.size() > 1 && text.back() == '/') text.pop_back();
      return text;
    }
    // Reached only after 40 dangling links have been replaced; another one gives up.
    if (hop == kMaxLinkHops) return std::string();
    const fs::path target = fs::read_symlink(candidate, ec);
    if (ec) return std::string();
    // A relative target counts from the folder that holds the link, not from the working
    // directory.
    fs::path next = target.is_absolute() ? target : existing / target;
    for (auto it = std::next(rest.begin()); it != rest.end(); ++it) next /= *it;
    current = next;
  }
}

int OpenWithoutLinks(const std::string &resolvedPath, int flags, mode_t mode, bool makeFolders) {
  if (resolvedPath.empty() || resolvedPath[0] != '/') {
    errno = EINVAL;
    return -1;
  }
  const PosixIo &io = CurrentPosixIo();
  const std::vector<std::string> names = Elements(resolvedPath);
  // The root has no last element to open from a parent folder, so it is opened directly.
  if (names.empty()) return io.open("/", flags | O_CLOEXEC, mode);
  int folder = io.open("/", kFolderFlags, 0);
  // Holds one folder at a time and opens each next name relative to it, so replacing a folder
  // already passed does not redirect the walk. The last name is left for the final open.
  for (size_t i = 0; folder >= 0 && i + 1 < names.size(); ++i) {
    int next = io.openat(folder, names[i].c_str(), kFolderFlags, 0);
    if (next < 0 && errno == ENOENT && makeFolders) {
      // EEXIST means someone else made the name in between. It is opened with the same flags, so a
      // link placed there is still refused.
      if (::mkdirat(folder, names[i].c_str(), 0700) == 0 || errno == EEXIST) {
        next = io.openat(folder, names[i].c_str(), kFolderFlags, 0);
      }
    }
    // Also runs when opening `next` failed, whose errno must reach the caller.
    CloseKeepingErrno(folder);
    folder = next;
  }
  if (folder < 0) return -1;
  int fd;
  do {
    fd = io.openat(folder, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  CloseKeepingErrno(folder);
  return fd;
}

int RefuseSecondName(int fd) {
  if (fd < 0) return -1;
  struct stat status {};
  // Asks the open descriptor, not the path, so the answer concerns the very file that was opened.
  // Opening with O_TRUNC would empty the file before this check.
  if (::fstat(fd, &status) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  // Limited to regular files because folders normally have a link count above one.
  if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
    ::close(fd);
    errno = EMLINK;
    return -1;
  }
  return fd;
}

// "/a/b/" splits into folder /a and name b, "x" into "." and x, and "/x" into "/" and x.
std::string ResolveFolderLinks(const std::string &path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  // Such an ending names no entry of its own, so the whole path is resolved; this also covers "/"
  // and the empty path.
  if (name.empty() || name == "." || name == "..") return ResolveEveryLink(text);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const std::string resolved = ResolveEveryLink(folder);
  if (resolved.empty()) return std::string();
  return resolved == "/" ? "/" + name : resolved + "/" + name;
}

namespace {

// The folder holding the entry, opened as OpenWithoutLinks opens a folder, and the entry's name.
int OpenFolderOfEntry(const std::string &resolvedEntry, std::string &name) {
  const size_t slash = resolvedEntry.rfind('/');
  // The order of the tests matters: once the path is known to start with '/', `slash` is a valid
  // index. "/" and paths ending in a slash have no entry name and are rejected.
  if (resolvedEntry.empty() || resolvedEntry[0] != '/' || slash + 1 == resolvedEntry.size()) {
    errno = EINVAL;
    return -1;
  }
  name = resolvedEntry.substr(slash + 1);
  const std::string folder = slash == 0 ? "/" : resolvedEntry.substr(0, slash);
  return OpenWithoutLinks(folder, O_RDONLY | O_DIRECTORY, 0, false);
}

// `change` on the entry's folder descriptor and name.
template <typename Change>
int AtEntry(const std::string &resolvedEntry, Change change) {
  std::string name;
  const int folder = OpenFolderOfEntry(resolvedEntry, name);
  if (folder < 0) return -1;
  // `change` must return 0 or -1 with errno set; the descriptor it gets is valid only during the
  // call.
  const int result = change(folder, name.c_str());
  CloseKeepingErrno(folder);
  return result;
}

}  // namespace

int RemoveEntryWithoutLinks(const std::string &resolvedEntry) {
  return AtEntry(resolvedEntry, [](int folder, const char *name) {
    const int removed = ::unlinkat(folder, name, 0);
    // Linux reports EISDIR when a folder is unlinked as a file; only then is it removed as a
    // folder, which fails unless it is empty.
    return removed != 0 && errno == EISDIR ? ::unlinkat(folder, name, AT_REMOVEDIR) : removed;
  });
}

int RemoveFileWithoutLinks(const std::string &resolvedEntry) {
  return AtEntry(resolvedEntry, [](int folder, const char *name) { return ::unlinkat(folder, name, 0); });
}

int RemoveFolderWithoutLinks(const std::string &resolvedEntry) {
  return AtEntry(resolvedEntry, [](int folder, const char *name) { return ::unlinkat(folder, name, AT_REMOVEDIR); });
}

int MakeFolderWithoutLinks(const std::string &resolvedEntry, mode_t mode) {
  return AtEntry(resolvedEntry, [mode](int folder, const char *name) { return ::mkdirat(folder, name, mode); });
}

int RenameWithoutLinks(const std::string &resolvedFrom, const std::string &resolvedTo) {
  std::string toName;
  // Both folders stay open across the rename, so neither path is walked again. If the target
  // folder cannot be opened, the source is not touched.
  const int toFolder = OpenFolderOfEntry(resolvedTo, toName);
  if (toFolder < 0) return -1;
  const int result = AtEntry(resolvedFrom, [&](int folder, const char *name) {
    return ::renameat(folder, name, toFolder, toName.c_str());
  });
  CloseKeepingErrno(toFolder);
  return result;
}

}  // namespace SSystem
