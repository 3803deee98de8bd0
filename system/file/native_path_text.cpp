/*
 * Converts path text between wide or UTF-16 units and UTF-8 bytes. Both PathToUTF8 forms share
 * UnitsToUTF8, and PathToWide goes through PathFromUTF8. Malformed UTF-8 input is replaced rather
 * than reported, so a caller gets no error signal.
 */
#include "system/file/native_path_text.h"

#include <vector>

#include "base/utf8_code_point.h"
#include "system/string/s_string.h"

namespace SSystem {

namespace {

void AppendCodePoint(std::string &out, uint32_t c) {
  char bytes[4];
  // UTF-8 needs at most four bytes per code point, and values above U+10FFFF are replaced first.
  out.append(bytes, EncodeUtf8CodePoint(c > 0x10FFFF ? 0xFFFD : c, bytes));
}

template <class Unit>
std::string UnitsToUTF8(const Unit *units, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(units[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      const uint32_t low = static_cast<uint32_t>(units[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate without its partner is
        // passed on as it is.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendCodePoint(out, c);
  }
  return out;
}

}  // namespace

std::string PathToUTF8(const wchar_t *text) {
  if (text == nullptr) return std::string();
  size_t n = 0;
  while (text[n] != 0) ++n;
  return UnitsToUTF8(text, n);
}

std::string PathToUTF8(const SString &text) {
  if (text.IsNull()) return std::string();
  return UnitsToUTF8(text.GetText(), text.GetLength());
}

SString PathFromUTF8(const char *bytes, size_t length) {
  std::vector<char16_t> units;
  // Enough for any input: two units arise only from a four-byte sequence, and one unit takes at
  // least one byte.
  units.reserve(length);
  const auto *b = reinterpret_cast<const unsigned char *>(bytes);
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = b[i];
    uint32_t c = 0xFFFD;
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F, extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F, extra = 2, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07, extra = 3, minimum = 0x10000;
    }
    ++i;
    if (lead >= 0x80) {
      if (extra == 0) {
        c = 0xFFFD;
      } else {
        size_t k = 0;
        // Stops at the first byte that is no continuation and leaves it as the next lead: E2 82 41
        // gives U+FFFD and then A.
        for (; k < extra && i + k < length && (b[i + k] & 0xC0) == 0x80; ++k) {
          c = (c << 6) | (b[i + k] & 0x3F);
        }
        i += k;
        // `minimum` rejects overlong forms: C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
        if (k < extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      }
    }
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  SString out;
  // data() of an empty vector may be null, so a valid pointer is passed with length 0.
  static const char16_t kNothing = 0;
  out.AssignUTF16(units.empty() ? &kNothing : units.data(), static_cast<int64_t>(units.size()));
  return out;
}

std::wstring PathToWide(const std::string &utf8) {
  SString text = PathFromUTF8(utf8);
  const wchar_t *wide = text.GetWideCharArray();
  // The copy ends at the first zero character, so an embedded U+0000 cuts the text.
  return wide != nullptr ? std::wstring(wide) : std::wstring();
}

std::string WithSlashes(std::string path) {
  // Working by bytes is enough, since no byte of a multi-byte UTF-8 character equals a backslash.
  for (char &c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace SSystem
