// Streams over memory: a fixed block (writable or not) and a block that grows as it is written.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_properties.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A fixed block. Seeks are clamped to the block, as stdio-like memory streams do.
struct MemoryData {
  // The caller's memory, neither copied nor freed, so it must outlive the stream.
  Uint8 *base;
  size_t size;
  // Stays within 0..size, which keeps the subtraction size - pos in reads and writes from
  // wrapping.
  size_t pos;
};

// For a size of 10, -3 becomes 0 and 12 becomes 10. Negatives go first, so the unsigned comparison
// is sound.
Sint64 Clamp(Sint64 pos, size_t size) {
  if (pos < 0) return 0;
  if (static_cast<Uint64>(pos) > size) return static_cast<Sint64>(size);
  return pos;
}

// Shared by both kinds of memory stream. With size 10 and position 4, +3 from the current position
// gives 7, -2 from the end gives 8, and 50 from the start gives 10; going out of range is no
// error.
Sint64 Seek(size_t &pos, size_t size, Sint64 offset, SDL_IOWhence whence) {
  Sint64 base;
  switch (whence) {
    case SDL_IO_SEEK_SET: base = 0; break;
    case SDL_IO_SEEK_CUR: base = static_cast<Sint64>(pos); break;
    case SDL_IO_SEEK_END: base = static_cast<Sint64>(size); break;
    default:
      SDL_SetError("Unknown value for 'whence'");
      return -1;
  }
  // Both terms lie in 0..2^63-1 or offset is signed: clamp before adding to avoid overflow.
  Sint64 target;
  // Only a positive offset can overflow, because the base is never negative.
  if (offset > 0 && base > INT64_MAX - offset)
    target = INT64_MAX;
  else
    target = base + offset;
  pos = static_cast<size_t>(Clamp(target, size));
  return static_cast<Sint64>(pos);
}

Sint64 SDLCALL MemSize(void *userdata) { return static_cast<Sint64>(static_cast<MemoryData *>(userdata)->size); }

Sint64 SDLCALL MemSeek(void *userdata, Sint64 offset, SDL_IOWhence whence) {
  auto *m = static_cast<MemoryData *>(userdata);
  return Seek(m->pos, m->size, offset, whence);
}

size_t SDLCALL MemRead(void *userdata, void *ptr, size_t size, SDL_IOStatus *) {
  auto *m = static_cast<MemoryData *>(userdata);
  // At the end this is 0, which SDL_ReadIO turns into end of file.
  const size_t n = std::min(size, m->size - m->pos);
  if (n) std::memcpy(ptr, m->base + m->pos, n);
  m->pos += n;
  return n;
}

size_t SDLCALL MemWrite(void *userdata, const void *ptr, size_t size, SDL_IOStatus *status) {
  auto *m = static_cast<MemoryData *>(userdata);
  const size_t n = std::min(size, m->size - m->pos);
  if (n) std::memcpy(m->base + m->pos, ptr, n);
  m->pos += n;
  // What fits is kept: writing 6 bytes with 4 left stores 4, returns 4 and reports an error.
  if (n < size) {
    *status = SDL_IO_STATUS_ERROR;
    SDL_SetError("Memory stream is full");
  }
  return n;
}

size_t SDLCALL ConstMemWrite(void *, const void *, size_t, SDL_IOStatus *status) {
  *status = SDL_IO_STATUS_READONLY;
  SDL_SetError("Can't write to read-only memory");
  return 0;
}

// Frees the bookkeeping only; the block stays with the caller.
bool SDLCALL MemClose(void *userdata) {
  delete static_cast<MemoryData *>(userdata);
  return true;
}

SDL_IOStream *OpenMemory(const void *mem, size_t size, bool writable) {
  if (!mem) {
    SDL_InvalidParamError("mem");
    return nullptr;
  }
  if (size == 0) {
    SDL_InvalidParamError("size");
    return nullptr;
  }
  // Dropping const is harmless to a read-only block, since its stream gets the write callback that
  // refuses everything.
  auto *m = new (std::nothrow) MemoryData{static_cast<Uint8 *>(const_cast<void *>(mem)), size, 0};
  if (!m) {
    SDL_OutOfMemory();
    return nullptr;
  }
  SDL_IOStreamInterface iface;
  SDL_INIT_INTERFACE(&iface);
  iface.size = MemSize;
  iface.seek = MemSeek;
  iface.read = MemRead;
  iface.write = writable ? MemWrite : ConstMemWrite;
  iface.close = MemClose;
  SDL_IOStream *stream = SDL_OpenIO(&iface, m);
  if (!stream) {
    // A failed open doesn't run the close callback, so the record is freed here.
    delete m;
    return nullptr;
  }
  const SDL_PropertiesID props = SDL_GetIOProperties(stream);
  SDL_SetPointerProperty(props, SDL_PROP_IOSTREAM_MEMORY_POINTER, const_cast<void *>(mem));
  SDL_SetNumberProperty(props, SDL_PROP_IOSTREAM_MEMORY_SIZE_NUMBER, static_cast<Sint64>(size));
  return stream;
}

