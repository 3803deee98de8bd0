#include "sdl3/src/io/sdl_replacing_file.h"

#include <SDL3/SDL_error.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Sync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool WriteAll(int fd, const unsigned char *data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// A pipe or a device has no previous bytes to keep, and renaming over it would put a regular
// file where it was: it is written in place, as an open for writing would. Never waits for a
// pipe's reader.
bool IsSpecial(const char *file) {
  struct stat status {};
  return lstat(file, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ||
                                       S_ISBLK(status.st_mode) || S_ISSOCK(status.st_mode));
}

bool WriteInPlace(const char *file, const void *data, size_t size) {
  const int fd = open(file, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) return SDL_SetError("Couldn't open %s: %s", file, std::strerror(errno));
  const int flags = fcntl(fd, F_GETFL);
  bool ok = flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
            WriteAll(fd, static_cast<const unsigned char *>(data), size);
  const int saved = errno;
  if (close(fd) != 0) ok = false;
  return ok || SDL_SetError("Error writing to datastream: %s", std::strerror(saved));
}

}  // namespace

bool SDL_ReplaceFileContents(const char *file, const void *data, size_t size) {
  if (!file || !*file) return SDL_InvalidParamError("file");
  if (!data && size != 0) return SDL_InvalidParamError("data");
  if (IsSpecial(file)) return WriteInPlace(file, data, size);
  const std::string target(file);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string temporary = target + ".tmp-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd == -1) return SDL_SetError("Couldn't open %s: %s", file, std::strerror(errno));
  fchmod(fd, 0644);  // as a file the saver creates, not the temporary's private mode
  bool ok = WriteAll(fd, static_cast<const unsigned char *>(data), size);
  int saved = errno;
  if (ok) {
    ok = Sync(fd);
    saved = errno;
  }
  // A failed close can lose written data on some file systems: it fails the save too.
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temporary.c_str(), file) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return SDL_SetError("Error writing to datastream: %s", std::strerror(saved));
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir != -1 && Sync(dir);
  saved = errno;
  if (dir != -1) close(dir);
  if (!synced) return SDL_SetError("Error flushing datastream: %s", std::strerror(saved));
  return true;
}
