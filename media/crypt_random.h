// The random draws of the ciphers: a seed from the system tick count and the local time, and
// one step of the shared linear congruential generator.
#pragma once

#include <cstdint>

#include "media/cipher_constants.h"

namespace OLBIN {

// The time seed: mixes the local date and time with the milliseconds since system start.
uint32_t CryptTimeSeed();

inline uint32_t CryptRandomStep(uint32_t state) {
  return state * CipherConstants::kRandomMultiplier + CipherConstants::kRandomIncrement;
}

// The CRC-32 (IEEE 802.3) of the bytes, continuing from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const uint8_t *bytes, uint64_t length);

}  // namespace OLBIN
