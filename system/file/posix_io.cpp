/*
 * Hands the file layer a table of POSIX calls that tests can swap while other threads read it.
 * SetPosixIoForTesting completes a test's record from kSystemIo, Keep stores the result for good,
 * and the atomic pointer current publishes it to CurrentPosixIo. SyncFolder opens and fsyncs
 * through that table, while SystemMakeTemporaryAt and ListFolder call the system directly.
 */
#include "system/file/posix_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace SSystem {

namespace {

// open and openat are variadic in the C library and do not match the table's pointer types, so
// fixed-argument wrappers stand in for them.
PosixIo SystemCalls() {
  PosixIo io;
  io.read = ::read;
  io.write = ::write;
  io.open = SystemOpen;
  io.openat = SystemOpenAt;
  io.mkstempat = SystemMakeTemporaryAt;
  io.pread = ::pread;
  io.pwrite = ::pwrite;
  io.ftruncate = ::ftruncate;
  io.fstat = ::fstat;
  io.fsync = ::fsync;
  io.renameat = ::renameat;
  io.unlinkat = ::unlinkat;
  return io;
}

const PosixIo kSystemIo = SystemCalls();

// A test's record completed with the system's calls. Tests swap calls from one thread at a
// time; the merged records are kept for the process so that a reader never sees one freed.
struct Installed {
  // Only handed back as the previous record, never read through: changes made to the caller's
  // record after installation have no effect until it is installed again.
  const PosixIo *given;
  PosixIo merged;
};

// Null stands for the system's calls. The acquire load pairs with the exchange, so whoever sees a
// record sees it filled in.
std::atomic<const Installed *> current{nullptr};

// Records are allocated one by one because growing the vector moves its elements, which would
// invalidate addresses already handed out.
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

constexpr char kTemplateMark[] = "XXXXXX";
constexpr std::size_t kTemplateLength = sizeof kTemplateMark - 1;
// As many tries as names are taken, within reason: each is a fresh random choice.
constexpr int kTemporaryTries = 1000;

// Random bytes from the system; where it has none to give, a mix of the clock, the process and
// a counter (the exclusive create keeps a repeated name harmless, it only costs a try).
void RandomBytes(unsigned char *bytes, std::size_t count) {
  // GRND_NONBLOCK fails instead of waiting for the entropy pool; an error or a short count falls
  // through to the mix, which overwrites every byte.
  if (::getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
  static std::atomic<unsigned long long> counter{0};
  unsigned long long state = static_cast<unsigned long long>(
                                 std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (static_cast<unsigned long long>(::getpid()) << 32) ^
                             (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  for (std::size_t i = 0; i < count; ++i) {
    // The output is the top byte because the low bits of such a generator repeat after short
    // periods.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    bytes[i] = static_cast<unsigned char>(state >> 56);
  }
}

}  // namespace

int SystemMakeTemporaryAt(int folder, char *nameTemplate) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t length = nameTemplate != nullptr ? std::strlen(nameTemplate) : 0;
  // The length test comes first so that the pointer cannot land before the text. For
  // "save.XXXXXX", 11 long, the mark starts at offset 5; null counts as length 0 and gives EINVAL.
  if (length < kTemplateLength || std::strcmp(nameTemplate + length - kTemplateLength, kTemplateMark) != 0) {
    errno = EINVAL;
    return -1;
  }
  char *unique = nameTemplate + length - kTemplateLength;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    unsigned char bytes[kTemplateLength];
    RandomBytes(bytes, sizeof bytes);
    // 62 characters to choose from: byte 200 gives 200 % 62 = 14, the letter O.
    for (std::size_t i = 0; i < kTemplateLength; ++i) unique[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    const int fd = ::openat(folder, nameTemplate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A taken name or an interrupted call costs one try and gets a new name; other errors would
    // only repeat. When the tries run out, errno is that of the last one.
    if (errno != EEXIST && errno != EINTR) break;
  }
  const int error = errno;
  // The mark is put back so that the caller can use the same buffer again.
  std::memcpy(unique, kTemplateMark, kTemplateLength);
  errno = error;
  return -1;
}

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
  // The address of kSystemIo, which CurrentPosixIo returns when nothing is installed, counts as
  // null.
  if (io != nullptr && io != &kSystemIo) {
    PosixIo merged = *io;
    Fill(merged.read, kSystemIo.read);
    Fill(merged.write, kSystemIo.write);
    Fill(merged.open, kSystemIo.open);
    Fill(merged.openat, kSystemIo.openat);
    Fill(merged.mkstempat, kSystemIo.mkstempat);
    Fill(merged.pread, kSystemIo.pread);
    Fill(merged.pwrite, kSystemIo.pwrite);
    Fill(merged.ftruncate, kSystemIo.ftruncate);
    Fill(merged.fstat, kSystemIo.fstat);
    Fill(merged.fsync, kSystemIo.fsync);
    Fill(merged.renameat, kSystemIo.renameat);
    Fill(merged.unlinkat, kSystemIo.unlinkat);
    next = Keep(io, merged);
  }
  // Exchanging in one step returns exactly the record replaced. Putting that one back merges it
  // again, so it must still exist then.
  const Installed *previous = current.exchange(next, std::memory_order_acq_rel);
  return previous != nullptr ? previous->given : nullptr;
}

bool SyncFolder(const std::string &path) {
  const PosixIo &io = CurrentPosixIo();
  const int fd = io.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool synced = io.fsync(fd) == 0;
  // close may overwrite errno, which has to report the fsync.
  const int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  return synced;
}

DIR *ListFolder(int folder) {
  // A dup would share its offset with the caller's descriptor, so reading the listing would move
  // both.
  const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return nullptr;
  DIR *listing = ::fdopendir(own);
  // On success the listing owns the descriptor and closedir closes it; on failure it is still open
  // and has to be closed here.
  if (listing == nullptr) {
    const int error = errno;
    ::close(own);
    errno = error;
  }
  return listing;
}

}  // namespace SSystem
