/*
 * Converts between UTF-16LE bytes and strings of one wchar_t per code point, and hashes the byte
 * form. Decoding drops zero units and the hash skips zero bytes, so text decoded and encoded again
 * hashes like its original whole units.
 */
#include "bindings/lindrel/objects/translation/translation_text.h"

namespace BVSTranslation {

std::wstring DecodeUtf16LE(const std::uint8_t *bytes, std::size_t length) {
  const std::size_t units = length / 2;
  std::wstring text;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = bytes[2 * i] | (static_cast<std::uint32_t>(bytes[2 * i + 1]) << 8);
    if (unit == 0) continue;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low =
          bytes[2 * i + 2] | (static_cast<std::uint32_t>(bytes[2 * i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; EncodeUtf16LE undoes this.
        text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        ++i;
        continue;
      }
    }
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

std::vector<std::uint8_t> EncodeUtf16LE(const std::wstring &text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  auto put = [&bytes](std::uint32_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (wchar_t ch : text) {
    const auto code = static_cast<std::uint32_t>(ch);
    if (code > 0x10FFFF) continue;
    if (code > 0xFFFF) {
      const std::uint32_t v = code - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(code);
    }
  }
  return bytes;
}

std::uint32_t BKDRHash(const std::uint8_t *bytes, std::size_t length) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned arithmetic wraps at 32 bits, and the mask comes only at the end. "AB" is 41 00 42
    // 00: 65, then 65 * 131 + 66 = 8581.
    if (bytes[i] != 0) h = h * 131u + bytes[i];
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace BVSTranslation
