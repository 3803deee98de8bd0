/*
 * Sizes the byte array to half the character count, then fills it by index from pairs of digits.
 * The result is 0 on every path, so it tells the caller nothing about failure.
 */
#include "system/string/hex_text.h"

namespace SSystem {

namespace {

uint8_t Nibble(wchar_t c) {
  if (c >= L'0' && c <= L'9') return static_cast<uint8_t>(c - L'0');
  if (c >= L'A' && c <= L'F') return static_cast<uint8_t>(c - L'A' + 10);
  if (c >= L'a' && c <= L'f') return static_cast<uint8_t>(c - L'a' + 10);
  return 0;
}

}  // namespace

int32_t DecodeHexText(SByteArray &bytes, const wchar_t *text, int64_t length) {
  const uint64_t n = text == nullptr ? 0 : length < 0 ? WideTextLength(text) : static_cast<uint64_t>(length);
  // Halving drops an odd last character: "4a7" gives the one byte 0x4A. A count beyond 32 bits
  // gives an empty array.
  const uint64_t count = n / 2 > UINT32_MAX ? 0 : n / 2;
  if (!bytes.SetLength(static_cast<uint32_t>(count))) {
    bytes.SetLength(0);
    return 0;
  }
  for (uint64_t i = 0; i < count; ++i) {
    bytes[static_cast<uint32_t>(i)] = static_cast<uint8_t>((Nibble(text[2 * i]) << 4) | Nibble(text[2 * i + 1]));
  }
  return 0;
}

}  // namespace SSystem
