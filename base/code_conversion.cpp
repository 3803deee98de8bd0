#include "base/code_conversion.h"

#include <cwchar>
#include <cstring>

#include "base/jis_code_tables.h"

namespace {

constexpr wchar_t kQuestion = L'?';

std::uint32_t ByteLength(const char* src, std::uint32_t length) {
  if (length != kWholeText) return src ? length : 0;
  return src ? static_cast<std::uint32_t>(std::strlen(src)) + 1 : 0;
}

std::uint32_t WideLength(const wchar_t* src, std::uint32_t length) {
  if (length != kWholeText) return src ? length : 0;
  return src ? static_cast<std::uint32_t>(std::wcslen(src)) + 1 : 0;
}

// Shift-JIS lead and trail bytes to a JIS row/cell code, by the Shift-JIS arithmetic.
inline std::uint32_t ShiftJISPairToJis(std::uint32_t lead, std::uint32_t trail) {
  const std::uint32_t t = trail >= 0x80 ? trail - 1 : trail;
  const std::uint32_t b = (2 * (lead >= 0xA0 ? lead + 0x40 : lead)) & 0xFF;
  if (t >= 0x9E) return ((b + 0x20) & 0xFF) << 8 | ((t - 0x7D) & 0xFF);
  return ((b + 0x1F) & 0xFF) << 8 | ((t - 0x1F) & 0xFF);
}

inline wchar_t LookupPair(std::uint32_t code) {
  const std::uint32_t row = code >> 8, cell = code & 0xFF;
  if (row < BSLJisTables::kRowFirst || row > BSLJisTables::kRowLast ||
      cell < BSLJisTables::kCellFirst || cell > BSLJisTables::kCellLast) {
    return kQuestion;
  }
  const std::uint32_t cp =
      BSLJisTables::kJisToUnicode[(row - BSLJisTables::kRowFirst) * BSLJisTables::kCells +
                                  (cell - BSLJisTables::kCellFirst)];
  return cp ? static_cast<wchar_t>(cp) : kQuestion;
}

inline wchar_t SingleByte(std::uint32_t b) {
  if (b < 0x80) return static_cast<wchar_t>(b);
  const std::uint32_t cp = BSLJisTables::JisToUnicode(b);
  return cp ? static_cast<wchar_t>(cp) : kQuestion;
}

// Writes up to `n` bytes while there is room; returns the new output count.
inline std::uint32_t PutBytes(char* dst, std::uint32_t capacity, std::uint32_t out,
                              const unsigned char* bytes, std::uint32_t n) {
  if (dst == nullptr) return out + n;
  for (std::uint32_t i = 0; i < n && out < capacity; ++i) dst[out++] = static_cast<char>(bytes[i]);
  return out;
}

// Every two-byte Shift-JIS code (lead 0x80-0xFF) decoded, built once on first use.
const std::uint16_t* ShiftJISPairTable() {
  static const std::uint16_t* const table = [] {
    static std::uint16_t pairs[0x80 * 0x100];
    for (std::uint32_t lead = 0x80; lead <= 0xFF; ++lead) {
      for (std::uint32_t trail = 0; trail <= 0xFF; ++trail) {
        pairs[(lead - 0x80) << 8 | trail] =
            static_cast<std::uint16_t>(LookupPair(ShiftJISPairToJis(lead, trail)));
      }
    }
    return pairs;
  }();
  return table;
}

}  // namespace

std::uint32_t JisCodeToWide(std::uint32_t code) {
  if (code < 0x100) return static_cast<std::uint32_t>(SingleByte(code));
  return static_cast<std::uint32_t>(LookupPair(code));
}

std::uint32_t WideToJisCode(std::uint32_t ch) {
  if (ch < 0x80) return ch;
  return BSLJisTables::UnicodeToJis(ch);
}

