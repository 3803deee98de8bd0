/*
 * Converts between wide text and bytes in the five encodings, and picks an encoding for bytes that
 * come without a name. DecodeTextData settles the code from a byte-order mark, the name or
 * EString::DetectEncoding, then calls DecodeEncodedText, which switches to the decoder for that
 * code. The decoders make room in out first, write straight into its buffer and set the length
 * last. StoreEncodedText goes the other way in two passes, the first counting bytes and the second
 * writing them.
 */
#include "base/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/code_conversion.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"

const char kInvalidEncodingMessage[] =
    "\xE4\xB8\x8D\xE6\xAD\xA3\xE3\x81\xAA\xE6\x96\x87\xE5\xAD\x97\xE3\x82\xA8\xE3\x83\xB3"
    "\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x87\xE3\x82\xA3\xE3\x83\xB3\xE3\x82\xB0\xE3\x81\x8C"
    "\xE6\x8C\x87\xE5\xAE\x9A\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F"
    "\xE3\x80\x82";

namespace {

// Indexed by encoding code, so the order must match EEncodingCode; the loops and range checks
// below use the bound 5 (or 4) as a literal.
constexpr const char* kNames[] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"};

// The end is tested only after the two bytes compared equal, so a name that is merely a prefix
// fails: "utf-8" against "utf-81" compares 0 with '1'.
bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

constexpr wchar_t kQuestion = L'?';

// Continuation bytes announced by a non-ASCII byte (the UTF-8 lead-byte rule).
std::uint32_t UTF8Continuations(std::uint32_t b) {
  // The first clear bit below the top two ends the run of ones: 0xE3 has 0x20 set and 0x10 clear,
  // which gives 2.
  if ((b & 0x20) == 0) return 1;
  if ((b & 0x10) == 0) return 2;
  if ((b & 0x08) == 0) return 3;
  if ((b & 0x04) == 0) return 4;
  if ((b & 0x02) == 0) return 5;
  if ((b & 0x01) == 0) return 6;
  return 7;
}

// Makes out an empty text with room for n characters; false when that cannot be had.
bool PrepareRoom(EWideString& out, std::uint32_t n) {
  out.SetLength(0);
  // For n == 0 a capacity of 0 would pass the first test, so the second sends that case through
  // Reserve too.
  if (out.GetCapacity() >= n && out.GetCapacity() != 0) return true;
  return out.Reserve(n);
}

void DecodeShiftJIS(const char* s, std::uint32_t n, EWideString& out) {
  // The call without a buffer only counts, so the room asked for is exact rather than one
  // character per byte.
  const std::uint32_t count = ShiftJISToWide(s, n, nullptr, 0);
  if (!PrepareRoom(out, count)) return;
  out.SetLength(ShiftJISToWide(s, n, out.GetBuffer(), out.GetCapacity()));
}

void DecodeUTF8(const char* s, std::uint32_t n, EWideString& out) {
  // One character per byte at most.
  if (!PrepareRoom(out, n)) return;
  out.SetLength(UTF8ToWide(out.GetBuffer(), out.GetCapacity(), s, n));
}

// Escape sequences switch between one-byte and two-byte mode and produce no character themselves.
// Every other step takes at least one byte and produces one character, so n slots are enough.
void DecodeISO2022JP(const unsigned char* s, std::uint32_t n, EWideString& out) {
  if (!PrepareRoom(out, n)) return;
  wchar_t* d = out.GetBuffer();
  std::uint32_t o = 0;
  bool twoByte = false;
  std::uint32_t i = 0;
  while (i < n) {
    if (s[i] == 0x1B && i + 2 < n) {
      const unsigned char a = s[i + 1], b = s[i + 2];
      if (a == '$' && (b == 'B' || b == '@')) {
        twoByte = true;
        i += 3;
        continue;
      }
      if (a == '(' && (b == 'B' || b == 'J')) {
        twoByte = false;
        i += 3;
        continue;
      }
    }
    if (!twoByte) {
      d[o++] = static_cast<wchar_t>(s[i++]);
    } else {
      // A lone last byte is paired with 0 instead of reading past the end; i then becomes n + 1,
      // which still ends the loop.
      const std::uint32_t code = std::uint32_t{s[i]} << 8 | (i + 1 < n ? s[i + 1] : 0);
      i += 2;
      d[o++] = code < 0x80 ? static_cast<wchar_t>(code) : static_cast<wchar_t>(JisCodeToWide(code));
    }
  }
  out.SetLength(o);
}

void DecodeEUCJP(const unsigned char* s, std::uint32_t n, EWideString& out) {
  if (!PrepareRoom(out, n)) return;
  wchar_t* d = out.GetBuffer();
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  while (i < n) {
    const std::uint32_t b1 = s[i];
    // ASCII, and a last byte that has no partner, keep their own value.
    if (b1 < 0x80 || i + 1 >= n) {
      d[o++] = static_cast<wchar_t>(b1);
      ++i;
      continue;
    }
    const std::uint32_t b2 = s[i + 1];
    i += 2;
    wchar_t ch;
    // After 0x8E the second byte is a single-byte code with no row: 8E B1 looks up 0xB1, not a row
    // and cell.
    if (b1 == 0x8E) {
      ch = b2 < 0x80 ? static_cast<wchar_t>(b2) : static_cast<wchar_t>(JisCodeToWide(b2));
    } else if (b2 <= 0x9F) {
      ch = kQuestion;  // no row 0x80 or above exists
    } else {
      // Dropping both high bits gives the JIS row and cell: A4 A2 becomes 0x2422.
      const std::uint32_t code = (b1 & 0x7F) << 8 | (b2 & 0x7F);
      // A code below 0x80 arises only when b1 is 0x80, whose row is 0.
      ch = code < 0x80 ? static_cast<wchar_t>(code) : static_cast<wchar_t>(JisCodeToWide(code));
    }
    d[o++] = ch;
  }
  out.SetLength(o);
}

void DecodeUTF16Bytes(const unsigned char* s, std::uint32_t n, EWideString& out) {
  const std::uint32_t units = n / 2;  // an odd last byte is ignored
  if (!PrepareRoom(out, units)) return;
  wchar_t* d = out.GetBuffer();
  std::uint32_t o = 0;
  for (std::uint32_t u = 0; u < units; ++u) {
    const std::uint32_t first = s[2 * u] | std::uint32_t{s[2 * u + 1]} << 8;
    // The u + 1 test keeps the look-ahead inside the data; a high surrogate in last place is
    // stored as it is.
    if (first >= 0xD800 && first <= 0xDBFF && u + 1 < units) {
      const std::uint32_t second = s[2 * u + 2] | std::uint32_t{s[2 * u + 3]} << 8;
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The result goes into one
        // wchar_t, which therefore has to be 32 bits wide.
        d[o++] = static_cast<wchar_t>(0x10000 + (first - 0xD800) * 0x400 + (second - 0xDC00));
        ++u;
        continue;
      }
    }
    d[o++] = static_cast<wchar_t>(first);
  }
  out.SetLength(o);
}

}  // namespace

