#include "media/archive_bit_shuffle.h"

#include <cstring>
#include <memory>
#include <new>

#include "media/archive_alternative_keys.h"
#include "media/cipher_constants.h"
#include "system/file/crc32_context.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/text_encoding.h"

namespace OLBIN {

namespace {

constexpr uint64_t kMaxShuffledLength = 0x40000000;

}  // namespace

std::vector<uint8_t> BitShuffleKeyBytes(const wchar_t *key) {
  SSystem::SByteArray encoded;
  if (key != nullptr) SSystem::EncodeText(encoded, SSystem::kEncodingShiftJIS, key, -1);
  std::vector<uint8_t> bytes(encoded.GetData(), encoded.GetData() + encoded.GetLength());
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  if (bytes.empty()) bytes.push_back(CipherConstants::kShuffleEmptyKeyByte);
  if (bytes.size() <= 31) {
    bytes.push_back(CipherConstants::kShuffleFillerByte);
    const size_t g = bytes.size();
    while (bytes.size() < 32) {
      const size_t n = bytes.size();
      bytes.push_back(static_cast<uint8_t>(bytes[n - 1] + bytes[n % g]));
    }
  }
  return bytes;
}

void BitShufflePermutation(const std::vector<uint8_t> &keyBytes, uint64_t block, uint8_t positions[256]) {
  uint8_t taken[32] = {};
  size_t k = static_cast<size_t>(block % keyBytes.size());
  uint8_t m = 0;
  for (int t = 0; t < 256; ++t) {
    m = static_cast<uint8_t>(m + keyBytes[k]);
    if (++k == keyBytes.size()) k = 0;
    while (taken[m / 8] == 0xFF) m = static_cast<uint8_t>(m + 8);
    // Within a byte the walk moves bit by bit; off its last bit it jumps to the first bit of
    // the byte after next. It returns to the starting byte, which has a free bit.
    while (taken[m / 8] & (0x80 >> (m % 8))) m = static_cast<uint8_t>((m % 8) != 7 ? m + 1 : m + 9);
    taken[m / 8] |= static_cast<uint8_t>(0x80 >> (m % 8));
    positions[t] = m;
  }
}

SSystem::SSmartBuffer *DescrambleBitShuffledEntry(SSystem::SInputStream *source, uint64_t length,
                                                   uint64_t available, const wchar_t *key, bool verify) {
  if (source == nullptr || length > kMaxShuffledLength) return nullptr;
  const uint64_t padded = (length + 31) & ~uint64_t{31};
  // Never size a buffer from the entry's word alone: the bytes must be there.
  if (padded + 4 > available) return nullptr;
  std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[padded + 4]());
  std::unique_ptr<uint8_t[]> plain(new (std::nothrow) uint8_t[padded + 4]);
  if (!stored || !plain) return nullptr;
  uint64_t got = 0;
  while (got < padded + 4) {
    const uint64_t n = source->Read(stored.get() + got, padded + 4 - got);
    if (n == 0) break;
    got += n;
  }
  if (got < padded + 4) return nullptr;
  const uint32_t storedCheck = static_cast<uint32_t>(stored[padded]) | (static_cast<uint32_t>(stored[padded + 1]) << 8) |
                               (static_cast<uint32_t>(stored[padded + 2]) << 16) |
                               (static_cast<uint32_t>(stored[padded + 3]) << 24);
  for (const std::wstring &candidate : CollectKeyCandidates(key)) {
    const std::vector<uint8_t> keyBytes = BitShuffleKeyBytes(candidate.c_str());
    std::memset(plain.get(), 0, padded);
    uint8_t positions[256];
    for (uint64_t block = 0; block * 32 < padded; ++block) {
      BitShufflePermutation(keyBytes, block, positions);
      const uint8_t *in = stored.get() + block * 32;
      uint8_t *out = plain.get() + block * 32;
      for (int t = 0; t < 256; ++t) {
        if (in[t / 8] & (0x80 >> (t % 8))) out[positions[t] / 8] |= static_cast<uint8_t>(0x80 >> (positions[t] % 8));
      }
    }
    MovenaCL::XOR32Context check;
    check.UpdateXOR32(plain.get(), length);
    if (!verify || check.GetXOR32() == storedCheck) {
      auto *buffer = new (std::nothrow) SSystem::SSmartBuffer();
      if (buffer == nullptr || buffer->Write(plain.get(), length) != length) {
        delete buffer;
        return nullptr;
      }
      buffer->Seek(0, SSystem::SeekBegin);
      return buffer;
    }
  }
  return nullptr;
}

}  // namespace OLBIN
