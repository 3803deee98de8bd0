// One Unicode code point as UTF-8, for the layers that build UTF-8 text a character at a time.
#pragma once

#include <cstdint>

// Writes the 1 to 4 bytes of `code_point` into `out` and returns their count; 0 (nothing
// written) for a value above 0x10FFFF.
std::uint32_t EncodeUtf8CodePoint(std::uint32_t code_point, char out[4]);