int EncodingCodeFromName(const char* name) {
  if (name == nullptr) return kEncodingShiftJIS;
  for (int code = 0; code < 5; ++code) {
    if (EqualsNoCase(name, kNames[code])) return code;
  }
  return kEncodingShiftJIS;
}

const char* EncodingNameFromCode(int code) {
  return code >= 0 && code < 5 ? kNames[code] : nullptr;
}

const char* DecodeEncodedText(const char* bytes, std::uint32_t length, int code,
                              EWideString& out) {
  // Checked before out is touched, and it leaves UTF-16 as the one code that can reach the default
  // case below.
  if (code < 0 || code > 4) return kInvalidEncodingMessage;
  if (bytes == nullptr) length = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  switch (code) {
    case kEncodingShiftJIS: DecodeShiftJIS(bytes, length, out); break;
    case kEncodingUTF8: DecodeUTF8(bytes, length, out); break;
    case kEncodingISO2022JP: DecodeISO2022JP(s, length, out); break;
    case kEncodingEUCJP: DecodeEUCJP(s, length, out); break;
    default: DecodeUTF16Bytes(s, length, out); break;
  }
  return nullptr;
}

bool DecodeUTF16ToWide(const char16_t* units, std::uint32_t count, EWideString& out) {
  // The limit also keeps count + 1 below from wrapping.
  if (count >= 0x80000000u) return false;
  if (units == nullptr) count = 0;
  // Nothing in out has been changed before this Reserve, which the unchanged-on-false rule depends
  // on; the length is not cut to 0 first as PrepareRoom does.
  if (count >= out.GetCapacity() || out.GetCapacity() == 0) {
    if (!out.Reserve(count + 1)) return false;
  }
  wchar_t* d = out.GetBuffer();
  std::uint32_t o = 0;
  for (std::uint32_t u = 0; u < count; ++u) {
    const std::uint32_t first = units[u];
    if (first >= 0xD800 && first <= 0xDBFF && u + 1 < count) {
      const std::uint32_t second = units[u + 1];
      if (second >= 0xDC00 && second <= 0xDFFF) {
        d[o++] = static_cast<wchar_t>(0x10000 + (first - 0xD800) * 0x400 + (second - 0xDC00));
        ++u;
        continue;
      }
    }
    d[o++] = static_cast<wchar_t>(first);
  }
  out.SetLength(o);
  return true;
}

