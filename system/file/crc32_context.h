// The two running checks kept over data that passes through a checksum stream: CRC-32 (the
// zlib / ISO-HDLC polynomial) and a 32-bit exclusive-or sum of little-endian words.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace MovenaCL {

class CRC32Context {
 public:
  // Not an object of its own: the checksum streams answer IsKindOf and DynamicCast for this
  // record with their CRC part.
  static const BSLClassRecord kClassRecord;

  // The register; the CRC-32 of the bytes seen is its complement.
  uint32_t crc32 = 0xFFFFFFFFu;

  void InitializeCRC32() { crc32 = 0xFFFFFFFFu; }
  void UpdateCRC32(const void *bytes, uint64_t n);
  uint32_t GetCRC32() const { return ~crc32; }

  // The CRC-32 of one block of bytes.
  static uint32_t Compute(const void *bytes, uint64_t n);
};

class XOR32Context {
 public:
  uint32_t xor32 = 0;
  uint64_t phase = 0;  // bytes seen modulo 4: where the next byte lands in its word

  void InitializeXOR32() {
    xor32 = 0;
    phase = 0;
  }
  // Splitting the data into calls of any sizes gives the same value.
  void UpdateXOR32(const void *bytes, uint64_t n);
  uint32_t GetXOR32() const { return xor32; }
};

}  // namespace MovenaCL
