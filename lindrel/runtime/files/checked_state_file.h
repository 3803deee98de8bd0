// A file wrapper for the span of one save or load: it forwards to the wrapped file and keeps
// one sticky failure flag. After the first short read, short write or failed truncation,
// reads give zeros and writes do nothing, so a loader runs to its end and tests the flag once.
#pragma once

#include "base/bsl_file_object.h"

namespace KestrinVantleLegacy {

class CheckedStateFile : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(CheckedStateFile)

 public:
  explicit CheckedStateFile(BSLFileObject *inner);  // borrowed, never deleted
  ~CheckedStateFile() override;

  BSLFileObject *Duplicate() override;
  std::uint64_t Read(void *buffer, std::uint64_t count) override;
  std::uint64_t Write(const void *data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;
  std::uint64_t GetLargeLength() override;
  std::uint64_t LargeSeek(std::int64_t offset, int origin) override;
  std::uint64_t GetLargePosition() override;

  bool Failed() const { return failed_; }
  // Owners that write straight to the inner file fold their outcome in here.
  void MarkFailed() { failed_ = true; }
  BSLFileObject *Inner() const { return inner_; }

 private:
  BSLFileObject *inner_;
  bool failed_ = false;
};

}  // namespace KestrinVantleLegacy
