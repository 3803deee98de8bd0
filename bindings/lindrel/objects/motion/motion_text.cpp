/*
 * Converts between wide text, UTF-8 and UTF-16 by way of single code points. AppendUtf8 is the
 * shared encoder and DecodeUtf8 the shared decoder, which feeds a sink. Broken input is replaced
 * on every path except Utf16ToUtf8, which refuses it.
 */
#include "bindings/lindrel/objects/motion/motion_text.h"

#include <cstdint>

namespace BVSMotionObjects {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check c, so callers must pass a valid code point. U+3042 takes the three-byte branch
// and gives E3 81 82.
void AppendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD for its first byte.
template <typename Sink>
void DecodeUtf8(const std::string &text, Sink sink) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + size_t(k) >= n || (s[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (s[i + k] & 0x3F);
      }
    }
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past
    // U+10FFFF.
    if (ok && (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      sink(kReplacement);
      // Only one byte is skipped, so E3 81 41 gives U+FFFD twice and then "A".
      ++i;
      continue;
    }
    sink(c);
    i += size_t(extra) + 1;
  }
}

}  // namespace

std::string WideToUtf8(const wchar_t *text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text != 0; ++text) {
    const auto c = char32_t(*text);
    AppendUtf8(out, (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacement : c);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string &text) {
  std::wstring out;
  DecodeUtf8(text, [&](char32_t c) { out += wchar_t(c); });
  return out;
}

std::u16string Utf8ToUtf16(const std::string &text) {
  std::u16string out;
  DecodeUtf8(text, [&](char32_t c) {
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  });
  return out;
}

// On false, out still holds the text converted before the bad unit.
bool Utf16ToUtf8(const std::u16string &units, std::string &out) {
  out.clear();
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      // The increment consumes the low surrogate together with the high one.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(out, c);
  }
  return true;
}

}  // namespace BVSMotionObjects
