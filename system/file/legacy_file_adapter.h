// A base-library file object over a file of the system library: every operation is
// forwarded to the file under the object's lock. It owns the file. It declares no run-time
// class of its own, so it reports itself as a BSLFileObject.
#pragma once

#include <cstdint>

#include "base/bsl_file_object.h"

namespace SSystem {
class SFileInterface;
}

class LegacyFileAdapter : public BSLFileObject {
 public:
  // Takes the file (null: every operation does nothing) and the flags it was opened with.
  LegacyFileAdapter(SSystem::SFileInterface* file, std::uint32_t openFlags);
  ~LegacyFileAdapter() override;

  BSLFileObject* Duplicate() override;
  std::uint64_t Read(void* buffer, std::uint64_t count) override;
  std::uint64_t Write(const void* data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;
  std::uint64_t GetLargeLength() override;
  std::uint64_t LargeSeek(std::int64_t offset, int origin) override;
  std::uint64_t GetLargePosition() override;
  // Opens through the file's own opener (relative to its directory), wrapped anew.
  BSLFileObject* OpenFile(const wchar_t* path, std::uint32_t flags) override;

  SSystem::SFileInterface* GetFile() const { return file_; }

 private:
  SSystem::SFileInterface* file_;
};
