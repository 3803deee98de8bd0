#include "lindrel/runtime/paths/mounted_archives.h"

#include <algorithm>
#include <mutex>

namespace BVSRuntime {
namespace {

struct MountedList {
  std::mutex mutex;
  std::vector<std::string> names;
};

MountedList &List() {
  // Never destroyed: a game's threads mount, and the host's reports read, while the process
  // exits.
  static auto *list = new MountedList();
  return *list;
}

}  // namespace

std::string ArchiveFileName(const std::string &fullPath) {
  std::string path = fullPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

void ListMountedArchive(const std::string &name) {
  if (name.empty()) return;
  MountedList &list = List();
  std::lock_guard<std::mutex> hold(list.mutex);
  if (list.names.size() >= kMountedArchiveLimit) return;
  if (std::find(list.names.begin(), list.names.end(), name) != list.names.end()) return;
  list.names.push_back(name);
}

std::vector<std::string> CopyMountedArchives() {
  MountedList &list = List();
  std::lock_guard<std::mutex> hold(list.mutex);
  return list.names;
}

void ClearMountedArchives() {
  MountedList &list = List();
  std::lock_guard<std::mutex> hold(list.mutex);
  list.names.clear();
}

}  // namespace BVSRuntime
