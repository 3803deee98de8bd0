// MT19937, kept as a countdown and a position so that its whole state can be saved and
// restored between draws.
#pragma once

#include <cstdint>

namespace RXS {

struct tRXSMersenneTwisterData {
  static constexpr int32_t kWords = 624;
  int32_t left = 1;
  int32_t next = 0;  // index into state
  uint64_t state[kWords] = {};
};

class tRXSMersenneTwister : public tRXSMersenneTwisterData {
 public:
  explicit tRXSMersenneTwister(uint32_t seed);
  tRXSMersenneTwister(const uint64_t *keys, int32_t count);
  explicit tRXSMersenneTwister(const tRXSMersenneTwisterData &data) : tRXSMersenneTwisterData(data) {}
  virtual ~tRXSMersenneTwister() = default;

  // True when `left` and `next` keep every draw inside the state.
  static bool Consistent(const tRXSMersenneTwisterData &data);

  uint32_t NextUInt32();
  double NextReal();

 private:
  void Seed(uint32_t seed);
  void Regenerate();
};

}  // namespace RXS
