/*
 * Runs the MT19937 generator behind one shared instance. The words sit in 64-bit slots but carry
 * 32 bits; Twist renews all 624 of them, and NextUInt32 tempers and hands them out one by one.
 */
#include "motion/controllers/mimic_blink_mt19937.h"

#include <time.h>

#include <atomic>
#include <cstring>

namespace motion {

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
MimicBlinkMt19937 *g_blinkRandom = nullptr;
std::atomic<BlinkClock> g_blinkClock{&BlinkMonotonicClockNs};
}  // namespace

int64_t BlinkMonotonicClockNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + int64_t(now.tv_nsec);
}

uint32_t BlinkClockSeed() { return uint32_t(uint64_t(g_blinkClock.load()() / 1000000)); }

void SetBlinkClockForTesting(BlinkClock clock) { g_blinkClock.store(clock != nullptr ? clock : &BlinkMonotonicClockNs); }

MimicBlinkMt19937::MimicBlinkMt19937(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kN; ++i) {
    const uint32_t prev = uint32_t(state_[i - 1]);
    state_[i] = uint32_t(1812433253u * (prev ^ (prev >> 30)) + uint32_t(i));
  }
  // With one left, the first draw counts down to 0 and twists before a word is read, so the raw
  // seeded words are never given out.
  left_ = 1;
  next_ = state_;
}

void MimicBlinkMt19937::Twist() {
  // Works in place and in ascending order: from i = 227 on, the word 397 places ahead is one
  // already renewed in this pass.
  for (int i = 0; i < kN; ++i) {
    const uint32_t y = (uint32_t(state_[i]) & 0x80000000u) | (uint32_t(state_[(i + 1) % kN]) & 0x7FFFFFFFu);
    uint32_t v = uint32_t(state_[(i + kM) % kN]) ^ (y >> 1);
    if (y & 1u) v ^= 0x9908B0DFu;
    state_[i] = v;
  }
}

uint32_t MimicBlinkMt19937::NextUInt32() {
  if (--left_ == 0) {
    Twist();
    left_ = kN;
    next_ = state_;
  }
  uint32_t y = uint32_t(*next_++);
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double MimicBlinkMt19937::NextDouble() {
  const uint32_t y1 = NextUInt32();
  const uint32_t y2 = NextUInt32();
  // The exponent bits 0x3FF put the double in [1, 2), which is why 1 is subtracted at the end.
  const uint64_t bits = 0x3FF0000000000000ull | (uint64_t(y2 & 0xFFFFFu) << 32) | y1;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d - 1.0;
}

MimicBlinkMt19937 &GetBlinkRandom() {
  // The seed is taken only here, so a replacement clock has to be set before the first call.
  if (!g_blinkRandom) {
    g_blinkRandom = new MimicBlinkMt19937(BlinkClockSeed());
  }
  return *g_blinkRandom;
}

}  // namespace motion
