#include "system/file/posix_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace SSystem {

namespace {

PosixIo SystemCalls() {
  PosixIo io;
  io.read = ::read;
  io.write = ::write;
  io.open = SystemOpen;
  io.openat = SystemOpenAt;
  io.mkstemp = ::mkstemp;
  io.pread = ::pread;
  io.pwrite = ::pwrite;
  io.ftruncate = ::ftruncate;
  io.fstat = ::fstat;
  io.fsync = ::fsync;
  io.rename = ::rename;
  io.unlink = ::unlink;
  return io;
}

const PosixIo kSystemIo = SystemCalls();

// A test's record completed with the system's calls. Tests swap calls from one thread at a
// time; the merged records are kept for the process so that a reader never sees one freed.
struct Installed {
  const PosixIo *given;
  PosixIo merged;
};

std::atomic<const Installed *> current{nullptr};

const Installed *Keep(const PosixIo *given, const PosixIo &merged) {
  static std::mutex keptLock;
  static std::vector<std::unique_ptr<Installed>> kept;
  std::lock_guard<std::mutex> hold(keptLock);
  kept.push_back(std::make_unique<Installed>(Installed{given, merged}));
  return kept.back().get();
}

template <typename Call>
void Fill(Call &call, Call system) {
  if (call == nullptr) call = system;
}

}  // namespace

int SystemOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemOpenAt(int folder, const char *name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}

const PosixIo &CurrentPosixIo() {
  const Installed *installed = current.load(std::memory_order_acquire);
  return installed != nullptr ? installed->merged : kSystemIo;
}

const PosixIo *SetPosixIoForTesting(const PosixIo *io) {
  const Installed *next = nullptr;
  if (io != nullptr && io != &kSystemIo) {
    PosixIo merged = *io;
    Fill(merged.read, kSystemIo.read);
    Fill(merged.write, kSystemIo.write);
    Fill(merged.open, kSystemIo.open);
    Fill(merged.openat, kSystemIo.openat);
    Fill(merged.mkstemp, kSystemIo.mkstemp);
    Fill(merged.pread, kSystemIo.pread);
    Fill(merged.pwrite, kSystemIo.pwrite);
    Fill(merged.ftruncate, kSystemIo.ftruncate);
    Fill(merged.fstat, kSystemIo.fstat);
    Fill(merged.fsync, kSystemIo.fsync);
    Fill(merged.rename, kSystemIo.rename);
    Fill(merged.unlink, kSystemIo.unlink);
    next = Keep(io, merged);
  }
  const Installed *previous = current.exchange(next, std::memory_order_acq_rel);
  return previous != nullptr ? previous->given : nullptr;
}

bool SyncFolder(const std::string &path) {
  const PosixIo &io = CurrentPosixIo();
  const int fd = io.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool synced = io.fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  return synced;
}

}  // namespace SSystem
