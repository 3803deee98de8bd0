// Writes an enciphered file: a 24-byte header, then the data enciphered with the 32-bit word
// cipher block by block, the last partial block stored as whole words. Ciphertext is batched
// and handed to the target 64 KiB at a time; the header gets its final length at Close.
#pragma once

#include <cstdint>

#include "media/encrypt32_file_header.h"
#include "media/mgl_simple_crypt32_context.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_queue_buffer.h"

namespace OLBIN {

class MGLEncrypt32FileWriter : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLEncrypt32FileWriter)

 public:
  static constexpr uint64_t kBatchSize = 65536;

  MGLEncrypt32FileWriter() = default;
  // Closes the file.
  ~MGLEncrypt32FileWriter() override;
  MGLEncrypt32FileWriter(const MGLEncrypt32FileWriter &) = delete;
  MGLEncrypt32FileWriter &operator=(const MGLEncrypt32FileWriter &) = delete;

  // Writes the header at the target's position. 0, or 1 when the target refuses it (the
  // writer then holds no target; an owned one is deleted).
  int32_t Open(SSystem::SFileInterface *target, bool ownsTarget, const wchar_t *key);
  // Writes the last block and everything queued and the final header. 0, or 1 when the
  // target refused bytes at any time (the file is then incomplete).
  int32_t Close();

  // Plaintext bytes accepted. Once the target refuses a batch, the bytes already taken stay
  // queued for Close, the count so far is returned and every later write returns 0.
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t Read(void *, uint64_t) override { return 0; }
  SSystem::SFileInterface *Duplicate() override { return new MGLEncrypt32FileWriter(); }
  bool IsOpen() override { return false; }
  // The plaintext length written so far.
  uint64_t GetLength() override { return header_.plainLength; }
  uint64_t Seek(int64_t, int32_t) override { return header_.plainLength; }
  uint64_t GetPosition() override { return header_.plainLength; }
  int32_t SetEndOfFile() override { return 1; }

 private:
  // Hands the first n queued bytes to the target and drops what it took; true when it took
  // them all.
  bool WriteQueued(uint64_t n);

  SSystem::SFileInterface *target_ = nullptr;
  bool ownsTarget_ = false;
  SSystem::SQueueBuffer queue_;  // ciphertext not yet written
  MGLSimpleCrypt32Context cipher_;
  uint64_t headerPosition_ = 0;
  Encrypt32FileHeader header_;
  bool failed_ = false;
};

}  // namespace OLBIN
