/*
 * Draws 32-bit words and reals from a 624-word state, seeded from one number or from a list of
 * keys. Seeding leaves `left` at 1, so the first NextUInt32 runs Regenerate before it reads. Later
 * draws take the word at `next` and count `left` down until the block is used up and made anew.
 */
#include "rxs2/classes/rxs_mersenne_twister.h"

#include <algorithm>
#include <cstring>

namespace RXS {

namespace {
constexpr int kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
}  // namespace

tRXSMersenneTwister::tRXSMersenneTwister(uint32_t seed) { Seed(seed); }

tRXSMersenneTwister::tRXSMersenneTwister(const uint64_t *keys, int32_t count) {
  Seed(19650218u);
  int i = 1, j = 0;
  for (int k = std::max(kWords, count); k > 0; --k) {
    uint32_t prev = uint32_t(state[i - 1]);
    state[i] = uint32_t((uint32_t(state[i]) ^ ((prev ^ (prev >> 30)) * 1664525u)) + uint32_t(keys[j]) + uint32_t(j));
    ++i;
    ++j;
    if (i >= kWords) {
      state[0] = state[kWords - 1];
      i = 1;
    }
    if (j >= count) j = 0;
  }
  for (int k = kWords - 1; k > 0; --k) {
    uint32_t prev = uint32_t(state[i - 1]);
    state[i] = uint32_t((uint32_t(state[i]) ^ ((prev ^ (prev >> 30)) * 1566083941u)) - uint32_t(i));
    ++i;
    if (i >= kWords) {
      state[0] = state[kWords - 1];
      i = 1;
    }
  }
  state[0] = 0x80000000u;
  left = 1;
  next = 0;
}

void tRXSMersenneTwister::Seed(uint32_t seed) {
  state[0] = seed;
  for (int i = 1; i < kWords; ++i) {
    uint32_t prev = uint32_t(state[i - 1]);
    state[i] = uint32_t(1812433253u * (prev ^ (prev >> 30)) + uint32_t(i));
  }
  left = 1;
  next = 0;
}

bool tRXSMersenneTwister::Consistent(const tRXSMersenneTwisterData &data) {
  // The first draw from a fresh block leaves left at 624 and next at 1, and each further draw
  // moves one from left to next, so their sum stays at 625.
  return data.left >= 1 && data.left <= kWords && data.next >= 0 && int64_t(data.next) + data.left <= kWords + 1;
}

void tRXSMersenneTwister::Regenerate() {
  auto mix = [](uint32_t u, uint32_t v) { return ((u & kUpper) | (v & kLower)) >> 1 ^ ((v & 1u) ? kMatrix : 0u); };
  int i = 0;
  // Works in place: the words at i + 397 are still the old ones in this loop, while those at i -
  // 227 in the next loop are already renewed, as the recurrence needs.
  for (; i < kWords - kM; ++i) state[i] = uint32_t(state[i + kM]) ^ mix(uint32_t(state[i]), uint32_t(state[i + 1]));
  for (; i < kWords - 1; ++i)
    state[i] = uint32_t(state[i + kM - kWords]) ^ mix(uint32_t(state[i]), uint32_t(state[i + 1]));
  state[kWords - 1] = uint32_t(state[kM - 1]) ^ mix(uint32_t(state[kWords - 1]), uint32_t(state[0]));
}

uint32_t tRXSMersenneTwister::NextUInt32() {
  int32_t was = left--;
  int32_t index;
  if (was == 1) {
    Regenerate();
    left = kWords;
    index = 0;
  } else {
    index = next;
  }
  next = index + 1;
  uint32_t y = uint32_t(state[index]);
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double tRXSMersenneTwister::NextReal() {
  uint64_t a = NextUInt32();
  uint64_t b = NextUInt32();
  // The exponent of 1.0 with 52 random mantissa bits gives a number in [1, 2); subtracting 1
  // brings it to [0, 1).
  uint64_t bits = 0x3FF0000000000000ull | ((b & 0xFFFFFull) << 32) | a;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d - 1.0;
}

}  // namespace RXS
