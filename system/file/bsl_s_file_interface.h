// A base-library file object over a system-library file interface, forwarding without
// taking a lock (it relies on the wrapped stream). Script objects build it on the stack,
// not owning, to serialise themselves into the streams they are given.
#pragma once

#include <cstdint>

#include "base/bsl_file_object.h"

namespace SSystem {
class SFileInterface;
}

class BSLSFileInterface : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(BSLSFileInterface)

 public:
  BSLSFileInterface(SSystem::SFileInterface* file, bool owned);
  ~BSLSFileInterface() override;

  // A new owning wrapper of the interface's duplicate, or null.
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

  SSystem::SFileInterface* GetInterface() const { return file_; }

 private:
  SSystem::SFileInterface* file_;
  bool owned_;
};
