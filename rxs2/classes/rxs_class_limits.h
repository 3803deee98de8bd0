// Sizes a script may ask of the built-in classes. Script numbers reach these directly
// (`a.count = -1`, `new Dictionary(0x7FFFFFFF)`), so each is checked before anything is
// allocated and refused with the range error.
#pragma once

#include <cstdint>

namespace RXS {

inline constexpr uint32_t kMaxArrayElements = 1u << 22;
inline constexpr int32_t kMaxDictionaryHashBits = 20;

// Raises `RXSRangeError`.
[[noreturn]] void ThrowRangeError();

}  // namespace RXS