std::uint32_t ShiftJISToWide(const char* src, std::uint32_t srcLength, wchar_t* dst,
                             std::uint32_t capacity) {
  const std::uint32_t n = ByteLength(src, srcLength);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  std::uint32_t out = 0;
  std::uint32_t i = 0;
  if (dst != nullptr && capacity >= n) {
    // Room for every character (never more characters than bytes): no capacity checks,
    // and one lookup per pair in the direct table.
    const std::uint16_t* pairs = ShiftJISPairTable();
    while (i < n) {
      if (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          for (int k = 0; k < 8; ++k) dst[out + k] = static_cast<wchar_t>(s[i + k]);
          i += 8;
          out += 8;
          continue;
        }
      }
      const std::uint32_t b = s[i];
      if (b < 0x80) {
        dst[out++] = static_cast<wchar_t>(b);
        ++i;
      } else if (IsShiftJISLeadByte(static_cast<unsigned char>(b))) {
        if (i + 1 < n) {
          dst[out++] = static_cast<wchar_t>(pairs[(b - 0x80) << 8 | s[i + 1]]);
          i += 2;
        } else {
          dst[out++] = kQuestion;
          ++i;
        }
      } else {
        dst[out++] = SingleByte(b);
        ++i;
      }
    }
    return out;
  }
  if (dst != nullptr) {
    while (i < n && out < capacity) {
      const std::uint32_t b = s[i];
      if (b < 0x80) {
        dst[out++] = static_cast<wchar_t>(b);
        ++i;
      } else if (IsShiftJISLeadByte(static_cast<unsigned char>(b))) {
        // A lead byte at the very end of the source has no trail inside it: it reads as
        // a lone '?' rather than borrowing the byte after the source.
        if (i + 1 >= n) {
          dst[out++] = kQuestion;
          ++i;
        } else {
          dst[out++] = LookupPair(ShiftJISPairToJis(b, s[i + 1]));
          i += 2;
        }
      } else {
        dst[out++] = SingleByte(b);
        ++i;
      }
    }
    return out;
  }
  while (i < n) {
    i += (IsShiftJISLeadByte(s[i]) && i + 1 < n) ? 2 : 1;
    ++out;
  }
  return out;
}

std::uint32_t WideToShiftJIS(const wchar_t* src, std::uint32_t srcLength, char* dst,
                             std::uint32_t capacity) {
  const std::uint32_t n = WideLength(src, srcLength);
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (dst != nullptr && out >= capacity) break;
    const auto ch = static_cast<std::uint32_t>(src[i]);
    unsigned char bytes[2];
    std::uint32_t count = 1;
    if (ch < 0x80) {
      bytes[0] = static_cast<unsigned char>(ch);
    } else {
      const std::uint32_t code = BSLJisTables::UnicodeToJis(ch);
      if (code == 0) {
        bytes[0] = '?';
      } else if (code < 0x100) {
        bytes[0] = static_cast<unsigned char>(code);
      } else {
        const std::uint32_t row = code >> 8, cell = code & 0xFF;
        const std::uint32_t d = (row + 0x1DF) >> 1;
        std::uint32_t lead = (d - 0x7F) & 0xFF;
        if (lead >= 0xA0) lead = (d - 0x3F) & 0xFF;
        std::uint32_t trail = (row & 1) ? cell + 0x1F : cell + 0x7D;
        if (trail >= 0x7F) ++trail;
        bytes[0] = static_cast<unsigned char>(lead);
        bytes[1] = static_cast<unsigned char>(trail);
        count = 2;
      }
    }
    out = PutBytes(dst, capacity, out, bytes, count);
  }
  return out;
}

std::uint32_t WideToEUCJP(const wchar_t* src, std::uint32_t srcLength, char* dst,
                          std::uint32_t capacity) {
  const std::uint32_t n = WideLength(src, srcLength);
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (dst != nullptr && out >= capacity) break;
    const auto ch = static_cast<std::uint32_t>(src[i]);
    unsigned char bytes[2];
    std::uint32_t count = 1;
    if (ch < 0x80) {
      bytes[0] = static_cast<unsigned char>(ch);
    } else {
      const std::uint32_t code = BSLJisTables::UnicodeToJis(ch);
      if (code == 0) {
        bytes[0] = '?';
      } else if (code >= 0x100) {
        bytes[0] = static_cast<unsigned char>((code >> 8) | 0x80);
        bytes[1] = static_cast<unsigned char>((code & 0xFF) | 0x80);
        count = 2;
      } else if (code >= 0xA0 && code <= 0xDF) {
        bytes[0] = 0x8E;
        bytes[1] = static_cast<unsigned char>(code);
        count = 2;
      } else {
        bytes[0] = static_cast<unsigned char>(code);
      }
    }
    out = PutBytes(dst, capacity, out, bytes, count);
  }
  return out;
}

