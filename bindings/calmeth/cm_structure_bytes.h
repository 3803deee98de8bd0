// Loads and stores of the numbers inside structure bytes, which carry no alignment promise.
#pragma once

#include <cstdint>
#include <cstring>

namespace Calmeth {

inline int32_t LoadInt32(const uint8_t *at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline void StoreInt32(uint8_t *at, int32_t v) { std::memcpy(at, &v, 4); }
inline uint32_t LoadUint32(const uint8_t *at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline void StoreUint32(uint8_t *at, uint32_t v) { std::memcpy(at, &v, 4); }
inline float LoadFloat(const uint8_t *at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}
inline void StoreFloat(uint8_t *at, float v) { std::memcpy(at, &v, 4); }
// Floats at consecutive 4-byte places.
inline void LoadFloats(const uint8_t *at, float *out, int n) { std::memcpy(out, at, static_cast<size_t>(n) * 4); }
inline void StoreFloats(uint8_t *at, const float *in, int n) { std::memcpy(at, in, static_cast<size_t>(n) * 4); }

}  // namespace Calmeth
