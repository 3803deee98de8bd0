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

}  // namespace OLBIN
