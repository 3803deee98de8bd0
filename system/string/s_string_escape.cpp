// C-language backslash escapes of SString. Characters above U+FFFF become surrogate pairs.
#include <string>

#include "system/string/s_string.h"

namespace SSystem {

namespace {

void PutCharacter(std::u16string &out, uint32_t c) {
  if (c > 0xFFFF && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

int32_t HexValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int32_t>(c - 'a' + 10);
  return -1;
}

}  // namespace

int32_t SString::DecodeEscapeSequence(const wchar_t *text) {
  std::u16string out;
  int32_t result = 0;
  const wchar_t *p = text;
  while (p != nullptr && *p != 0) {
    const uint32_t c = static_cast<uint32_t>(*p++);
    if (c != '\\') {
      PutCharacter(out, c);
      continue;
    }
    const uint32_t e = static_cast<uint32_t>(*p);
    if (e == 0) {
      out.push_back(u'\\');
      result = 3;
      break;
    }
    ++p;
    switch (e) {
      case 'a': out.push_back(0x07); break;
      case 'b': out.push_back(0x08); break;
      case 't': out.push_back(0x09); break;
      case 'n': out.push_back(0x0A); break;
      case 'v': out.push_back(0x0B); break;
      case 'f': out.push_back(0x0C); break;
      case 'r': out.push_back(0x0D); break;
      case '?': case '\\': case '"': case '\'':
        out.push_back(static_cast<char16_t>(e));
        break;
      case 'x': case 'X': {
        uint32_t value = 0;
        for (int32_t d; (d = HexValue(static_cast<uint32_t>(*p))) >= 0; ++p) value = (value << 4) | static_cast<uint32_t>(d);
        out.push_back(static_cast<char16_t>(value));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          uint32_t value = e - '0';
          for (; *p >= L'0' && *p <= L'7'; ++p) value = (value << 3) | static_cast<uint32_t>(*p - L'0');
          out.push_back(static_cast<char16_t>(value));
        } else {
          out.push_back(u'\\');
          PutCharacter(out, e);
          result = 3;
        }
        break;
    }
  }
  AssignUTF16(out.data(), static_cast<int64_t>(out.size()));
  return result;
}

int32_t SString::EncodeEscapeSequence(const wchar_t *text) {
  static const char kLetters[] = "abtnvfr";
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  for (const wchar_t *p = text; p != nullptr && *p != 0; ++p) {
    const uint32_t c = static_cast<uint32_t>(*p);
    if (c >= 0x07 && c <= 0x0D) {
      out.push_back(u'\\');
      out.push_back(static_cast<char16_t>(kLetters[c - 0x07]));
    } else if (c >= 0x01 && c <= 0x1F) {
      out.push_back(u'\\');
      out.push_back(u'x');
      out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 15]));
    } else if (c == '\\' || c == '"' || c == '\'') {
      out.push_back(u'\\');
      out.push_back(static_cast<char16_t>(c));
    } else {
      PutCharacter(out, c);
    }
  }
  AssignUTF16(out.data(), static_cast<int64_t>(out.size()));
  return 0;
}

}  // namespace SSystem
