// Streams over files, through stdio.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE *File(void *userdata) { return static_cast<FILE *>(userdata); }

// Returns the resulting offset from the start of the file, whichever origin was used.
Sint64 SDLCALL FileSeek(void *userdata, Sint64 offset, SDL_IOWhence whence) {
  int origin;
  switch (whence) {
    case SDL_IO_SEEK_SET: origin = SEEK_SET; break;
    case SDL_IO_SEEK_CUR: origin = SEEK_CUR; break;
    case SDL_IO_SEEK_END: origin = SEEK_END; break;
    default:
      SDL_SetError("Unknown value for 'whence'");
      return -1;
  }
  // A plain tell needs no seek, which would drop the read-ahead buffer.
  if (!(whence == SDL_IO_SEEK_CUR && offset == 0) && fseeko(File(userdata), static_cast<off_t>(offset), origin) != 0) {
    SDL_SetError("Error seeking in datastream: %s", std::strerror(errno));
    return -1;
  }
  const off_t pos = ftello(File(userdata));
  if (pos < 0) {
    SDL_SetError("Error seeking in datastream: %s", std::strerror(errno));
    return -1;
  }
  return static_cast<Sint64>(pos);
}

Sint64 SDLCALL FileSize(void *userdata) {
  // The size is found by moving to the end, so the position is noted first and put back. If it
  // can't be put back, the call fails, since later reads would start in the wrong place.
  const Sint64 here = FileSeek(userdata, 0, SDL_IO_SEEK_CUR);
  if (here < 0) return -1;
  const Sint64 end = FileSeek(userdata, 0, SDL_IO_SEEK_END);
  if (FileSeek(userdata, here, SDL_IO_SEEK_SET) < 0) return -1;
  return end;
}

size_t SDLCALL FileRead(void *userdata, void *ptr, size_t size, SDL_IOStatus *status) {
  const size_t n = std::fread(ptr, 1, size, File(userdata));
  // A short count without a stream error is the end of the file. The status stays untouched, and
  // SDL_ReadIO reports the end once a read returns nothing.
  if (n < size && std::ferror(File(userdata))) {
    SDL_SetError("Error reading from datastream: %s", std::strerror(errno));
    *status = SDL_IO_STATUS_ERROR;
    // The error flag sticks until cleared, and a later short read at the end would be taken for a
    // new failure.
    std::clearerr(File(userdata));
  }
  return n;
}

size_t SDLCALL FileWrite(void *userdata, const void *ptr, size_t size, SDL_IOStatus *status) {
  // A full count may only mean that stdio has buffered the data; a disk error can then show up at
  // flush or close.
  const size_t n = std::fwrite(ptr, 1, size, File(userdata));
  if (n < size) {
    SDL_SetError("Error writing to datastream: %s", std::strerror(errno));
    *status = SDL_IO_STATUS_ERROR;
    std::clearerr(File(userdata));
  }
  return n;
}

bool SDLCALL FileFlush(void *userdata, SDL_IOStatus *status) {
  if (std::fflush(File(userdata)) == 0) return true;
  *status = SDL_IO_STATUS_ERROR;
  return SDL_SetError("Error flushing datastream: %s", std::strerror(errno));
}

bool SDLCALL FileClose(void *userdata) {
  // Buffered data is written out here, so false can mean that earlier writes were lost. The FILE
  // is gone either way and must not be closed again.
  if (std::fclose(File(userdata)) == 0) return true;
  return SDL_SetError("Error closing datastream: %s", std::strerror(errno));
}

// stdio's modes: r, w or a, then any of '+' and 'b'.
bool ValidMode(const char *mode) {
  // "rb" and "w+b" pass; "rx" and "re" don't.
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
  for (const char *p = mode + 1; *p; ++p)
    if (*p != '+' && *p != 'b') return false;
  return true;
}

}  // namespace

extern "C" SDL_IOStream *SDL_IOFromFile(const char *file, const char *mode) {
  if (!file || !*file) {
    SDL_InvalidParamError("file");
    return nullptr;
  }
  if (!mode || !*mode) {
    SDL_InvalidParamError("mode");
    return nullptr;
  }
  if (!ValidMode(mode)) {
    SDL_SetError("Invalid file mode '%s'", mode);
    return nullptr;
  }
  // "rb" becomes "rbe"; the added letter asks the C library for close-on-exec, so programs started
  // later don't inherit the file.
  const std::string close_on_exec = std::string(mode) + "e";
  FILE *fp = std::fopen(file, close_on_exec.c_str());
  if (!fp) {
    SDL_SetError("Couldn't open %s: %s", file, std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  // Opening a directory for reading can succeed on POSIX and fail only at the first read, so it is
  // turned away here with a clear message.
  if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(fp);
    SDL_SetError("%s is a directory", file);
    return nullptr;
  }
  SDL_IOStreamInterface iface;
  // Clears the record and sets the version that SDL_OpenIO checks.
  SDL_INIT_INTERFACE(&iface);
  iface.size = FileSize;
  iface.seek = FileSeek;
  iface.read = FileRead;
  iface.write = FileWrite;
  iface.flush = FileFlush;
  iface.close = FileClose;
  SDL_IOStream *stream = SDL_OpenIO(&iface, fp);
  // The stream takes over the FILE only if it was created; until then it must be closed here.
  if (!stream) std::fclose(fp);
  return stream;
}
