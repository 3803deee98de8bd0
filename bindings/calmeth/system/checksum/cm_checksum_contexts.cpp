/*
 * Computes CRC-32 one byte at a time from a table built at compile time, and makes the copies of
 * both context types.
 */
#include "bindings/calmeth/system/checksum/cm_checksum_contexts.h"

#include <array>

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMCRC32Context, "Calmeth::CMCRC32Context", CMObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMMD5DigestContext, "Calmeth::CMMD5DigestContext", CMObject)

namespace {

// The reflected table of the polynomial 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // One step per bit: 0x80 is shifted down to 1 in seven steps, and the eighth gives 0 ^
    // 0xEDB88320, so table[0x80] is 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void CMCRC32Context::Update(const uint8_t *bytes, uint64_t n) {
  uint32_t crc = crc_;
  // A first byte of 0 picks kTable[0xFF], and GetValue then returns 0xD202EF8D.
  for (uint64_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF];
  crc_ = crc;
}

// The copy takes over the running value, so both can go on from the same point independently.
CMObject *CMCRC32Context::CloneDeep(CMContext *) { return new CMCRC32Context(GetClassField(), crc_); }

CMObject *CMMD5DigestContext::CloneDeep(CMContext *) { return new CMMD5DigestContext(GetClassField()); }

}  // namespace Calmeth
