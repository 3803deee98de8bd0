// A write that fails half-way through, as a full disc makes it: while a ShortWrites lives, the
// file layer's writes (posix_io.h) put through only their first `budget` bytes in all, then
// fail with ENOSPC. A save under it must report failure and keep its previous file.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "system/file/posix_io.h"

namespace ruxal_test {

class ShortWrites {
 public:
  explicit ShortWrites(std::size_t budget) {
    Left().store(budget);
    Attempts().store(0);
    io_.write = &Write;
    io_.pwrite = &PositionalWrite;
    previous_ = SSystem::SetPosixIoForTesting(&io_);
  }
  ~ShortWrites() { SSystem::SetPosixIoForTesting(previous_); }
  ShortWrites(const ShortWrites &) = delete;
  ShortWrites &operator=(const ShortWrites &) = delete;

  // Whether a write went past the budget: the fault was met, not missed.
  static bool HasCut() { return Attempts().load() > 0; }

 private:
  static std::atomic<std::size_t> &Left() {
    static std::atomic<std::size_t> left{0};
    return left;
  }
  static std::atomic<int> &Attempts() {
    static std::atomic<int> attempts{0};
    return attempts;
  }
  // How much of `count` may go; 0 fails the call with ENOSPC.
  static std::size_t Allow(std::size_t count) {
    const std::size_t allowed = std::min(count, Left().load());
    if (allowed < count) Attempts().fetch_add(1);
    Left().fetch_sub(allowed);
    if (allowed == 0 && count != 0) errno = ENOSPC;
    return allowed;
  }
  static ssize_t Write(int fd, const void *buffer, size_t count) {
    const std::size_t allowed = Allow(count);
    if (allowed == 0 && count != 0) return -1;
    return ::write(fd, buffer, allowed);
  }
  static ssize_t PositionalWrite(int fd, const void *buffer, size_t count, off_t offset) {
    const std::size_t allowed = Allow(count);
    if (allowed == 0 && count != 0) return -1;
    return ::pwrite(fd, buffer, allowed, offset);
  }

  SSystem::PosixIo io_;
  const SSystem::PosixIo *previous_ = nullptr;
};

}  // namespace ruxal_test
