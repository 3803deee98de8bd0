// Loads and stores of the primitive kinds (boolean .. double) in little-endian memory, one
// function per kind, shared by everything that reads or writes a primitive held in a buffer.
// Doubles outside an integer target's range, and NaN, store that width's least value.
#pragma once

#include <cstdint>

namespace Sorvath {

using LoadIntegerFn = int64_t (*)(const uint8_t *address);
using LoadDoubleFn = double (*)(const uint8_t *address);
using StoreIntegerFn = void (*)(uint8_t *address, int64_t value);
using StoreDoubleFn = void (*)(uint8_t *address, double value);

inline constexpr int kPrimitiveKinds = 11;

extern const LoadIntegerFn s_pfnLoadInteger[kPrimitiveKinds];
extern const LoadDoubleFn s_pfnLoadDouble[kPrimitiveKinds];
extern const StoreIntegerFn s_pfnStoreInteger[kPrimitiveKinds];
extern const StoreDoubleFn s_pfnStoreDouble[kPrimitiveKinds];

// A double truncated toward zero into 32 bits; NaN and values outside the range give INT32_MIN.
int32_t DoubleToInt32(double value);

}  // namespace Sorvath
