/*
 * Keeps a table-driven CRC-32 and an exclusive-or of 32-bit words over data that arrives in
 * pieces. Each update loads the state into locals, folds in the bytes and stores the state back,
 * so the next call continues where this one stopped.
 */
#include "system/file/crc32_context.h"

#include <array>
#include <cstring>

namespace MovenaCL {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Entry 128 shows the steps: seven shifts bring its bit down to 1, and the eighth leaves
    // 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

const BSLClassRecord CRC32Context::kClassRecord{"MovenaCL::CRC32Context", nullptr, nullptr};

void CRC32Context::UpdateCRC32(const void *bytes, uint64_t n) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  uint32_t c = crc32;
  for (; n >= 2; n -= 2, p += 2) {
    c = kTable[(c ^ p[0]) & 0xFF] ^ (c >> 8);
    c = kTable[(c ^ p[1]) & 0xFF] ^ (c >> 8);
  }
  if (n != 0) c = kTable[(c ^ p[0]) & 0xFF] ^ (c >> 8);
  crc32 = c;
}

uint32_t CRC32Context::Compute(const void *bytes, uint64_t n) {
  CRC32Context context;
  context.UpdateCRC32(bytes, n);
  return context.GetCRC32();
}

void XOR32Context::UpdateXOR32(const void *bytes, uint64_t n) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  uint32_t value = xor32;
  uint64_t k = phase;
  // Bytes up to the next word boundary, then whole words, then the tail.
  while (n > 0 && k != 0) {
    value ^= static_cast<uint32_t>(*p++) << (8 * k);
    k = (k + 1) & 3;
    --n;
  }
  // Words are taken only at phase 0. If the loop above stopped with k nonzero, n is 0 and nothing
  // more runs; whole words leave k unchanged.
  for (; n >= 4; n -= 4, p += 4) {
    value ^= static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  while (n > 0) {
    value ^= static_cast<uint32_t>(*p++) << (8 * k);
    k = (k + 1) & 3;
    --n;
  }
  xor32 = value;
  phase = k;
}

}  // namespace MovenaCL
