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
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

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

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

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
    for (const fs::path &element : resolved) {
      if (!inRest && !fs::exists(existing / element, ec)) inRest = true;
      (inRest ? rest : existing) /= element;
    }
    if (rest.empty()) return resolved.lexically_normal().string();
    const fs::path first = *rest.begin();
    const fs::path candidate = existing / first;
    if (!fs::is_symlink(fs::symlink_status(candidate, ec))) {
      std::string text = resolved.lexically_normal().string();
      while (text.size() > 1 && text.back() == '/') text.pop_back();
      return text;
    }
    if (hop == kMaxLinkHops) return std::string();
    const fs::path target = fs::read_symlink(candidate, ec);
    if (ec) return std::string();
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
  if (names.empty()) return io.open("/", flags | O_CLOEXEC, mode);
  int folder = io.open("/", kFolderFlags, 0);
  for (size_t i = 0; folder >= 0 && i + 1 < names.size(); ++i) {
    int next = io.openat(folder, names[i].c_str(), kFolderFlags, 0);
    if (next < 0 && errno == ENOENT && makeFolders) {
      if (::mkdirat(folder, names[i].c_str(), 0700) == 0 || errno == EEXIST) {
        next = io.openat(folder, names[i].c_str(), kFolderFlags, 0);
      }
    }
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

}  // namespace SSystem