void DecodeTextData(const char* bytes, std::uint32_t length, const char* name,
                    EWideString& out) {
  if (bytes == nullptr) length = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  // Marks are looked for only when no name is given; with a name their bytes go to the decoder
  // like the rest. From here on bytes and length move past the mark while s still points at it.
  if (name == nullptr && length >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    name = "utf-16";
    bytes += 2;
    length -= 2;
  } else if (name == nullptr && length >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
    name = "utf-8";
    bytes += 3;
    length -= 3;
  }
  int code;
  if (name != nullptr) {
    code = EncodingCodeFromName(name);
  } else {
    code = EString::DetectEncoding(EString::FromBytes(bytes, length));
  }
  // Bytes that fit nothing are read as Shift-JIS up to the first zero byte.
  const auto untilZero = [&] {
    // The length test also covers null bytes, whose length was set to 0 above, so memchr is not
    // handed a null pointer.
    const void* zero = length ? std::memchr(bytes, 0, length) : nullptr;
    return zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - bytes) : length;
  };
  // Only DetectEncoding can give a negative code, because the lookup by name falls back to 0.
  if (code < 0) {
    DecodeShiftJIS(bytes, untilZero(), out);
    return;
  }
  out.ReleaseBuffer();
  if (DecodeEncodedText(bytes, length, code, out) != nullptr) {
    DecodeShiftJIS(bytes, untilZero(), out);
  }
}

// --- EString members that encode and detect -------------------------------------------

int EString::DetectEncoding(const EString& text) {
  const std::uint32_t n = text.GetLength();
  if (n == 0) return kEncodingShiftJIS;
  const auto* s = reinterpret_cast<const unsigned char*>(text.GetText());
  // Each flag stays true until a byte rules its encoding out. The loop stops once fewer than two
  // are left, so a sole survivor wins without a look at the remaining bytes.
  bool sjis = true, utf8 = true, iso = true, euc = true;
  bool sjisSecond = false, eucOpen = false, escSeen = false;
  std::uint32_t utf8Pending = 0;
  for (std::uint32_t i = 0; i < n && (sjis + utf8 + iso + euc) >= 2; ++i) {
    const std::uint32_t b = s[i];
    if (b >= 0x80) {
      // ISO-2022-JP uses 7-bit bytes only.
      iso = false;
      if (b == 0x8E || b == 0x8F || b >= 0xA0) {
        // High bytes come in pairs in EUC-JP: the flag is true between the first and the second,
        // and an ASCII byte arriving then rules EUC-JP out.
        eucOpen = !eucOpen;
      } else {
        euc = false;
      }
      if (sjisSecond) {
        if (b >= 0xFD) sjis = false;
        sjisSecond = false;
      } else if (b >= 0xF0) {
        // Bytes 0xA0 to 0xDF match neither this test nor the next, as they stand alone and expect
        // no second byte.
        sjis = false;
      } else if (b < 0xA0 || b > 0xDF) {
        sjisSecond = true;
      }
      if (utf8) {
        if (utf8Pending == 0) {
          utf8Pending = UTF8Continuations(b);
        } else {
          --utf8Pending;
        }
      }
    } else {
      if (sjisSecond) {
        if (b < 0x40) sjis = false;
        sjisSecond = false;
      }
      if (eucOpen) {
        euc = false;
        eucOpen = false;
      }
      // An ASCII byte cannot fall inside a UTF-8 sequence.
      if (utf8Pending != 0) utf8 = false;
      if (b == 0x1B && iso && i + 2 < n && s[i + 1] == 0x24 && s[i + 2] == 0x42) escSeen = true;
    }
  }
  // Plain ASCII leaves iso true as well, so the escape sequence must have been seen.
  if (iso && escSeen) return kEncodingISO2022JP;
  // Has to come before the EUC-JP test, because plain ASCII leaves all three flags set and would
  // be reported as EUC-JP. The order of the tests also settles ties: E3 81 82 alone fits Shift-JIS
  // and UTF-8 and gives Shift-JIS, while a space after it rules Shift-JIS out and gives UTF-8.
  if (sjis && utf8 && euc) return kEncodingShiftJIS;
  if (euc) return kEncodingEUCJP;
  if (sjis) return kEncodingShiftJIS;
  if (utf8) return kEncodingUTF8;
  return -1;
}

