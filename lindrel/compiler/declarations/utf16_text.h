// Wide (UTF-32) text as the UTF-16 units that the image's constant strings hold.
#pragma once

#include <cstdint>
#include <string>

inline std::u16string WideToUtf16(const wchar_t* text, std::uint32_t length) {
  std::u16string units;
  units.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    auto c = static_cast<std::uint32_t>(text[i]);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return units;
}
