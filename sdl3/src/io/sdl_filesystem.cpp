// Path information and directory listing on POSIX.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

// Callers receive this record; its layout must stay SDL3's.
static_assert(sizeof(SDL_PathInfo) == 40);
static_assert(offsetof(SDL_PathInfo, size) == 8);
static_assert(offsetof(SDL_PathInfo, create_time) == 16);
static_assert(offsetof(SDL_PathInfo, modify_time) == 24);
static_assert(offsetof(SDL_PathInfo, access_time) == 32);

namespace {

// Widened before multiplying so the product is 64-bit. 2 s and 5 ns give 2000000005; times before
// 1970 work too, as -1 s and 500000000 ns give -500000000.
SDL_Time ToTime(const struct timespec &ts) {
  return static_cast<SDL_Time>(ts.tv_sec) * SDL_NS_PER_SECOND + ts.tv_nsec;
}

}  // namespace

extern "C" {

bool SDL_GetPathInfo(const char *path, SDL_PathInfo *info) {
  SDL_PathInfo dummy;
  // With no record to fill, the call still tells whether the path can be examined.
  if (!info) info = &dummy;
  *info = {};
  // The record is cleared before this check, so a failed call leaves zeros rather than old values.
  if (!path) return SDL_InvalidParamError("path");
  struct stat st;
  // stat follows symbolic links: a link is described as its target, and a dangling link fails.
  if (stat(path, &st) != 0) return SDL_SetError("Can't stat: %s", std::strerror(errno));
  if (S_ISREG(st.st_mode)) {
    info->type = SDL_PATHTYPE_FILE;
    info->size = static_cast<Uint64>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    // The size stays 0 for directories.
    info->type = SDL_PATHTYPE_DIRECTORY;
  } else {
    info->type = SDL_PATHTYPE_OTHER;
    info->size = static_cast<Uint64>(st.st_size);
  }
  // POSIX keeps no creation time; the status-change time stands in for it.
  info->create_time = ToTime(st.st_ctim);
  info->modify_time = ToTime(st.st_mtim);
  info->access_time = ToTime(st.st_atim);
  return true;
}

bool SDL_EnumerateDirectory(const char *path, SDL_EnumerateDirectoryCallback callback, void *userdata) {
  if (!path) return SDL_InvalidParamError("path");
  if (!callback) return SDL_InvalidParamError("callback");
  DIR *dir = opendir(path);
  if (!dir) return SDL_SetError("Can't open directory: %s", std::strerror(errno));
  SDL_ClearError();  // a failing callback may leave its own reason
  std::string dirname = path;
  // The callback can join the two strings it gets directly: "/tmp" is passed as "/tmp/", while "/"
  // stays as it is.
  if (dirname.empty() || dirname.back() != '/') dirname += '/';

  SDL_EnumerationResult result = SDL_ENUM_CONTINUE;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be zero beforehand.
  errno = 0;
  while (result == SDL_ENUM_CONTINUE) {
    struct dirent *entry = readdir(dir);
    if (!entry) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    result = callback(userdata, dirname.c_str(), entry->d_name);
    // The callback may have left its own errno, which would look like a read error at the end of
    // the directory.
    errno = 0;
  }
  // Saved before closedir, which may change errno. If the callback ended the loop, there is no
  // read error to report.
  const int read_error = result == SDL_ENUM_CONTINUE ? errno : 0;
  closedir(dir);
  // A callback that stops early with success falls through and returns true.
  if (result == SDL_ENUM_FAILURE) {
    if (!*SDL_GetError()) SDL_SetError("Callback returned failure");
    return false;
  }
  if (read_error) return SDL_SetError("Can't read directory: %s", std::strerror(read_error));
  return true;
}

}  // extern "C"