namespace {

// Continuation bytes announced by a non-ASCII byte, from its bits 0x20..0x02 alone.
constexpr std::uint8_t ContinuationCount(std::uint32_t b) {
  if ((b & 0x20) == 0) return 1;
  if ((b & 0x10) == 0) return 2;
  if ((b & 0x08) == 0) return 3;
  if ((b & 0x04) == 0) return 4;
  if ((b & 0x02) == 0) return 5;
  if ((b & 0x01) == 0) return 6;
  return 7;
}

}  // namespace

namespace {

// One sequence at s[i] by the lead-byte rule: any continuation values, cut at the end.
inline std::uint32_t DecodeUTF8Sequence(const unsigned char* s, std::uint32_t n,
                                        std::uint32_t& i) {
  std::uint32_t b = s[i++];
  if (b < 0x80) return b;
  const std::uint32_t k = ContinuationCount(b);
  std::uint32_t value = k == 7 ? b : (k == 6 ? 0 : (b & ((1u << (6 - k)) - 1)));
  for (std::uint32_t c = 0; c < k && i < n; ++c) value = (value << 6) + (s[i++] & 0x3F);
  return value;
}

}  // namespace

std::uint32_t UTF8ToWide(wchar_t* dst, std::uint32_t capacity, const char* src,
                         std::uint32_t srcLength) {
  const std::uint32_t n = ByteLength(src, srcLength);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  std::uint32_t out = 0;
  std::uint32_t i = 0;
  if (dst == nullptr) {
    while (i < n) {
      const std::uint32_t b = s[i];
      i += b < 0x80 ? 1 : 1 + ContinuationCount(b);
      ++out;
    }
    // A sequence cut by the end still counts once; the index may have run past n.
    return out;
  }
  if (capacity >= n) {
    // Room for every character (never more characters than bytes): no capacity checks.
    while (i < n) {
      if (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          for (int k = 0; k < 8; ++k) dst[out + k] = static_cast<wchar_t>(s[i + k]);
          i += 8;
          out += 8;
          continue;
        }
      }
      const std::uint32_t b = s[i];
      if (b < 0x80) {
        dst[out++] = static_cast<wchar_t>(b);
        ++i;
      } else if ((b & 0xF0) == 0xE0 && i + 2 < n) {
        dst[out++] = static_cast<wchar_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3Fu) << 6 |
                                          (s[i + 2] & 0x3Fu));
        i += 3;
      } else if ((b & 0xE0) == 0xC0 && i + 1 < n) {
        dst[out++] = static_cast<wchar_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3Fu));
        i += 2;
      } else {
        dst[out++] = static_cast<wchar_t>(DecodeUTF8Sequence(s, n, i));
      }
    }
    return out;
  }
  while (i < n && out < capacity) dst[out++] = static_cast<wchar_t>(DecodeUTF8Sequence(s, n, i));
  return out;
}

std::uint32_t WideToUTF8(const wchar_t* src, std::uint32_t srcLength, char* dst,
                         std::uint32_t capacity) {
  const std::uint32_t n = WideLength(src, srcLength);
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (dst != nullptr && out >= capacity) break;
    const auto v = static_cast<std::uint32_t>(src[i]);
    unsigned char bytes[6];
    std::uint32_t count;
    if (v < 0x80) {
      bytes[0] = static_cast<unsigned char>(v);
      count = 1;
    } else {
      std::uint32_t k;
      unsigned char lead;
      if (v < 0x800) {
        k = 1, lead = 0xC0;
      } else if (v < 0x10000) {
        k = 2, lead = 0xE0;
      } else if (v < 0x200000) {
        k = 3, lead = 0xF0;
      } else if (v < 0x4000000) {
        k = 4, lead = 0xF8;
      } else {
        // Values from 0x80000000 arise only from malformed UTF-8; they keep their low
        // 31 bits, like the six-byte form of 0x7FFFFFFF.
        k = 5, lead = 0xFC;
      }
      const std::uint32_t w = k == 5 ? (v & 0x7FFFFFFF) : v;
      bytes[0] = static_cast<unsigned char>(lead | (w >> (6 * k)));
      for (std::uint32_t c = 1; c <= k; ++c) {
        bytes[c] = static_cast<unsigned char>(0x80 | ((w >> (6 * (k - c))) & 0x3F));
      }
      count = k + 1;
    }
    out = PutBytes(dst, capacity, out, bytes, count);
  }
  return out;
}
