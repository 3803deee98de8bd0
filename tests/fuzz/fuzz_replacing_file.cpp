// fuzz-libs: ruxal_system ruxal_base
// The replacing file of every save, driven by an operation list over a target that already
// holds a previous version, in a folder of its own under the temporary folder (one for the
// whole run, removed at its end). Each operation is one byte, op = byte % 8, with its operands after it:
//   0 write n (next byte) bytes, taken from the input after it (zeros past its end)
//   1 seek from the start to the next byte x 16;  2 from the position;  3 from the end, by the
//     next byte as a signed offset
//   4 set the end at the position;  5 read n (next byte) bytes
//   6 make the next call of one kind fail (next byte % 4: write, fsync, rename, ftruncate)
//   7 commit, which ends the list
// A model of the bytes follows every operation: reads, lengths and positions must agree with
// it. A commit succeeds exactly when nothing failed, and the target then holds the model;
// otherwise (and without a commit) it keeps the previous version. No temporary stays behind.
// fsync is replaced, so that the run does not wait for the disc.
#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system/file/s_replacing_file.h"
#include "system/file/posix_io.h"
#include "system/file/s_file_interface.h"

namespace {

enum Failing { failWrite, failFsync, failRename, failTruncate, failNone };
Failing armed = failNone;

bool Take(Failing kind) {
  if (armed != kind) return false;
  armed = failNone;
  errno = EIO;
  return true;
}

ssize_t FaultyWrite(int fd, const void *buffer, size_t count) {
  return Take(failWrite) ? -1 : ::write(fd, buffer, count);
}
int FaultyFsync(int) { return Take(failFsync) ? -1 : 0; }
int FaultyRename(int fromFolder, const char *from, int toFolder, const char *to) {
  return Take(failRename) ? -1 : ::renameat(fromFolder, from, toFolder, to);
}
int FaultyTruncate(int fd, off_t length) { return Take(failTruncate) ? -1 : ::ftruncate(fd, length); }

// A plain array, not a string: the handler that removes the folder runs after the statics go.
const char *Folder() {
  static char name[] = "/tmp/ruxal-fuzz-replacing-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(name) == nullptr) std::abort();
    // The folder and its target go when the run ends.
    std::atexit([] {
      ::unlink((std::string(name) + "/target").c_str());
      ::rmdir(name);
    });
    return true;
  }();
  (void)made;
  return name;
}

std::vector<uint8_t> Contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in the folder other than the target's.
bool OnlyTheTarget() {
  DIR *dir = ::opendir(Folder());
  if (dir == nullptr) return false;
  bool only = true;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "target") only = false;
  }
  ::closedir(dir);
  return only;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static SSystem::PosixIo io = [] {
    SSystem::PosixIo calls;
    calls.write = &FaultyWrite;
    calls.fsync = &FaultyFsync;
    calls.renameat = &FaultyRename;
    calls.ftruncate = &FaultyTruncate;
    return calls;
  }();
  SSystem::SetPosixIoForTesting(&io);
  armed = failNone;
  const std::string target = std::string(Folder()) + "/target";
  const std::vector<uint8_t> previous = {'o', 'l', 'd'};
  Put(target, previous);

  std::vector<uint8_t> model;
  uint64_t position = 0;
  bool failed = false, committed = false, replaced = false;
  {
    SSystem::SReplacingFile file(target);
    if (!file.IsOpen()) std::abort();
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size && !committed) {
      const uint8_t op = next() % 8;
      switch (op) {
        case 0: {
          const uint8_t n = next();
          std::vector<uint8_t> bytes(n, 0);
          for (uint8_t &b : bytes) b = next();
          const bool fails = armed == failWrite;
          const uint64_t put = file.Write(bytes.data(), n);
          if (fails && n != 0) {
            if (put != 0) std::abort();
            failed = true;
            break;
          }
          if (put != n) std::abort();
          if (n == 0) break;  // writes nothing, and so does not fill a gap past the end
          if (position > model.size()) model.resize(position, 0);
          if (position + n > model.size()) model.resize(position + n);
          std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(position));
          position += n;
          break;
        }
        case 1:
        case 2:
        case 3: {
          const int64_t offset = op == 1 ? int64_t{next()} * 16 : static_cast<int8_t>(next());
          const int64_t base = op == 1 ? 0 : op == 2 ? static_cast<int64_t>(position) : static_cast<int64_t>(model.size());
          const int32_t origin = op == 1 ? SSystem::SeekBegin : op == 2 ? SSystem::SeekCurrent : SSystem::SeekEnd;
          const uint64_t landed = file.Seek(offset, origin);
          if (base + offset < 0) {
            if (landed != 0 || !file.HasFailed()) std::abort();
            failed = true;
          } else {
            position = static_cast<uint64_t>(base + offset);
            if (landed != position) std::abort();
          }
          break;
        }
        case 4: {
          const bool fails = armed == failTruncate;
          if ((file.SetEndOfFile() != 0) != fails) std::abort();
          if (fails) {
            failed = true;
          } else {
            model.resize(position, 0);
          }
          break;
        }
        case 5: {
          const uint8_t n = next();
          std::vector<uint8_t> got(n, 0);
          const uint64_t read = file.Read(got.data(), n);
          const uint64_t expected = position < model.size() ? std::min<uint64_t>(n, model.size() - position) : 0;
          if (read != expected ||
              !std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(read),
                          model.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(position, model.size())))) {
            std::abort();
          }
          position += read;
          break;
        }
        case 6:
          armed = static_cast<Failing>(next() % 4);
          break;
        default: {
          if (file.GetLength() != model.size() || file.GetPosition() != position) std::abort();
          const bool fails = armed == failFsync || armed == failRename;
          committed = true;
          replaced = file.Commit();
          if (replaced != (!failed && !fails)) std::abort();
          break;
        }
      }
    }
  }
  armed = failNone;
  if (Contents(target) != (replaced ? model : previous)) std::abort();
  if (!OnlyTheTarget()) std::abort();
  SSystem::SetPosixIoForTesting(nullptr);
  return 0;
}
