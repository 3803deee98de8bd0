// The read and write calls of the POSIX file, replaceable so that tests can make the system
// interrupt a call or move fewer bytes than asked.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace SSystem {

struct PosixIo {
  ssize_t (*read)(int fd, void *buffer, size_t count);
  ssize_t (*write)(int fd, const void *buffer, size_t count);
};

// The calls in use (the system's unless a test replaced them).
const PosixIo &CurrentPosixIo();
// Replaces the calls; null returns to the system's. Returns the previous ones.
const PosixIo *SetPosixIoForTesting(const PosixIo *io);

}  // namespace SSystem
