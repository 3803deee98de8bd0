// Text helpers for the string, parser and XML tests.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace ruxal_test {

// The string's units as a UTF-8 std::string (surrogate pairs joined); "<null>" for null.
inline std::string U8(const SSystem::SString &text) {
  if (text.IsNull()) return "<null>";
  std::string out;
  const char16_t *u = text.GetText();
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    uint32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.GetLength() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string U8(const SSystem::SString *text) { return text ? U8(*text) : "<none>"; }

// A UTF-8 literal as a string.
inline SSystem::SString S(const char *utf8) { return SSystem::SString(utf8); }

}  // namespace ruxal_test
