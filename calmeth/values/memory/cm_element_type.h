// Element types of typed memory: codes 0 to 8 are numbers stored in native byte order, 9 is
// a structure laid over the bytes.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Calmeth {

enum CMElementType : uint32_t {
  kElementUint8 = 0,
  kElementInt8,
  kElementUint16,
  kElementInt16,
  kElementUint32,
  kElementInt32,
  kElementInt64,
  kElementFloat32,
  kElementFloat64,
  kElementStructure,
  kElementTypeCount,
};

// Bytes per element (the structure's entry is the table's 8; a structure pointer has its own).
inline uint64_t ElementSize(uint32_t type) {
  static constexpr uint64_t kSizes[kElementTypeCount] = {1, 1, 2, 2, 4, 4, 8, 4, 8, 8};
  return type < kElementTypeCount ? kSizes[type] : 1;
}

inline bool IsFloatingElement(uint32_t type) { return type == kElementFloat32 || type == kElementFloat64; }

// The name a pointer's text prints.
inline const wchar_t *ElementTextName(uint32_t type) {
  static constexpr const wchar_t *kNames[kElementTypeCount] = {
      L"uint8", L"int8", L"uint16", L"int16", L"uint32", L"int32", L"int64", L"float32", L"float64", L"<object>"};
  return type < kElementTypeCount ? kNames[type] : L"<object>";
}

// The stored number as an integer: integers extended by their sign or with zeros, floats
// rounded half away from zero.
inline int64_t ReadElementInteger(const uint8_t *at, uint32_t type) {
  switch (type) {
    case kElementUint8: return *at;
    case kElementInt8: return static_cast<int8_t>(*at);
    case kElementUint16: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case kElementInt16: { int16_t v; std::memcpy(&v, at, 2); return v; }
    case kElementUint32: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    case kElementInt32: { int32_t v; std::memcpy(&v, at, 4); return v; }
    case kElementInt64: { int64_t v; std::memcpy(&v, at, 8); return v; }
    case kElementFloat32:
    case kElementFloat64: {
      double v = 0;
      if (type == kElementFloat32) {
        float f;
        std::memcpy(&f, at, 4);
        v = f;
      } else {
        std::memcpy(&v, at, 8);
      }
      const double r = std::round(v);
      if (std::isnan(r)) return 0;
      if (r >= 9223372036854775808.0) return INT64_MAX;
      if (r < -9223372036854775808.0) return INT64_MIN;
      return static_cast<int64_t>(r);
    }
    default: return 0;
  }
}

inline double ReadElementNumber(const uint8_t *at, uint32_t type) {
  if (type == kElementFloat32) {
    float f;
    std::memcpy(&f, at, 4);
    return f;
  }
  if (type == kElementFloat64) {
    double d;
    std::memcpy(&d, at, 8);
    return d;
  }
  return static_cast<double>(ReadElementInteger(at, type));
}

// A double as a float; beyond the float range the matching infinity.
inline float ToFloat(double value) {
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(value);
}

// Integers keep their low bits by the element's width.
inline void WriteElementInteger(uint8_t *at, uint32_t type, int64_t value) {
  const uint64_t bits = static_cast<uint64_t>(value);
  switch (type) {
    case kElementUint8:
    case kElementInt8: *at = static_cast<uint8_t>(bits); break;
    case kElementUint16:
    case kElementInt16: { const uint16_t v = static_cast<uint16_t>(bits); std::memcpy(at, &v, 2); break; }
    case kElementUint32:
    case kElementInt32: { const uint32_t v = static_cast<uint32_t>(bits); std::memcpy(at, &v, 4); break; }
    case kElementInt64: std::memcpy(at, &bits, 8); break;
    case kElementFloat32: { const float f = ToFloat(static_cast<double>(value)); std::memcpy(at, &f, 4); break; }
    case kElementFloat64: { const double d = static_cast<double>(value); std::memcpy(at, &d, 8); break; }
    default: break;
  }
}

inline void WriteElementNumber(uint8_t *at, uint32_t type, double value) {
  if (type == kElementFloat32) {
    const float f = ToFloat(value);
    std::memcpy(at, &f, 4);
  } else if (type == kElementFloat64) {
    std::memcpy(at, &value, 8);
  }
}

}  // namespace Calmeth
