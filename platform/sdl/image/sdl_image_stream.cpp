/*
 * Bridges SDL's stream callbacks to an engine file, so the codec can read and write through an
 * SDL_IOStream. Each callback gets the ImageStreamAdapter as its userdata and forwards to the
 * file. Failures are latched in the adapter's error flag, which nothing here clears, so the caller
 * can check it after a whole decode or encode.
 */
#include "platform/sdl/image/sdl_image_stream.h"

#include <SDL3/SDL_error.h>

#include <cstdint>

namespace kestrin::platform::sdl {

namespace {

Sint64 SDLCALL ImageStreamSize(void *userdata) {
  // An unknown length of all bits set becomes -1 here, which SDL takes as a failed size query.
  return static_cast<Sint64>(static_cast<ImageStreamAdapter *>(userdata)->file->GetLength());
}

Sint64 SDLCALL ImageStreamSeek(void *userdata, Sint64 offset, SDL_IOWhence whence) {
  auto *adapter = static_cast<ImageStreamAdapter *>(userdata);
  if (!adapter->file->IsOpen()) {
    SDL_SetError("SDK image stream is not seekable");
    return -1;
  }
  if (whence != SDL_IO_SEEK_SET && whence != SDL_IO_SEEK_CUR && whence != SDL_IO_SEEK_END) {
    SDL_SetError("invalid image stream seek origin");
    return -1;
  }
  // The origin is passed on by number, so the engine's Seek has to count start, current and end as
  // SDL does: 0, 1, 2.
  const auto position = static_cast<Sint64>(adapter->file->Seek(offset, static_cast<int32_t>(whence)));
  if (position < 0) adapter->error = true;
  return position;
}

size_t SDLCALL ImageStreamRead(void *userdata, void *ptr, size_t size, SDL_IOStatus *status) {
  auto *adapter = static_cast<ImageStreamAdapter *>(userdata);
  const auto got = static_cast<size_t>(adapter->file->Read(ptr, size));
  // With a length of 100, a 64-byte request at position 60 yields 40 bytes and EOF; 0 bytes at
  // position 60 is an error.
  if (got < size) {
    const uint64_t length = adapter->file->GetLength(), position = adapter->file->GetPosition();
    // A length of 0 or all bits set (an HTTP body without a stated size) is not known.
    const bool known = length != 0 && length != UINT64_MAX && position != UINT64_MAX;
    if (got == 0 && known && position < length) {
      adapter->error = true;
      *status = SDL_IO_STATUS_ERROR;
    } else if (got == 0 || (known && position >= length)) {
      *status = SDL_IO_STATUS_EOF;
    }
    // Otherwise a stream that hands out its data in pieces: more may follow.
  }
  return got;
}

size_t SDLCALL ImageStreamWrite(void *userdata, const void *ptr, size_t size, SDL_IOStatus *status) {
  auto *adapter = static_cast<ImageStreamAdapter *>(userdata);
  const auto put = static_cast<size_t>(adapter->file->Write(ptr, size));
  if (put < size) {
    adapter->error = true;
    *status = SDL_IO_STATUS_ERROR;
  }
  return put;
}

}  // namespace

SDL_IOStream *OpenImageStream(ImageStreamAdapter *adapter) {
  SDL_IOStreamInterface iface;
  SDL_INIT_INTERFACE(&iface);
  iface.size = ImageStreamSize;
  iface.seek = ImageStreamSeek;
  iface.read = ImageStreamRead;
  iface.write = ImageStreamWrite;
  // No close callback is set, so closing the SDL stream leaves the engine file open.
  SDL_IOStream *stream = SDL_OpenIO(&iface, adapter);
  if (stream == nullptr) SDL_OutOfMemory();
  return stream;
}

}  // namespace kestrin::platform::sdl
