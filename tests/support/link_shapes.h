// The link shapes by which a write inside a writable folder could land outside it, shared by the
// tests of every writing route. Each shape gives the name a script writes to, relative to the
// writable folder; after any route has tried it, the folder outside holds just its one file,
// unchanged.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "system/file/posix_io.h"

namespace ruxal_test {

struct LinkShape {
  const char *name;
  const char *written;  // the path a script writes, relative to the writable folder
  // A hard link: a plain entry of the folder whose other name is the file outside. Every open
  // of it is refused, but a write may replace the name as a whole (a staged save renames over
  // it, a rename moves onto it), which leaves the file outside alone; RenewSecondName puts the
  // link back for the next route.
  bool secondName = false;
};

// "late.txt" is a plain new name when the route checks it; LinkSwapAtOpen turns it into a
// link to the outside at the moment the route opens it.
inline const std::vector<LinkShape> &LinkShapes() {
  static const std::vector<LinkShape> shapes = {
      {"a dangling link", "dangling"},
      {"a link to a file outside", "to_file"},
      {"a link to a folder outside", "to_folder/new.txt"},
      {"a chain of links", "chain1"},
      {"a link replaced between the check and the open", "late.txt"},
      {"a hard link to a file outside", "hard", true},
  };
  return shapes;
}

// Makes the links of LinkShapes in `writable`, pointing into `outside`, and the one file
// outside ("secret.txt" holding "secret").
inline void MakeLinkShapes(const std::filesystem::path &writable, const std::filesystem::path &outside) {
  namespace fs = std::filesystem;
  fs::create_directories(writable);
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt", std::ios::binary) << "secret";
  fs::create_symlink(outside / "created.txt", writable / "dangling");
  fs::create_symlink(outside / "secret.txt", writable / "to_file");
  fs::create_directory_symlink(outside, writable / "to_folder");
  fs::create_symlink("chain2", writable / "chain1");
  fs::create_symlink(outside / "chained.txt", writable / "chain2");
  fs::create_hard_link(outside / "secret.txt", writable / "hard");
}

// Makes "hard" of MakeLinkShapes a second name of the file outside again, after a route replaced
// it or moved something onto it.
inline void RenewSecondName(const std::filesystem::path &writable, const std::filesystem::path &outside) {
  namespace fs = std::filesystem;
  fs::remove(writable / "hard");
  fs::create_hard_link(outside / "secret.txt", writable / "hard");
}

// True when `outside` still holds only "secret.txt", holding "secret".
inline bool OutsideUntouched(const std::filesystem::path &outside) {
  namespace fs = std::filesystem;
  std::ifstream in(outside / "secret.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes == "secret" && std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1;
}

// Turns the folder `writable`/`name` into a link to the folder `outside`, as another process
// could at any moment; the real folder moves to `name`.real, with what it holds.
inline void SwapFolderForLink(const std::filesystem::path &writable, const std::string &name,
                              const std::filesystem::path &outside) {
  std::filesystem::rename(writable / name, writable / (name + ".real"));
  std::filesystem::create_directory_symlink(outside, writable / name);
}

// The calls of the file layer replaced while it lives by ones that put a link in place of a
// name just before they use it, as another process could between a route's check and its use.
// `HasFired` tells whether the route went through the replaced call.
class SwapAtUse {
 public:
  SwapAtUse(const SwapAtUse &) = delete;
  SwapAtUse &operator=(const SwapAtUse &) = delete;
  static bool HasFired() { return Fired().load(); }

 protected:
  SwapAtUse(std::string target, const SSystem::PosixIo &io) : io_(io) {
    Target() = std::move(target);
    Fired().store(false);
    previous_ = SSystem::SetPosixIoForTesting(&io_);
  }
  ~SwapAtUse() { SSystem::SetPosixIoForTesting(previous_); }
  // Where the link put in place points.
  static std::string &Target() {
    static std::string target;
    return target;
  }
  static std::atomic<bool> &Fired() {
    static std::atomic<bool> fired{false};
    return fired;
  }

 private:
  SSystem::PosixIo io_;
  const SSystem::PosixIo *previous_ = nullptr;
};

// The first open of the name "late.txt" from a folder (openat), or making of a temporary to be
// renamed over it (mkstempat), first puts a link to `outside`/"late.txt" in its place. Once:
// a save that has since renamed its file over the link reopens its own file.
class LinkSwapAtOpen : public SwapAtUse {
 public:
  explicit LinkSwapAtOpen(const std::filesystem::path &outside) : SwapAtUse((outside / "late.txt").string(), Calls()) {}

 private:
  static SSystem::PosixIo Calls() {
    SSystem::PosixIo io;
    io.openat = &SwapThenOpen;
    io.mkstempat = &SwapThenMakeTemporary;
    return io;
  }
  static int SwapThenOpen(int folder, const char *name, int flags, mode_t mode) {
    if (std::string(name) == "late.txt") Swap(folder);
    return SSystem::SystemOpenAt(folder, name, flags, mode);
  }
  static int SwapThenMakeTemporary(int folder, char *nameTemplate) {
    if (std::string(nameTemplate).rfind("late.txt.tmp-", 0) == 0) Swap(folder);
    return SSystem::SystemMakeTemporaryAt(folder, nameTemplate);
  }
  static void Swap(int folder) {
    if (Fired().exchange(true)) return;
    ::unlinkat(folder, "late.txt", 0);
    ::symlinkat(Target().c_str(), folder, "late.txt");
  }
};

// The first open of the folder "sub" on the way first turns "sub" into a link to the folder
// `outside` (the real folder moves to "sub.real").
class FolderSwapAtOpen : public SwapAtUse {
 public:
  explicit FolderSwapAtOpen(const std::filesystem::path &outside) : SwapAtUse(outside.string(), Calls()) {}

 private:
  static SSystem::PosixIo Calls() {
    SSystem::PosixIo io;
    io.openat = &SwapThenOpen;
    return io;
  }
  static int SwapThenOpen(int folder, const char *name, int flags, mode_t mode) {
    if (std::string(name) == "sub" && !Fired().exchange(true)) {
      ::renameat(folder, "sub", folder, "sub.real");
      ::symlinkat(Target().c_str(), folder, "sub");
    }
    return SSystem::SystemOpenAt(folder, name, flags, mode);
  }
};

}  // namespace ruxal_test
