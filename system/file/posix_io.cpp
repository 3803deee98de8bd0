#include "system/file/posix_io.h"

#include <unistd.h>

#include <atomic>

namespace SSystem {

namespace {

const PosixIo kSystemIo{::read, ::write};
std::atomic<const PosixIo *> current{&kSystemIo};

}  // namespace

const PosixIo &CurrentPosixIo() { return *current.load(std::memory_order_acquire); }

const PosixIo *SetPosixIoForTesting(const PosixIo *io) {
  return current.exchange(io != nullptr ? io : &kSystemIo, std::memory_order_acq_rel);
}

}  // namespace SSystem
