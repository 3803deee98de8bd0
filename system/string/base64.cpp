/*
 * Turns bytes into Base64 text and back. The encoder reserves once and writes straight into the
 * string's own units. The decoder reads groups of four characters through SextetOf, whose value 64
 * keeps the pad apart from the digits, and appends each finished group to the output, so a group
 * that fails leaves the earlier bytes in place.
 */
#include "system/string/base64.h"

namespace SSystem {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character; 64 for the pad; -1 for anything else.
int32_t SextetOf(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<int32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<int32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<int32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 64;
  return -1;
}

}  // namespace

void SString::EncodeBase64(const uint8_t *bytes, uint32_t length) {
  // The bound is a little above the need: 4 bytes reserve 10 units and use 8. The 64-bit cast
  // keeps 4 * length from wrapping. On failure nothing is written.
  if (!ReserveText((4 * static_cast<uint64_t>(length) + 2) / 3 + 4)) return;
  uint32_t out = 0;
  uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    items[out++] = static_cast<char16_t>(kAlphabet[v >> 18]);
    items[out++] = static_cast<char16_t>(kAlphabet[(v >> 12) & 63]);
    items[out++] = static_cast<char16_t>(kAlphabet[(v >> 6) & 63]);
    items[out++] = static_cast<char16_t>(kAlphabet[v & 63]);
  }
  uint32_t rest = length - i;
  if (rest != 0) {
    // The last bytes sit at the top of the 24 bits, with zeros below: the single byte 0x4D gives
    // sextets 19 and 16, so "TQ==".
    uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    items[out++] = static_cast<char16_t>(kAlphabet[v >> 18]);
    items[out++] = static_cast<char16_t>(kAlphabet[(v >> 12) & 63]);
    items[out++] = rest == 2 ? static_cast<char16_t>(kAlphabet[(v >> 6) & 63]) : u'=';
    items[out++] = u'=';
  }
  Terminate(out);
}

int32_t DecodeBase64(SByteArray &out, const wchar_t *text, int64_t length) {
  out.count = 0;
  uint64_t n = text == nullptr ? 0 : length < 0 ? WideTextLength(text) : static_cast<uint64_t>(length);
  if (n == 0) return 0;
  // Room for three bytes per whole group, so the loop below can store without checking.
  if (!out.Reserve(n / 4 * 3 + 3)) return 1;
  uint64_t i = 0;
  int32_t result = 0;
  for (;;) {
    while (i < n && static_cast<uint32_t>(text[i]) <= 32) ++i;
    if (i >= n) break;
    int32_t group[4];
    int pads = 0;
    bool complete = true;
    for (int k = 0; k < 4; ++k) {
      // Text that runs out inside a group counts as an invalid character: "TWE" gives 1 and no
      // bytes.
      int32_t v = i < n ? SextetOf(static_cast<uint32_t>(text[i])) : -1;
      if (v < 0) {
        complete = false;
        break;
      }
      ++i;
      if (v == 64) {
        ++pads;
        v = 0;
      }
      group[k] = v;
    }
    if (!complete) {
      result = 1;
      break;
    }
    // "TWFu" has the sextets 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
    uint32_t value = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
    uint8_t *at = out.items + out.count;
    at[0] = static_cast<uint8_t>(value >> 16);
    if (pads > 0) {
      // A padded group ends the data: two bytes for one pad, else one.
      if (pads == 1) {
        at[1] = static_cast<uint8_t>(value >> 8);
        out.count += 2;
      } else {
        out.count += 1;
      }
      break;
    }
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value);
    out.count += 3;
  }
  return result;
}

}  // namespace SSystem
