// The element types that naked-mode pointers address: their sizes, how their bytes load as an
// integer or a real and how a value is stored into them (little-endian). Codes outside the
// table are invalid: size 0, load 0, every store fails.
#pragma once

#include <cstdint>

namespace BVSElementType {

enum class Kind { kInvalid, kInteger, kReal };

Kind KindOf(int32_t code);
uint32_t SizeOf(int32_t code);
// The name written in dumps, or null.
const char *DumpName(int32_t code);

int64_t LoadInteger(int32_t code, const uint8_t *bytes);
double LoadReal(int32_t code, const uint8_t *bytes);
// False when the type cannot take the value (invalid type, a real into a boolean).
bool StoreInteger(int32_t code, uint8_t *bytes, int64_t value);
bool StoreReal(int32_t code, uint8_t *bytes, double value);

// A double truncated toward zero into 64 bits: NaN gives 0, out-of-range values the nearest
// end.
int64_t TruncateToInteger(double value);

}  // namespace BVSElementType
