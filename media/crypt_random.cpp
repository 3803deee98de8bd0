#include "media/crypt_random.h"

#include <zlib.h>

#include "system/platform/date_time.h"
#include "system/platform/local_time.h"
#include "system/platform/system_start.h"

namespace OLBIN {

uint32_t CryptTimeSeed() {
  const uint64_t ticks = SSystem::GetSystemTickCount();
  const auto tickLow = static_cast<uint32_t>(ticks);
  const auto tickHigh = static_cast<uint32_t>(ticks >> 32);
  SSystem::DateTime date{};
  SSystem::CurrentLocalDate(&date);
  const auto year = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(date.year)));
  const uint32_t mixed = ((static_cast<uint32_t>(date.second) + date.milliSecond) << 16) +
                         ((static_cast<uint32_t>(date.hour) + date.minute) << 8) + year + date.month +
                         date.day + (tickHigh ^ tickLow);
  return (mixed * CipherConstants::kTimeSeedMultiplier + CipherConstants::kTimeSeedAddend) ^ tickLow;
}

uint32_t Crc32(uint32_t crc, const uint8_t *bytes, uint64_t length) {
  while (length > 0) {
    const uint64_t piece = length < (1u << 30) ? length : (1u << 30);
    crc = static_cast<uint32_t>(::crc32(crc, bytes, static_cast<uInt>(piece)));
    bytes += piece;
    length -= piece;
  }
  return crc;
}

}  // namespace OLBIN
