// The file object: an opener, an input stream and an output stream at once. Every stream
// consumer (decoders, archives, XML reader, script loaders) takes this type or one of its
// stream views, never a concrete file.
#pragma once

#include <cstdint>

#include "system/file/s_file_opener.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace SSystem {

// Seek origins; any other value seeks from the beginning.
constexpr int32_t SeekBegin = 0;
constexpr int32_t SeekCurrent = 1;
constexpr int32_t SeekEnd = 2;

class SFileInterface : public SFileOpener, public SInputStream, public SOutputStream {
  BSL_DECLARE_RUNTIME_CLASS(SFileInterface)

 public:
  // Path requests of a file that has no path handling of its own go to the process: the
  // open chain for OpenFile, the default opener for the others.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  // Empty the array first, then ask the default opener.
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;

  // The object that performs this object's input and output: itself unless a class says
  // otherwise.
  virtual SFileInterface *GetFileInterface();
  // A new file on the same data with its own position, owned by the caller, or null.
  virtual SFileInterface *Duplicate() = 0;
  // The stream views' Read and Write are these same functions.
  uint64_t Read(void *buffer, uint64_t count) override = 0;
  uint64_t Write(const void *buffer, uint64_t count) override = 0;
  // The object holds data that can be positioned.
  virtual bool IsOpen() = 0;
  // 0 when the length cannot be determined.
  virtual uint64_t GetLength() = 0;
  // The new position; 0 when the seek failed.
  virtual uint64_t Seek(int64_t offset, int32_t origin) = 0;
  virtual uint64_t GetPosition() = 0;
  // 0 when the data now ends at the current position.
  virtual int32_t SetEndOfFile() = 0;
};

// The process-wide open chain: the current environment, then (unless it refused a write) the
// default opener, then a plain file confined to the registered roots. The caller owns the
// result.
SFileInterface *OpenFile(const wchar_t *path, uint64_t flags);

}  // namespace SSystem
