/*
 * Loads and stores single values of the element types that a code selects, turning raw bytes into
 * a 64-bit integer or a double and back. The load and store functions switch on the code and move
 * most values through Read and Write, while real-to-integer conversions go through
 * TruncateToInteger so that NaN and huge values have a defined result. No state is kept between
 * calls, and the caller must provide at least SizeOf(code) bytes.
 */
#include "lindrel/runtime/pointers/element_types.h"

#include <cmath>
#include <cstring>

namespace BVSElementType {
namespace {

// Copying with memcpy lets bytes have any alignment, where a cast pointer would need an aligned
// address.
template <class T>
T Read(const uint8_t *bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <class T>
void Write(uint8_t *bytes, T value) {
  std::memcpy(bytes, &value, sizeof(T));
}

int32_t TruncateTo32(double value) {
  const int64_t wide = TruncateToInteger(value);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

// Narrowing beyond the float range gives the infinity of its sign, never undefined behaviour.
float ToFloat(double value) {
  if (value > 3.4028234663852886e38) return HUGE_VALF;
  if (value < -3.4028234663852886e38) return -HUGE_VALF;
  return static_cast<float>(value);
}

}  // namespace

int64_t TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // The constant rounds to 2^63 as a double, which int64_t cannot hold, so equality must be caught
  // here before the cast.
  if (t >= 9223372036854775807.0) return INT64_MAX;
  if (t <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(t);
}

Kind KindOf(int32_t code) {
  switch (code) {
    case 4: case 7: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
      return Kind::kInteger;
    case 5: case 19: case 20:
      return Kind::kReal;
    default:
      return Kind::kInvalid;
  }
}

uint32_t SizeOf(int32_t code) {
  switch (code) {
    case 4: case 5: case 7: case 20: return 8;
    case 10: case 11: case 12: return 1;
    case 13: case 14: return 2;
    case 15: case 16: case 19: return 4;
    default: return 0;
  }
}

// Codes 19 and 20 are valid reals yet have no name, so null does not imply an invalid code.
const char *DumpName(int32_t code) {
  switch (code) {
    case 4: case 7: return "int64";
    case 5: return "real64";
    case 10: return "bool";
    case 11: return "int8";
    case 12: return "uint8";
    case 13: return "int16";
    case 14: return "uint16";
    case 15: return "int32";
    case 16: return "uint32";
    default: return nullptr;
  }
}

int64_t LoadInteger(int32_t code, const uint8_t *bytes) {
  switch (code) {
    case 4: case 7: return Read<int64_t>(bytes);
    case 5: case 20: return TruncateToInteger(Read<double>(bytes));
    case 10: return bytes[0] != 0 ? -1 : 0;
    case 11: return Read<int8_t>(bytes);
    case 12: return Read<uint8_t>(bytes);
    case 13: return Read<int16_t>(bytes);
    case 14: return Read<uint16_t>(bytes);
    case 15: return Read<int32_t>(bytes);
    case 16: return Read<uint32_t>(bytes);
    case 19: return TruncateToInteger(Read<float>(bytes));
    default: return 0;
  }
}

double LoadReal(int32_t code, const uint8_t *bytes) {
  switch (code) {
    case 5: case 20: return Read<double>(bytes);
    case 10: return 0.0;
    case 19: return Read<float>(bytes);
    default:
      return KindOf(code) == Kind::kInteger ? static_cast<double>(LoadInteger(code, bytes)) : 0.0;
  }
}

bool StoreInteger(int32_t code, uint8_t *bytes, int64_t value) {
  switch (code) {
    case 4: case 7: Write<int64_t>(bytes, value); return true;
    case 5: case 20: Write<double>(bytes, static_cast<double>(value)); return true;
    case 10: bytes[0] = value != 0 ? 0xFF : 0; return true;
    case 11: case 12: bytes[0] = static_cast<uint8_t>(value); return true;
    // Signed and unsigned codes share one store because only the low bits are kept: 65535 reads
    // back as -1 under code 13 and as 65535 under code 14.
    case 13: case 14: Write<uint16_t>(bytes, static_cast<uint16_t>(value)); return true;
    case 15: case 16: Write<uint32_t>(bytes, static_cast<uint32_t>(value)); return true;
    case 19: Write<float>(bytes, static_cast<float>(value)); return true;
    default: return false;
  }
}

bool StoreReal(int32_t code, uint8_t *bytes, double value) {
  switch (code) {
    case 4: case 7: Write<int64_t>(bytes, TruncateToInteger(value)); return true;
    case 5: case 20: Write<double>(bytes, value); return true;
    // 300.7 truncates to 300 and keeps its low byte, 44.
    case 11: case 12: bytes[0] = static_cast<uint8_t>(TruncateTo32(value)); return true;
    case 13: case 14:
      Write<uint16_t>(bytes, static_cast<uint16_t>(TruncateTo32(value)));
      return true;
    case 15: Write<int32_t>(bytes, TruncateTo32(value)); return true;
    case 16: Write<uint32_t>(bytes, static_cast<uint32_t>(TruncateToInteger(value))); return true;
    case 19: Write<float>(bytes, ToFloat(value)); return true;
    default: return false;  // a boolean takes no real; invalid types take nothing
  }
}

}  // namespace BVSElementType
