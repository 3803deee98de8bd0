// Hexadecimal text to bytes (the script string class's "decodeHex").
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {

// Byte i is made of characters 2i and 2i + 1 (either case; any other character counts as 0);
// an odd last character is ignored. A negative length reads up to the terminator. Returns 0.
int32_t DecodeHexText(SByteArray &bytes, const wchar_t *text, int64_t length);

}  // namespace SSystem
