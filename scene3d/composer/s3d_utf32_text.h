// UTF-16 units to UTF-32 characters, for the interfaces that name things in 4-byte characters
// (plug-in entries, weight-map names). A surrogate without its partner stays as its own value.
#pragma once

#include <cstddef>
#include <string>

namespace MovenaGL {

inline std::u32string S3DUtf32Of(const char16_t *units, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; units != nullptr && i < count; ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
      continue;
    }
    out.push_back(u);
  }
  return out;
}

}  // namespace MovenaGL
