/*
 * Adds the local date and time to the folded tick count, then scrambles the sum with a multiply,
 * an add and an XOR, all modulo 2^32.
 */
#include "media/crypt_random.h"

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
  // The fields are added, not packed, so they overlap: 13:05 and 05:13 both give 18 << 8.
  const uint32_t mixed = ((static_cast<uint32_t>(date.second) + date.milliSecond) << 16) +
                         ((static_cast<uint32_t>(date.hour) + date.minute) << 8) + year + date.month +
                         date.day + (tickHigh ^ tickLow);
  return (mixed * CipherConstants::kTimeSeedMultiplier + CipherConstants::kTimeSeedAddend) ^ tickLow;
}

}  // namespace OLBIN