// A growing block. Its address is published in the stream's properties after every growth;
// the caller may take it over by setting that property to NULL.
struct DynamicData {
  // Leads back to the properties, where the chunk size is read and the address published.
  SDL_IOStream *stream;
  Uint8 *data;
  size_t size;      // bytes written (the stream's length)
  size_t capacity;
  // Never beyond size, and size never beyond capacity; seeks are clamped to size, so no gap of
  // unwritten bytes can arise.
  size_t pos;
};

constexpr Sint64 kDefaultChunk = 1024;

Sint64 SDLCALL DynSize(void *userdata) { return static_cast<Sint64>(static_cast<DynamicData *>(userdata)->size); }

Sint64 SDLCALL DynSeek(void *userdata, Sint64 offset, SDL_IOWhence whence) {
  auto *d = static_cast<DynamicData *>(userdata);
  return Seek(d->pos, d->size, offset, whence);
}

size_t SDLCALL DynRead(void *userdata, void *ptr, size_t size, SDL_IOStatus *) {
  auto *d = static_cast<DynamicData *>(userdata);
  const size_t n = std::min(size, d->size - d->pos);
  // The check also covers a stream not yet written to, whose data is null.
  if (n) std::memcpy(ptr, d->data + d->pos, n);
  d->pos += n;
  return n;
}

size_t SDLCALL DynWrite(void *userdata, const void *ptr, size_t size, SDL_IOStatus *status) {
  auto *d = static_cast<DynamicData *>(userdata);
  // Keeps the sum below from wrapping to a small value that would seem to fit.
  if (size > SIZE_MAX - d->pos) {
    *status = SDL_IO_STATUS_ERROR;
    SDL_OutOfMemory();
    return 0;
  }
  const size_t end = d->pos + size;
  if (end > d->capacity) {
    const SDL_PropertiesID props = SDL_GetIOProperties(d->stream);
    // Read at every growth, so a changed chunk size applies from the next one.
    Sint64 chunk = SDL_GetNumberProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_CHUNKSIZE_NUMBER, kDefaultChunk);
    // Zero would cause a division by zero below.
    if (chunk <= 0) chunk = kDefaultChunk;
    const size_t c = static_cast<size_t>(chunk);
    const size_t wanted = std::max(end, d->capacity + d->capacity / 2);  // amortised growth
    if (wanted > SIZE_MAX - c) {
      *status = SDL_IO_STATUS_ERROR;
      SDL_OutOfMemory();
      return 0;
    }
    // Rounds up to whole chunks. With chunks of 1024, a first write of 10 bytes allocates 1024;
    // needing 1025 then asks for max(1025, 1536) and gets 2048. The check above keeps this sum
    // from overflowing.
    const size_t capacity = (wanted + c - 1) / c * c;
    auto *grown = static_cast<Uint8 *>(SDL_realloc(d->data, capacity));
    // The old block, its contents and its published address all remain valid.
    if (!grown) {
      *status = SDL_IO_STATUS_ERROR;
      SDL_OutOfMemory();
      return 0;
    }
    d->data = grown;
    d->capacity = capacity;
    // The block may have moved, so an address read earlier from the property must not be used
    // after a write.
    SDL_SetPointerProperty(props, SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, d->data);
  }
  std::memcpy(d->data + d->pos, ptr, size);
  d->pos = end;
  // Overwriting doesn't lengthen the stream: with size 10 and position 4, writing 3 bytes moves to
  // 7 and leaves the size at 10.
  if (end > d->size) d->size = end;
  return size;
}

bool SDLCALL DynClose(void *userdata) {
  auto *d = static_cast<DynamicData *>(userdata);
  // Still published: the memory is ours to free. Set to NULL: the caller took it.
  void *published = SDL_GetPointerProperty(SDL_GetIOProperties(d->stream), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER,
                                           nullptr);
  // Before the first growth nothing is published and there is no block, so nothing is freed.
  if (published && published == d->data) SDL_free(d->data);
  delete d;
  return true;
}

}  // namespace

extern "C" {

SDL_IOStream *SDL_IOFromMem(void *mem, size_t size) { return OpenMemory(mem, size, true); }

SDL_IOStream *SDL_IOFromConstMem(const void *mem, size_t size) { return OpenMemory(mem, size, false); }

SDL_IOStream *SDL_IOFromDynamicMem(void) {
  auto *d = new (std::nothrow) DynamicData{};
  if (!d) {
    SDL_OutOfMemory();
    return nullptr;
  }
  SDL_IOStreamInterface iface;
  SDL_INIT_INTERFACE(&iface);
  iface.size = DynSize;
  iface.seek = DynSeek;
  iface.read = DynRead;
  iface.write = DynWrite;
  iface.close = DynClose;
  SDL_IOStream *stream = SDL_OpenIO(&iface, d);
  if (!stream) {
    delete d;
    return nullptr;
  }
  // Must be set before the stream is used or closed, since writing and closing both go through it.
  d->stream = stream;
  // Created now because a block whose address couldn't be published would not be freed at close.
  // On failure, closing the stream also deletes the record.
  if (!SDL_GetIOProperties(stream)) {
    SDL_CloseIO(stream);
    return nullptr;
  }
  return stream;
}

}  // extern "C"
