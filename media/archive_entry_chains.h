// The stream chains between an archive entry's stored bytes and its data: deciphering,
// OLBINN decoding and unshuffling on the way in, OLBINN coding and enciphering on the way
// out, with the CRC-32 and XOR checks kept at the data end of either chain.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mgl_archive_directory.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_decrypt32_input_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_encrypt32_output_stream.h"
#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "media/s_file_domain_interface.h"
#include "system/file/crc32_stream.h"
#include "system/file/s_smart_buffer.h"

namespace OLBIN {

// How entries are stored (the nEncodeType of their records).
inline constexpr uint32_t kEncodeRaw = 0x00000000;
inline constexpr uint32_t kEncodeCrypt32 = 0x20000000;
inline constexpr uint32_t kEncodeBitShuffle = 0x40000000;
inline constexpr uint32_t kEncodeOLBIN = 0x80000010;
inline constexpr uint32_t kEncodeOLBINCrypt32 = 0xA0000010;
inline constexpr uint32_t kEncodeOLBINBitShuffle = 0xC0000010;

// No entry is decoded into memory beyond this size.
inline constexpr uint64_t kMaxEntryInMemory = 0x40000000;

class ArchiveReadChain {
 public:
  ArchiveReadChain() = default;
  ~ArchiveReadChain();
  ArchiveReadChain(const ArchiveReadChain &) = delete;
  ArchiveReadChain &operator=(const ArchiveReadChain &) = delete;

  // Builds the chain for the entry over `file` (not owned; it must stay put while the chain
  // reads), whose "filedata" chunk holds `chunkLength` bytes from `dataStart`. Reads never
  // leave the chunk. 0, or 1 for a code that cannot be read, a missing extra block, a
  // shuffled entry that does not unshuffle, or short memory.
  int32_t Build(const MGLArchiveEntry &entry, SSystem::SFileInterface *file, uint64_t dataStart,
                uint64_t chunkLength, const wchar_t *key);
  // Decoded bytes, never beyond the entry's stated size.
  uint64_t Read(void *buffer, uint64_t count);
  // The whole entry in memory, checked against its CRC-32 when it has one; null on failure,
  // when fewer bytes than stated arrive, or when it states more than kMaxEntryInMemory.
  SSystem::SSmartBuffer *ReadWhole(const MGLArchiveEntry &entry);
  // The CRC-32 of what was read differs from the entry's, or less than the whole entry was
  // read (entries without checks never mismatch).
  bool CrcMismatch(const MGLArchiveEntry &entry) const;
  bool IsBuilt() const { return check_ != nullptr; }
  void Reset();

 private:
  std::unique_ptr<SSystem::SFileDomainInterface> window_;
  std::unique_ptr<MGLDecrypt32InputStream> cipher_;
  std::unique_ptr<SSystem::SSmartBuffer> descrambled_;
  std::unique_ptr<MGLDecodeBitStream> bits_;
  std::unique_ptr<MGLOLBINNDecodeContext> decoder_;
  std::unique_ptr<MovenaCL::CRC32InputStream> check_;
  uint64_t limit_ = 0;
  uint64_t done_ = 0;
};

class ArchiveWriteChain {
 public:
  ArchiveWriteChain() = default;
  ~ArchiveWriteChain();
  ArchiveWriteChain(const ArchiveWriteChain &) = delete;
  ArchiveWriteChain &operator=(const ArchiveWriteChain &) = delete;

  // Builds the chain for a coded entry writing into `target`; a cipher entry gets its cipher
  // word in extra word 1. 0, or 1 for a code that cannot be written or a missing extra block.
  int32_t Build(MGLArchiveEntry &entry, SSystem::SOutputStream *target, const wchar_t *key);
  // Plain bytes accepted.
  uint64_t Write(const void *buffer, uint64_t count);
  // Writes the coder's last codes and the cipher's last block. 0, or 1 when any output
  // failed during the entry.
  int32_t Finish();
  bool IsBuilt() const { return check_ != nullptr; }
  bool HasCipher() const { return cipher_ != nullptr; }
  const MovenaCL::CRC32OutputStream &GetCheck() const { return *check_; }
  void Reset();

 private:
  std::unique_ptr<MGLEncrypt32OutputStream> cipher_;
  std::unique_ptr<MGLEncodeBitStream> bits_;
  std::unique_ptr<MGLOLBINNEncodeContext> encoder_;
  std::unique_ptr<MovenaCL::CRC32OutputStream> check_;
};

}  // namespace OLBIN
