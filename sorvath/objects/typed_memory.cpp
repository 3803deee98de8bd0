/*
 * Converts between raw bytes and the script's two number forms, a 64-bit integer and a double,
 * through four tables of functions indexed by primitive kind. Small templates cover the kinds
 * where a plain cast is enough, and named functions cover booleans, floating kinds and the wide
 * targets of a double. Out-of-range doubles are tested before each integer cast, because C++
 * leaves such a cast undefined.
 */
#include "sorvath/objects/typed_memory.h"

#include <cstring>

#include <cstdint>

namespace Sorvath {

namespace {

// Copying the bytes lets the address have any alignment and avoids reading the buffer through a
// pointer of another type.
template <typename T>
T Read(const uint8_t *address) {
  T value;
  std::memcpy(&value, address, sizeof(T));
  return value;
}

template <typename T>
void Write(uint8_t *address, T value) {
  std::memcpy(address, &value, sizeof(T));
}

// Typed memory keeps the machine's own reading of a double outside the range: the least value.
int64_t DoubleToLeastInt64(double value) {
  // Written as a negated range so that NaN, which fails every comparison, lands here too. The
  // upper bound is excluded because 2 to the 63rd is itself one past the largest value.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// In range as a signed value, else in range as an unsigned one, else the least signed value.
uint64_t DoubleToUInt64Bits(double value) {
  // For example 1e19 is kept as an unsigned value, -1.0 becomes the bits of -1, which are all
  // ones, and 2e19 fits neither range and gives the bits of INT64_MIN.
  if (value >= 0.0 && value < 18446744073709551616.0) return static_cast<uint64_t>(value);
  return static_cast<uint64_t>(DoubleToLeastInt64(value));
}

template <typename T>
int64_t LoadAsInteger(const uint8_t *address) {
  // The type decides the extension: byte 200 loads as 200 for uint8_t and as -56 for int8_t. A
  // uint64_t above INT64_MAX keeps its bits and so reads as negative.
  return static_cast<int64_t>(Read<T>(address));
}

template <typename T>
double LoadAsDouble(const uint8_t *address) {
  return static_cast<double>(Read<T>(address));
}

template <typename T>
void StoreLowBits(uint8_t *address, int64_t value) {
  Write<T>(address, static_cast<T>(value));
}

template <typename T>
void StoreTruncated32(uint8_t *address, double value) {
  // Goes through 32 bits and then keeps the low ones: 300.7 becomes 300, which is stored in a byte
  // as 44.
  Write<T>(address, static_cast<T>(DoubleToInt32(value)));
}

int64_t LoadBoolean(const uint8_t *address) { return address[0]; }
double LoadBooleanDouble(const uint8_t *address) { return static_cast<int8_t>(address[0]); }
void StoreBoolean(uint8_t *address, int64_t value) { address[0] = value != 0 ? 1 : 0; }
// Compared without truncating first, so 0.5 stores 1; NaN does too, as it is unequal to zero.
void StoreBooleanDouble(uint8_t *address, double value) { address[0] = value != 0.0 ? 1 : 0; }

int64_t LoadFloatInteger(const uint8_t *address) { return DoubleToLeastInt64(Read<float>(address)); }
int64_t LoadDoubleInteger(const uint8_t *address) { return DoubleToLeastInt64(Read<double>(address)); }
void StoreFloatInteger(uint8_t *address, int64_t value) {
  Write<float>(address, static_cast<float>(value));
}
void StoreDoubleInteger(uint8_t *address, int64_t value) {
  Write<double>(address, static_cast<double>(value));
}

void StoreUintDouble(uint8_t *address, double value) {
  // Goes through 64 bits, since 3000000000.0 fits a uint32_t but not an int32_t; -1.0 stores
  // 4294967295.
  Write<uint32_t>(address, static_cast<uint32_t>(DoubleToLeastInt64(value)));
}
void StoreLongDouble(uint8_t *address, double value) {
  Write<int64_t>(address, DoubleToLeastInt64(value));
}
void StoreUlongDouble(uint8_t *address, double value) {
  Write<uint64_t>(address, DoubleToUInt64Bits(value));
}
void StoreFloatDouble(uint8_t *address, double value) {
  Write<float>(address, static_cast<float>(value));
}
void StoreDoubleDouble(uint8_t *address, double value) { Write<double>(address, value); }

}  // namespace

int32_t DoubleToInt32(double value) {
  // The lower bound is one below INT32_MIN and excluded, because -2147483648.5 still truncates to
  // a valid value.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The row is the kind's number, so all four tables must keep the same order of kinds.
const LoadIntegerFn s_pfnLoadInteger[kPrimitiveKinds] = {
    LoadBoolean,
    LoadAsInteger<int8_t>,
    LoadAsInteger<uint8_t>,
    LoadAsInteger<int16_t>,
    LoadAsInteger<uint16_t>,
    LoadAsInteger<int32_t>,
    LoadAsInteger<uint32_t>,
    LoadAsInteger<int64_t>,
    LoadAsInteger<uint64_t>,
    LoadFloatInteger,
    LoadDoubleInteger,
};

const LoadDoubleFn s_pfnLoadDouble[kPrimitiveKinds] = {
    LoadBooleanDouble,
    LoadAsDouble<int8_t>,
    LoadAsDouble<uint8_t>,
    LoadAsDouble<int16_t>,
    LoadAsDouble<uint16_t>,
    LoadAsDouble<int32_t>,
    LoadAsDouble<uint32_t>,
    LoadAsDouble<int64_t>,
    LoadAsDouble<uint64_t>,
    LoadAsDouble<float>,
    LoadAsDouble<double>,
};

// Signed and unsigned kinds of one width share a function, as their low bits are the same.
const StoreIntegerFn s_pfnStoreInteger[kPrimitiveKinds] = {
    StoreBoolean,
    StoreLowBits<uint8_t>,
    StoreLowBits<uint8_t>,
    StoreLowBits<uint16_t>,
    StoreLowBits<uint16_t>,
    StoreLowBits<uint32_t>,
    StoreLowBits<uint32_t>,
    StoreLowBits<uint64_t>,
    StoreLowBits<uint64_t>,
    StoreFloatInteger,
    StoreDoubleInteger,
};

const StoreDoubleFn s_pfnStoreDouble[kPrimitiveKinds] = {
    StoreBooleanDouble,
    StoreTruncated32<uint8_t>,
    StoreTruncated32<uint8_t>,
    StoreTruncated32<uint16_t>,
    StoreTruncated32<uint16_t>,
    StoreTruncated32<uint32_t>,
    StoreUintDouble,
    StoreLongDouble,
    StoreUlongDouble,
    StoreFloatDouble,
    StoreDoubleDouble,
};

}  // namespace Sorvath
