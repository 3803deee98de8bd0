// Names between the compiler's wide text and the UTF-8 of its messages and file names.
#pragma once

#include <cstdint>
#include <string>

#include "base/e_wide_string.h"

std::string NameToUTF8(const wchar_t* name);
EWideString NameFromUTF8(const char* text);

// Whether a character is a Unicode scalar value (no surrogate, nothing above U+10FFFF): only
// those survive the UTF-16 in which an image stores names and texts.
inline bool IsUnicodeScalar(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}
