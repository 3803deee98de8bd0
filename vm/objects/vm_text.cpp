/*
 * Converts text between wide, UTF-16 and UTF-8 forms, copying into strings the caller owns.
 */
#include "vm/objects/vm_text.h"

namespace BVSMovena2 {

std::u16string ToUnits(const wchar_t *text) {
  std::u16string units;
  for (; text != nullptr && *text != 0; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

std::wstring WidenUnits(const std::u16string &units) {
  std::wstring wide;
  wide.reserve(units.size());
  for (char16_t unit : units) wide.push_back(static_cast<wchar_t>(unit));
  return wide;
}

std::string ToUtf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

}  // namespace BVSMovena2
