// Text conversions of the file layer between the engine's path texts (wide characters, or
// UTF-16 units in SString) and the UTF-8 bytes handed to the system. Surrogate pairs are
// joined on the way out and made on the way in, so names outside the BMP survive the trip.
#pragma once

#include <cstddef>
#include <string>

#include "system/string/s_string.h"

namespace SSystem {

// UTF-8 of a zero-terminated wide text whose characters may be code points or UTF-16 units
// (an adjacent high and low surrogate form one code point). Null gives "".
std::string PathToUTF8(const wchar_t *text);
std::string PathToUTF8(const SString &text);

// A UTF-16 string from UTF-8 bytes; malformed bytes become U+FFFD.
SString PathFromUTF8(const char *bytes, size_t length);
inline SString PathFromUTF8(const std::string &bytes) {
  return PathFromUTF8(bytes.data(), bytes.size());
}

// Wide text (one character per UTF-16 unit, as SString::GetWideCharArray gives it) of UTF-8.
std::wstring PathToWide(const std::string &utf8);

// Every backslash of a UTF-8 path turned into a slash.
std::string WithSlashes(std::string path);

}  // namespace SSystem

