/*
 * Adapts an SDL file stream to the file interface, for reading only. The object owns its stream
 * from construction to destruction and keeps the path so that a duplicate can be opened. Reads,
 * seeks and position queries share the stream's single position.
 */
#include "system/file/asset_file.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::AssetFile, "kestrin::platform::sdl::AssetFile",
                            SSystem::SFileInterface)

namespace kestrin::platform::sdl {

AssetFile::AssetFile(std::string path, SDL_IOStream *stream)
    : path_(std::move(path)), stream_(stream) {}

AssetFile::~AssetFile() {
  if (stream_ != nullptr) SDL_CloseIO(stream_);
}

// The copy gets a stream of its own, so moving one file later leaves the other where it is. If the
// position can't be read or reached, the new stream is closed and the result is null.
SSystem::SFileInterface *AssetFile::Duplicate() {
  const Sint64 position = SDL_TellIO(stream_);
  SDL_IOStream *copy = SDL_IOFromFile(path_.c_str(), "rb");
  if (copy == nullptr) return nullptr;
  if (position < 0 || SDL_SeekIO(copy, position, SDL_IO_SEEK_SET) != position) {
    SDL_CloseIO(copy);
    return nullptr;
  }
  return new AssetFile(path_, copy);
}

uint64_t AssetFile::Read(void *buffer, uint64_t count) {
  if (count == 0 || buffer == nullptr) return 0;
  return SDL_ReadIO(stream_, buffer, static_cast<size_t>(count));
}

uint64_t AssetFile::Write(const void *, uint64_t) {
  SDL_SetError("%s", "Packaged assets are read-only");
  return 0;
}

bool AssetFile::IsOpen() { return SDL_TellIO(stream_) >= 0; }

// An unknown size also gives 0, so 0 alone doesn't prove that the asset is empty.
uint64_t AssetFile::GetLength() {
  const Sint64 size = SDL_GetIOSize(stream_);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

uint64_t AssetFile::Seek(int64_t offset, int32_t origin) {
  // A failed seek, or one from an origin SDL has no name for, answers UINT64_MAX (-1).
  if (origin != SSystem::SeekBegin && origin != SSystem::SeekCurrent && origin != SSystem::SeekEnd) {
    return UINT64_MAX;
  }
  const SDL_IOWhence whence = origin == SSystem::SeekEnd       ? SDL_IO_SEEK_END
                              : origin == SSystem::SeekCurrent ? SDL_IO_SEEK_CUR
                                                               : SDL_IO_SEEK_SET;
  // The offset may be negative: in a 100-byte asset, -10 from SeekEnd gives position 90.
  const Sint64 at = SDL_SeekIO(stream_, offset, whence);
  return at < 0 ? UINT64_MAX : static_cast<uint64_t>(at);
}

uint64_t AssetFile::GetPosition() {
  const Sint64 at = SDL_TellIO(stream_);
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

}  // namespace kestrin::platform::sdl