namespace {

// ISO-2022-JP: runs of two-byte characters between ESC $ B and ESC ( B. Counts when dst is
// null; returns the bytes produced.
std::uint32_t EncodeISO2022JP(const wchar_t* w, std::uint32_t n, char* dst) {
  std::uint32_t o = 0;
  // Advances o even without a buffer, so the counting and writing passes agree.
  const auto put = [&](std::uint32_t b) {
    if (dst) dst[o] = static_cast<char>(b);
    ++o;
  };
  std::uint32_t i = 0;
  while (i < n) {
    const auto ch = static_cast<std::uint32_t>(w[i]);
    const std::uint32_t code = ch < 0x80 ? ch : WideToJisCode(ch);
    // Code 0 means "no mapping" only from 0x80 up; U+0000 has code 0 too and is written as a zero
    // byte.
    if (ch >= 0x80 && code == 0) {
      put('?');
      ++i;
    } else if (code < 0x100) {
      put(code);
      ++i;
    } else {
      put(0x1B), put('$'), put('B');
      // One pair of escapes serves a whole run: two kanji take 3 + 4 + 3 = 10 bytes.
      while (i < n) {
        const auto c = static_cast<std::uint32_t>(w[i]);
        const std::uint32_t jis = c < 0x80 ? c : WideToJisCode(c);
        // Leaves i on this character, so the outer loop handles it after the closing escape.
        if (jis < 0x100) break;
        put(jis >> 8), put(jis & 0xFF);
        ++i;
      }
      put(0x1B), put('('), put('B');
    }
  }
  return o;
}

std::uint32_t EncodeUTF16(const wchar_t* w, std::uint32_t n, char* dst) {
  std::uint32_t o = 0;
  const auto unit = [&](std::uint32_t u) {
    if (dst) {
      dst[o] = static_cast<char>(u & 0xFF);
      dst[o + 1] = static_cast<char>(u >> 8);
    }
    o += 2;
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto c = static_cast<std::uint32_t>(w[i]);
    if (c <= 0xFFFF) {
      unit(c);
    } else if (c <= 0x10FFFF) {
      // 0x1F600 gives 0xD800 + 0x3D and 0xDC00 + 0x200. The low half needs no subtraction because
      // 0x10000 is a multiple of 0x400. Values above 0x10FFFF produce no bytes.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + (c & 0x3FF));
    }
  }
  return o;
}

}  // namespace

const char* EString::StoreEncodedText(EString& out, const EWideString& text, int code) {
  if (code < 0 || code > 4) return kInvalidEncodingMessage;
  const wchar_t* w = text.GetText();
  const std::uint32_t n = text.GetLength();
  std::uint64_t size = 0;
  switch (code) {
    case kEncodingShiftJIS: size = WideToShiftJIS(w, n, nullptr, 0); break;
    case kEncodingUTF8: size = WideToUTF8(w, n, nullptr, 0); break;
    case kEncodingISO2022JP: size = EncodeISO2022JP(w, n, nullptr); break;
    case kEncodingEUCJP: size = WideToEUCJP(w, n, nullptr, 0); break;
    default: size = EncodeUTF16(w, n, nullptr); break;
  }
  if (size >= UINT32_MAX - 1) size = 0;  // beyond a 32-bit length: nothing fits
  const auto need = static_cast<std::uint32_t>(size);
  out.SetLength(0);
  // Null is returned here too, with the length already set to 0: the return value reports only
  // whether the code was valid.
  if ((out.GetCapacity() < need || out.GetCapacity() == 0) && !out.Reserve(need)) return nullptr;
  char* d = out.GetBuffer();
  std::uint32_t written = 0;
  switch (code) {
    case kEncodingShiftJIS: written = WideToShiftJIS(w, n, d, need); break;
    case kEncodingUTF8: written = WideToUTF8(w, n, d, need); break;
    // The two local encoders take no size limit, so a need of 0 must be caught here; after an
    // oversized count was reset to 0 they would otherwise write the whole text.
    case kEncodingISO2022JP: written = need ? EncodeISO2022JP(w, n, d) : 0; break;
    case kEncodingEUCJP: written = WideToEUCJP(w, n, d, need); break;
    default: written = need ? EncodeUTF16(w, n, d) : 0; break;
  }
  out.SetLength(written);
  return nullptr;
}
