// Text conversions of the motion objects: the script's wide text (one code point a character)
// to the runtime's UTF-8 and back, and UTF-8 to the UTF-16 units of saved records. Code points
// from 0x10000 up travel as surrogate pairs in UTF-16; a lone surrogate becomes U+FFFD.
#pragma once

#include <string>

namespace BVSMotionObjects {

std::string WideToUtf8(const wchar_t *text);
std::wstring Utf8ToWide(const std::string &text);
std::u16string Utf8ToUtf16(const std::string &text);
// False for invalid UTF-16 (a lone surrogate).
bool Utf16ToUtf8(const std::u16string &units, std::string &out);

}  // namespace BVSMotionObjects
