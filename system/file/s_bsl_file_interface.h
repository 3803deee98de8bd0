// A system-library file interface over a base-library file object: hands a script file to
// the image decoders and the other readers of the system library. Its input and output
// stream views read and write the same file. File-system requests keep the system
// library's defaults, except that no path exists.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"

class BSLFileObject;

class SBSLFileInterface : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SBSLFileInterface)

 public:
  SBSLFileInterface(BSLFileObject* file, bool owned);
  ~SBSLFileInterface() override;

  bool IsExisting(const wchar_t* path) override;  // false for every path
  SSystem::SFileInterface* Duplicate() override;
  uint64_t Read(void* buffer, uint64_t count) override;
  uint64_t Write(const void* buffer, uint64_t count) override;
  bool IsOpen() override { return true; }
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;
  // The file object's OpenFile, wrapped in a new owning interface, or null.
  virtual SSystem::SFileInterface* OpenWrappedFile(const wchar_t* path, uint64_t flags);

  BSLFileObject* GetFileObject() const { return file_; }

 private:
  BSLFileObject* file_;
  bool owned_;
};
