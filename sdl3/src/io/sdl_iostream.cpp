// The stream object and the calls every stream shares; the status rules live here so that
// every kind of stream (file, memory, caller callbacks) reports the same way.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_properties.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// Callers fill this record themselves, so its layout must stay SDL3's.
static_assert(sizeof(SDL_IOStreamInterface) == 56);
static_assert(offsetof(SDL_IOStreamInterface, size) == 8);
static_assert(offsetof(SDL_IOStreamInterface, seek) == 16);
static_assert(offsetof(SDL_IOStreamInterface, read) == 24);
static_assert(offsetof(SDL_IOStreamInterface, write) == 32);
static_assert(offsetof(SDL_IOStreamInterface, flush) == 40);
static_assert(offsetof(SDL_IOStreamInterface, close) == 48);

// Holds its own copy of the callbacks, so the caller's record may go away after opening. The
// property set is 0 until someone asks for it.
struct SDL_IOStream {
  SDL_IOStreamInterface iface;
  void *userdata;
  SDL_IOStatus status;
  SDL_PropertiesID props;
};

extern "C" {

SDL_IOStream *SDL_OpenIO(const SDL_IOStreamInterface *iface, void *userdata) {
  if (!iface) {
    SDL_InvalidParamError("iface");
    return nullptr;
  }
  // The version is the byte size of the caller's record; a shorter one would be read past its end
  // by the copy below.
  if (iface->version < sizeof(*iface)) {
    SDL_SetError("Invalid interface, should be initialized with SDL_INIT_INTERFACE()");
    return nullptr;
  }
  auto *context = new (std::nothrow) SDL_IOStream{};
  if (!context) {
    SDL_OutOfMemory();
    return nullptr;
  }
  std::memcpy(&context->iface, iface, sizeof(context->iface));  // a newer, longer record keeps its prefix
  // Set to the size actually copied, as a longer caller's record is cut to this one.
  context->iface.version = sizeof(context->iface);
  context->userdata = userdata;
  context->status = SDL_IO_STATUS_READY;
  return context;
}

bool SDL_CloseIO(SDL_IOStream *context) {
  if (!context) return SDL_InvalidParamError("context");
  // The callback runs before the properties are destroyed because it may need them: the growing
  // memory stream looks there to decide whether to free its block. The stream is deleted even when
  // the callback fails, so the pointer must not be used or closed again.
  const bool ok = context->iface.close ? context->iface.close(context->userdata) : true;
  if (context->props) SDL_DestroyProperties(context->props);
  delete context;
  return ok;
}

SDL_PropertiesID SDL_GetIOProperties(SDL_IOStream *context) {
  if (!context) {
    SDL_InvalidParamError("context");
    return 0;
  }
  // If creation fails, 0 is stored and the next call tries again.
  if (!context->props) context->props = SDL_CreateProperties();
  return context->props;
}

SDL_IOStatus SDL_GetIOStatus(SDL_IOStream *context) {
  if (!context) {
    SDL_InvalidParamError("context");
    return SDL_IO_STATUS_ERROR;
  }
  return context->status;
}

Sint64 SDL_SeekIO(SDL_IOStream *context, Sint64 offset, SDL_IOWhence whence) {
  if (!context) {
    SDL_InvalidParamError("context");
    return -1;
  }
  if (!context->iface.seek) {
    SDL_Unsupported();
    return -1;
  }
  // The status is left alone, so an end-of-file status stays until the next read, write or flush.
  return context->iface.seek(context->userdata, offset, whence);
}

Sint64 SDL_TellIO(SDL_IOStream *context) { return SDL_SeekIO(context, 0, SDL_IO_SEEK_CUR); }

Sint64 SDL_GetIOSize(SDL_IOStream *context) {
  if (!context) {
    SDL_InvalidParamError("context");
    return -1;
  }
  if (context->iface.size) return context->iface.size(context->userdata);
  // No size callback: measure by seeking to the end and back.
  const Sint64 here = SDL_TellIO(context);
  // A stream that can't tell its position is given up before anything has moved.
  if (here < 0) return -1;
  const Sint64 end = SDL_SeekIO(context, 0, SDL_IO_SEEK_END);
  SDL_SeekIO(context, here, SDL_IO_SEEK_SET);
  return end;
}

// A short read isn't the end yet: asking for 16 bytes of a 10-byte file returns 10 with the status
// ready, and the next call returns 0 with end of file.
size_t SDL_ReadIO(SDL_IOStream *context, void *ptr, size_t size) {
  if (!context) {
    SDL_InvalidParamError("context");
    return 0;
  }
  if (!context->iface.read) {
    context->status = SDL_IO_STATUS_WRITEONLY;
    SDL_Unsupported();
    return 0;
  }
  if (size == 0) return 0;  // touches neither the stream nor its status
  if (!ptr) {
    SDL_InvalidParamError("ptr");
    return 0;
  }
  // Status and error text are both reset so that what is found after the callback comes from this
  // read; an old message would turn a plain end into an error.
  context->status = SDL_IO_STATUS_READY;
  SDL_ClearError();
  const size_t bytes = context->iface.read(context->userdata, ptr, size, &context->status);
  // Nothing read and no reason given: an error when one was reported, otherwise the end.
  if (bytes == 0 && context->status == SDL_IO_STATUS_READY)
    context->status = *SDL_GetError() ? SDL_IO_STATUS_ERROR : SDL_IO_STATUS_EOF;
  return bytes;
}

size_t SDL_WriteIO(SDL_IOStream *context, const void *ptr, size_t size) {
  if (!context) {
    SDL_InvalidParamError("context");
    return 0;
  }
  if (!context->iface.write) {
    context->status = SDL_IO_STATUS_READONLY;
    SDL_Unsupported();
    return 0;
  }
  if (size == 0) return 0;
  if (!ptr) {
    SDL_InvalidParamError("ptr");
    return 0;
  }
  context->status = SDL_IO_STATUS_READY;
  SDL_ClearError();
  const size_t bytes = context->iface.write(context->userdata, ptr, size, &context->status);
  // Writing has no end-of-file case, so a short count is an error unless the callback gave a more
  // exact status, such as read-only.
  if (bytes < size && context->status == SDL_IO_STATUS_READY) context->status = SDL_IO_STATUS_ERROR;
  return bytes;
}

bool SDL_FlushIO(SDL_IOStream *context) {
  if (!context) return SDL_InvalidParamError("context");
  context->status = SDL_IO_STATUS_READY;
  // A stream with no flush callback has nothing to do, which counts as success.
  if (!context->iface.flush) return true;
  const bool ok = context->iface.flush(context->userdata, &context->status);
  if (!ok && context->status == SDL_IO_STATUS_READY) context->status = SDL_IO_STATUS_ERROR;
  return ok;
}

// Reads from the current position to the end. The caller gets a block that ends in an extra zero
// byte, which datasize doesn't count, and with closeio the stream is closed on failure as well.
void *SDL_LoadFile_IO(SDL_IOStream *src, size_t *datasize, bool closeio) {
  if (datasize) *datasize = 0;
  if (!src) {
    SDL_InvalidParamError("src");
    return nullptr;
  }
  // Grows with what actually arrives, whatever size the stream claims.
  const Sint64 claimed = SDL_GetIOSize(src);
  // A claim of 100 gives 101, with one byte for the closing zero. Unknown, empty or claimed sizes
  // of 1 GiB and up start at 4096 and grow as needed.
  size_t capacity = claimed > 0 && claimed < (Sint64(1) << 30) ? static_cast<size_t>(claimed) + 1 : 4096;
  size_t used = 0;
  auto *data = static_cast<Uint8 *>(SDL_malloc(capacity));
  bool failed = false;
  while (data) {
    // Keeps room for one byte of data and the closing zero; a request for 0 bytes would look like
    // the end. With 101 bytes and 100 used, the block doubles to 202, and the next read finds the
    // end.
    if (capacity - used < 2) {
      Uint8 *grown = capacity <= SIZE_MAX / 2 ? static_cast<Uint8 *>(SDL_realloc(data, capacity * 2)) : nullptr;
      if (!grown) {
        // A failed realloc leaves the old block allocated, so it is freed here.
        SDL_free(data);
        data = nullptr;
        break;
      }
      data = grown;
      capacity *= 2;
    }
    const size_t n = SDL_ReadIO(src, data + used, capacity - used - 1);
    used += n;
    if (n == 0) {
      // Only a real end of file makes the data complete; with another status, what has been read
      // is thrown away. The status must be taken before the stream is closed.
      failed = SDL_GetIOStatus(src) != SDL_IO_STATUS_EOF;
      break;
    }
  }
  if (!data) {
    SDL_OutOfMemory();
    failed = true;
  }
  if (closeio) SDL_CloseIO(src);
  if (failed) {
    SDL_free(data);
    return nullptr;
  }
  // In range because every read left one byte spare.
  data[used] = 0;
  if (datasize) *datasize = used;
  return data;
}

void *SDL_LoadFile(const char *file, size_t *datasize) {
  SDL_IOStream *src = SDL_IOFromFile(file, "rb");
  if (!src) {
    // The loader clears the size itself, but it isn't reached when the open fails.
    if (datasize) *datasize = 0;
    return nullptr;
  }
  return SDL_LoadFile_IO(src, datasize, true);
}

}  // extern "C"
