/*
 * Moves single values between raw bytes and the two wide forms, int64_t and double, by switching
 * on a value code. Load and Store do the byte access, and the real forms hand integer codes on to
 * the integer forms, with Truncate bridging from double. The code must match between writer and
 * reader, since nothing in the bytes records it.
 */
#include "script/runtime/objects/naked_value_accessors.h"

#include <cmath>
#include <cstring>

namespace NakedValueAccessors {
namespace {

template <class T>
T Load(const void *bytes) {
  // Copying through memcpy avoids the alignment and aliasing rules that a pointer cast would have
  // to meet.
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void Store(void *bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

// Truncation toward zero without the undefined conversion of NaN or out-of-range values.
int64_t Truncate(double value) {
  if (std::isnan(value)) return 0;
  // As a double this literal rounds up to 2 to the 63rd, the first value that no longer fits, so
  // the comparison must include equality.
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

}  // namespace

int32_t Width(int32_t code) {
  switch (code) {
    case 4: case 7: case 5: case 20: return 8;
    case 19: case 15: case 16: return 4;
    case 13: case 14: return 2;
    case 10: case 11: case 12: return 1;
    default: return 0;
  }
}

int64_t ReadInteger(int32_t code, const void *bytes) {
  switch (code) {
    case 4: case 7: return Load<int64_t>(bytes);
    case 5: case 20: return Truncate(Load<double>(bytes));
    case 19: return Truncate(Load<float>(bytes));
    case 10: return Load<uint8_t>(bytes) != 0 ? -1 : 0;
    case 11: return Load<int8_t>(bytes);
    case 12: return Load<uint8_t>(bytes);
    case 13: return Load<int16_t>(bytes);
    case 14: return Load<uint16_t>(bytes);
    case 15: return Load<int32_t>(bytes);
    case 16: return Load<uint32_t>(bytes);
    default: return 0;
  }
}

double ReadReal(int32_t code, const void *bytes) {
  switch (code) {
    case 5: case 20: return Load<double>(bytes);
    case 19: return Load<float>(bytes);
    // Without this case the boolean would fall to the default and read as -1 or 0 through
    // ReadInteger.
    case 10: return 0.0;
    // 64-bit integers beyond 2 to the 53rd may be rounded here.
    default: return static_cast<double>(ReadInteger(code, bytes));
  }
}

void WriteInteger(int32_t code, void *bytes, int64_t value) {
  switch (code) {
    case 4: case 7: Store<int64_t>(bytes, value); break;
    case 5: case 20: Store<double>(bytes, static_cast<double>(value)); break;
    case 19: Store<float>(bytes, static_cast<float>(value)); break;
    case 10: Store<uint8_t>(bytes, value != 0 ? 0xFF : 0); break;
    // Signed and unsigned codes share one store because the low bits are the same: -1 becomes 0xFF
    // for both.
    case 11: case 12: Store<uint8_t>(bytes, static_cast<uint8_t>(value)); break;
    case 13: case 14: Store<uint16_t>(bytes, static_cast<uint16_t>(value)); break;
    case 15: case 16: Store<uint32_t>(bytes, static_cast<uint32_t>(value)); break;
    default: break;
  }
}

void WriteReal(int32_t code, void *bytes, double value) {
  switch (code) {
    case 5: case 20: Store<double>(bytes, value); break;
    case 19: Store<float>(bytes, static_cast<float>(value)); break;
    case 10: break;
    // Saturation applies to 64 bits only, and narrower codes then keep the low bits: 300.7 under
    // code 12 truncates to 300 and is stored as 44.
    default: WriteInteger(code, bytes, Truncate(value)); break;
  }
}

}  // namespace NakedValueAccessors
