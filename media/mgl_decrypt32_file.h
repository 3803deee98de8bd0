// Reads an enciphered file with random access: every 32-byte block deciphers on its own, so a
// read seeks the source to a 256-byte-aligned window of up to 4 KiB of ciphertext and
// deciphers the block it needs.
#pragma once

#include <cstdint>
#include <vector>

#include "media/encrypt32_file_header.h"
#include "media/mgl_simple_crypt32_context.h"
#include "system/file/s_file_interface.h"

namespace OLBIN {

class MGLDecrypt32File : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLDecrypt32File)

 public:
  static constexpr int64_t kWindowSize = 4096;
  static constexpr int64_t kWindowAlignment = 256;

  MGLDecrypt32File() = default;
  ~MGLDecrypt32File() override;
  MGLDecrypt32File(const MGLDecrypt32File &) = delete;
  MGLDecrypt32File &operator=(const MGLDecrypt32File &) = delete;

  // Reads the header at the source's position and keys the cipher. 0, or 1 when the header
  // cannot be read (the source is released then; an owned one deleted).
  int32_t Open(SSystem::SFileInterface *source, bool ownsSource, const wchar_t *key);

  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *, uint64_t) override { return 0; }
  // A new reader on a duplicate of the source, at position 0; null when the source cannot be
  // duplicated.
  SSystem::SFileInterface *Duplicate() override;
  bool IsOpen() override { return true; }
  // The plaintext length of the header; 0 without a source.
  uint64_t GetLength() override;
  // Moves within the plaintext, clamped to 0 and the length.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override { return static_cast<uint64_t>(position_); }
  int32_t SetEndOfFile() override { return 1; }

 private:
  void Release();
  void ResetCaches();
  // The plaintext length as a signed offset (lengths past the signed range are cut).
  int64_t PlainLength() const;

  SSystem::SFileInterface *source_ = nullptr;
  bool ownsSource_ = false;
  Encrypt32FileHeader header_;
  uint64_t dataStart_ = 0;
  MGLSimpleCrypt32Context cipher_;
  int64_t position_ = 0;
  std::vector<uint8_t> window_;
  int64_t windowBase_ = 0;
  int64_t windowLength_ = 0;
  uint8_t plain_[32] = {};
  int64_t plainLength_ = 0;
  int64_t plainBase_ = 0;
};

}  // namespace OLBIN
