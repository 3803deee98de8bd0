/*
 * Steps one 32-bit state shared by integer and float draws, so a draw of either kind moves the
 * sequence for the next. Seeding from a number makes QuickInt and QuickFloat repeatable, while
 * Randomize may add clock time to the state before it steps. Both ways of seeding also restart the
 * call counter that Randomize uses.
 */
#include "bindings/calmeth/system/random/cm_randomizer.h"

#include <SDL3/SDL_timer.h>

#include "system/platform/local_time.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRondomizer, "Calmeth::CMRondomizer", CMObject)

namespace {

constexpr uint32_t kSeedMultiplier = 15813251u;
constexpr uint32_t kSeedAddend = 0xA394A567u;

// Nanoseconds on the monotonic clock.
int64_t Elapsed() { return static_cast<int64_t>(SDL_GetTicksNS()); }

}  // namespace

CMRondomizer::CMRondomizer(CMClass *cls) : CMObject(kKindOther, cls) { SeedFromClock(); }

void CMRondomizer::SeedFromClock() {
  const int64_t t = Elapsed();
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  const uint32_t fold = static_cast<uint32_t>((static_cast<uint64_t>(t) >> 32) ^ static_cast<uint64_t>(t));
  const uint32_t x = ((static_cast<uint32_t>(now.second) + now.milliSecond) << 16) +
                     ((static_cast<uint32_t>(now.hour) + now.minute) << 8) + now.year + now.month + now.day + fold;
  state_ = (x * kSeedMultiplier + kSeedAddend) ^ static_cast<uint32_t>(t);
  counter_ = 0;
}

void CMRondomizer::Seed(uint32_t seed) {
  state_ = (seed * kSeedMultiplier + kSeedAddend) ^ seed;
  counter_ = 0;
}

uint32_t CMRondomizer::Reduce(uint32_t value, uint32_t range) {
  if (range == 0) return value;
  // The low bits of such a generator repeat with short periods, so a range below 2^24 takes the
  // upper 24 bits: 0x12345678 with range 100 gives 0x123456, or 1193046, and so 46.
  if (range < 0x1000000u) return (value >> 8) % range;
  return value % range;
}

uint32_t CMRondomizer::QuickInt(uint32_t range) {
  Step();
  return Reduce(state_, range);
}

uint32_t CMRondomizer::Randomize(uint32_t range) {
  ++counter_;
  const int64_t t = Elapsed();
  // The threshold is taken anew on each call and is at most 255, so the clock is stirred in no
  // later than the 255th call after the last time.
  if (counter_ >= static_cast<uint32_t>(static_cast<uint64_t>(t) % 256)) {
    state_ += static_cast<uint32_t>(t);
    counter_ = 0;
  }
  return QuickInt(range);
}

double CMRondomizer::QuickFloat(double range) {
  Step();
  return range * static_cast<double>(state_ & 0xFFFFFFu) * (1.0 / 16777216.0);
}

CMObject *CMRondomizer::CloneDeep(CMContext *) { return new CMRondomizer(GetClassField()); }

}  // namespace Calmeth
