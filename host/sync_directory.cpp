/*
 * Fsyncs the regular files first and the folder last; a failed sync does not stop the walk, it
 * only turns the result into -1.
 */
#include "host/sync_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/file/posix_io.h"

namespace PDRuxalTez {

int SyncDirectory(const std::string &path) {
  const int dir_fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return -1;
  const SSystem::PosixIo &io = SSystem::CurrentPosixIo();
  bool failed = false;
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // dir_fd stays under this function's control for openat.
  const int list_fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (list_fd >= 0) {
    if (DIR *dir = fdopendir(list_fd)) {
      while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOFOLLOW makes symbolic
        // links fail and be skipped.
        const int fd = io.openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && io.fsync(fd) != 0) failed = true;
        close(fd);
      }
      closedir(dir);
    } else {
      close(list_fd);
    }
  }
  close(dir_fd);
  if (!SSystem::SyncFolder(path)) failed = true;
  return failed ? -1 : 0;
}

}  // namespace PDRuxalTez
