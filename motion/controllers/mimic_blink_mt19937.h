// The one random source of eye blinking, shared by every eye of the process.
#pragma once

#include <cstdint>

namespace motion {

class MimicBlinkMt19937 {
 public:
  explicit MimicBlinkMt19937(uint32_t seed);
  virtual ~MimicBlinkMt19937() = default;

  uint32_t NextUInt32();
  // A double in [0, 1) with 52 random bits: the low 20 bits of a second draw above the first.
  double NextDouble();

 private:
  void Twist();

  int32_t left_ = 1;
  uint64_t *next_;
  uint64_t state_[624];
};

// The process-wide generator, made on first use and seeded from the clock in milliseconds.
// Used only on the motion runtime's thread.
MimicBlinkMt19937 &GetBlinkRandom();

// The clock the generator is seeded from, in nanoseconds: the system's monotonic clock
// (time since boot), so that every run of the program blinks its own way.
using BlinkClock = int64_t (*)();
int64_t BlinkMonotonicClockNs();
// Null puts the monotonic clock back.
void SetBlinkClockForTesting(BlinkClock clock);
// The seed a generator made now gets: the clock in milliseconds, its low 32 bits.
uint32_t BlinkClockSeed();

}  // namespace motion
