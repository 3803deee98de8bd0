// One packaged asset open for reading, over an SDL file stream.
#pragma once

#include <string>

#include "system/file/s_file_interface.h"

struct SDL_IOStream;

namespace kestrin::platform::sdl {

class AssetFile : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(AssetFile)

 public:
  // Takes ownership of the stream, opened on `path` (the full path) in mode "rb".
  AssetFile(std::string path, SDL_IOStream *stream);
  ~AssetFile() override;
  AssetFile(const AssetFile &) = delete;
  AssetFile &operator=(const AssetFile &) = delete;

  // Opens the path again and continues at this file's position.
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  // Assets are read-only: 0 with the SDL error "Packaged assets are read-only".
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override { return -1; }

  const std::string &GetPath() const { return path_; }
  SDL_IOStream *GetStream() const { return stream_; }

 private:
  std::string path_;
  SDL_IOStream *stream_;
};

}  // namespace kestrin::platform::sdl
