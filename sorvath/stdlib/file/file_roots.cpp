/*
 * Keeps the process-wide list of folders scripts may reach and tests paths against it. AddFileRoot
 * stores folders resolved, ConfinePath resolves the script's path, and Inside compares the two as
 * text. One mutex guards the list, taken after the path is resolved.
 */
#include "sorvath/stdlib/file/file_roots.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "system/file/link_free_path.h"

namespace Sorvath {

namespace {

struct Root {
  std::string folder;
  bool writable;
};

std::mutex &RootsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Root> &Roots() {
  static std::vector<Root> roots;
  return roots;
}

bool RealPath(const std::string &path, std::string &out) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  out = buffer;
  return true;
}

bool Inside(const std::string &path, const std::string &root) {
  // "/" already ends in the separator; the test below would look for another slash at index 1 of
  // "/etc" and fail.
  if (root == "/") return true;
  // With root "/data", "/data/a" matches but "/database" does not, since its character at index 5
  // is 'b'.
  return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

bool AddFileRoot(const std::string &folder, bool writable) {
  std::string resolved;
  if (folder.empty() || !RealPath(folder, resolved)) return false;
  std::lock_guard<std::mutex> hold(RootsLock());
  Roots().push_back({resolved, writable});
  return true;
}

void ClearFileRoots() {
  std::lock_guard<std::mutex> hold(RootsLock());
  Roots().clear();
}

bool ConfinePath(const std::string &path, bool forWrite, std::string &resolved) {
  // A NUL inside the string would cut the path short in C calls.
  if (path.empty() || path.size() >= PATH_MAX || path.find('\0') != std::string::npos) return false;
  // Every link resolved, the last element's too: a link whose target is still missing names
  // the place a write would land, not a new name beside it.
  const std::string real = SSystem::ResolveEveryLink(path);
  if (real.empty()) return false;
  std::lock_guard<std::mutex> hold(RootsLock());
  for (const Root &root : Roots()) {
    // A read-only root does not end the search: with "/data" read-only and "/data/out" writable, a
    // write to "/data/out/x" passes at the second.
    if ((root.writable || !forWrite) && Inside(real, root.folder)) {
      resolved = real;
      return true;
    }
  }
  return false;
}

bool IsInWritableFileRoot(const std::string &resolved) {
  std::lock_guard<std::mutex> hold(RootsLock());
  for (const Root &root : Roots()) {
    if (root.writable && Inside(resolved, root.folder)) return true;
  }
  return false;
}

}  // namespace Sorvath
