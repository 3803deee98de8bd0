/*
 * Converts between byte strings and wide text in five encodings, and guesses the encoding of
 * unlabelled bytes. GetEncodingFromName and DetectTextEncoding yield the code on which EncodeText
 * and SString::DecodeText switch; both converters treat a code they have no case for as UTF-8.
 * Where a base routine converts the whole text, it runs twice, once to measure and once to write;
 * the other cases are walked unit by unit here. Both converters empty their result first, so a
 * refused input leaves it empty.
 */
#include "system/string/text_encoding.h"

#include <cstdlib>
#include <cstring>

#include "base/code_conversion.h"

namespace SSystem {

namespace {

constexpr uint32_t kCandidateShiftJIS = 1;
constexpr uint32_t kCandidateUTF8 = 2;
constexpr uint32_t kCandidateISO2022JP = 4;
constexpr uint32_t kCandidateEUCJP = 8;

int Candidates(uint32_t set) { return __builtin_popcount(set); }

// Continuation bytes announced by a UTF-8 lead byte (stray continuation bytes count as 1).
uint32_t Utf8Continuations(uint32_t b) {
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  if (b < 0xFE) return 5;
  return b == 0xFE ? 6 : 7;
}

uint64_t ByteLength(const uint8_t *bytes, int64_t length) {
  if (length >= 0) return static_cast<uint64_t>(length);
  return std::strlen(reinterpret_cast<const char *>(bytes));
}

bool Append(SByteArray &out, const uint8_t *bytes, uint32_t n) {
  if (!out.Reserve(static_cast<uint64_t>(out.count) + n)) return false;
  std::memcpy(out.items + out.count, bytes, n);
  out.count += n;
  return true;
}

}  // namespace

int32_t GetEncodingFromName(const wchar_t *name) {
  // The index of a name is the code returned, so the order must follow the values of TextEncoding.
  static const char *const kNames[] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"};
  if (name == nullptr) return kEncodingUnknown;
  for (int32_t code = 0; code < 5; ++code) {
    const char *expected = kNames[code];
    size_t i = 0;
    for (;; ++i) {
      wchar_t c = name[i];
      if (c >= L'A' && c <= L'Z') c += L'a' - L'A';
      // The terminators take part in the comparison: a shorter or longer name differs at the first
      // 0 and is never read past it.
      if (c != static_cast<wchar_t>(expected[i])) break;
      if (c == 0) return code;
    }
  }
  return kEncodingUnknown;
}

int32_t DetectTextEncoding(const uint8_t *bytes, int64_t length) {
  if (bytes == nullptr) return kEncodingUnknown;
  uint64_t n = ByteLength(bytes, length);
  if (n == 0) return kEncodingUTF8;
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return kEncodingUTF8;
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kEncodingUTF16;

  uint32_t set = kCandidateShiftJIS | kCandidateUTF8 | kCandidateISO2022JP | kCandidateEUCJP;
  bool sjisSecond = false;
  uint32_t utf8Pending = 0;
  bool eucOpen = false;
  bool escapeSeen = false;
  // Each byte strikes out the encodings it cannot belong to. The scan stops once fewer than two
  // remain, so a sole survivor is accepted without a look at the remaining bytes.
  for (uint64_t i = 0; i < n && Candidates(set) >= 2; ++i) {
    uint32_t b = bytes[i];
    if (b >= 0x80) {
      set &= ~kCandidateISO2022JP;
      // EUC-JP high bytes come in pairs: eucOpen is set between the first and the second, and an
      // ASCII byte met there rules the encoding out.
      if (b == 0x8E || b == 0x8F || b >= 0xA0) {
        eucOpen = !eucOpen;
      } else {
        set &= ~kCandidateEUCJP;
      }
      // Shift_JIS leads are 0x80-0x9F and 0xE0-0xEF here; 0xA0-0xDF stand alone. The second byte
      // may be 0x40-0xFC, which takes in the ASCII letters, so among ASCII bytes only one below
      // 0x40 rules it out.
      if (!sjisSecond) {
        if (b >= 0xF0) set &= ~kCandidateShiftJIS;
        if (b < 0xA0 || b >= 0xE0) sjisSecond = true;
      } else {
        if (b >= 0xFD) set &= ~kCandidateShiftJIS;
        sjisSecond = false;
      }
      if (set & kCandidateUTF8) {
        // Counts down the continuation bytes still due: for E3 81 82 it goes 2, 1, 0. An ASCII
        // byte before 0 rules out UTF-8.
        if (utf8Pending > 0) {
          --utf8Pending;
        } else {
          utf8Pending = Utf8Continuations(b);
        }
      }
    } else {
      if (sjisSecond) {
        if (b < 0x40) set &= ~kCandidateShiftJIS;
        sjisSecond = false;
      }
      if (eucOpen) {
        set &= ~kCandidateEUCJP;
        eucOpen = false;
      }
      if (utf8Pending > 0) set &= ~kCandidateUTF8;
      if (b == 0x1B && (set & kCandidateISO2022JP) && i + 2 < n && bytes[i + 1] == 0x24 &&
          bytes[i + 2] == 0x42) {
        escapeSeen = true;
      }
    }
  }
  // Only bytes below 0x80 leave ISO-2022-JP in the set, and a text of those strikes out nothing
  // else either, so the escape sequence alone tells it from plain ASCII.
  if ((set & kCandidateISO2022JP) && escapeSeen) return kEncodingISO2022JP;
  const uint32_t kAmbiguous = kCandidateShiftJIS | kCandidateUTF8 | kCandidateEUCJP;
  // Nothing was decided: "abc" keeps all four bits (15), and high bytes that suit the other three
  // leave 11.
  if (set == kAmbiguous || set == (kAmbiguous | kCandidateISO2022JP)) return kEncodingUTF8;
  if (set & kCandidateEUCJP) return kEncodingEUCJP;
  // Shift_JIS goes before UTF-8 because its pairs can also satisfy the UTF-8 count: 82 A0 0A
  // leaves both, 0x82 having announced one byte to follow.
  if (set & kCandidateShiftJIS) return kEncodingShiftJIS;
  if (set & kCandidateUTF8) return kEncodingUTF8;
  return kEncodingUnknown;
}

uint32_t EncodeText(SByteArray &out, int32_t code, const wchar_t *text, int64_t length) {
  out.count = 0;
  if (text == nullptr) return 0;
  uint64_t n = length < 0 ? WideTextLength(text) : static_cast<uint64_t>(length);
  // A lone two-byte character in ISO-2022-JP costs 3 + 2 + 3 = 8 bytes; with this limit even a
  // text made up of those keeps its byte count within 32 bits.
  if (n > UINT32_MAX / 8) return 0;  // no encoding could be held
  uint32_t chars = static_cast<uint32_t>(n);
  switch (code) {
    case kEncodingShiftJIS:
    case kEncodingEUCJP: {
      auto convert = code == kEncodingShiftJIS ? WideToShiftJIS : WideToEUCJP;
      uint32_t bytes = convert(text, chars, nullptr, 0);
      if (!out.Reserve(bytes)) return 0;
      out.count = convert(text, chars, reinterpret_cast<char *>(out.items), bytes);
      return out.count;
    }
    case kEncodingISO2022JP: {
      static const uint8_t kToDouble[] = {0x1B, 0x24, 0x42};
      static const uint8_t kToSingle[] = {0x1B, 0x28, 0x42};
      uint32_t i = 0;
      while (i < chars) {
        uint32_t c = static_cast<uint32_t>(text[i]) & 0xFFFF;
        uint32_t mapped = c < 0x80 ? c : WideToJisCode(c);
        // 0 means that no JIS code exists, except for U+0000, which stands for itself.
        if (mapped == 0 && c != 0) mapped = '?';
        if (mapped < 0x100) {
          uint8_t byte = static_cast<uint8_t>(mapped);
          if (!Append(out, &byte, 1)) return out.count;
          ++i;
          continue;
        }
        // A run of two-byte characters, closed in the ASCII state.
        if (!Append(out, kToDouble, 3)) return out.count;
        // The first character is already known to be two-byte, so each run consumes at least one
        // and the outer loop advances. A character without a code ends the run too, which puts its
        // '?' in the ASCII state. U+3042 then A gives 1B 24 42 24 22 1B 28 42 41.
        while (i < chars) {
          uint32_t d = static_cast<uint32_t>(text[i]) & 0xFFFF;
          uint32_t jis = d < 0x80 ? d : WideToJisCode(d);
          if (jis < 0x100) break;
          uint8_t pair[2] = {static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis)};
          if (!Append(out, pair, 2)) return out.count;
          ++i;
        }
        if (!Append(out, kToSingle, 3)) return out.count;
      }
      return out.count;
    }
    case kEncodingUTF16: {
      if (!out.Reserve(2 * (static_cast<uint64_t>(chars) + 1))) return 0;
      out.items[0] = 0xFF;
      out.items[1] = 0xFE;
      for (uint32_t i = 0; i < chars; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        out.items[2 + 2 * i] = static_cast<uint8_t>(c);
        out.items[3 + 2 * i] = static_cast<uint8_t>(c >> 8);
      }
      out.count = 2 * (chars + 1);
      return out.count;
    }
    default: {
      uint32_t bytes = WideToUTF8(text, chars, nullptr, 0);
      if (!out.Reserve(bytes)) return 0;
      out.count = WideToUTF8(text, chars, reinterpret_cast<char *>(out.items), bytes);
      return out.count;
    }
  }
}

uint32_t SString::DecodeText(int32_t code, const uint8_t *bytes, int64_t length) {
  AssignUTF16(u"", 0);
  if (bytes == nullptr) return 0;
  uint64_t n64 = ByteLength(bytes, length);
  if (n64 > kWholeText - 1) return 0;
  uint32_t n = static_cast<uint32_t>(n64);
  const char *text = reinterpret_cast<const char *>(bytes);
  switch (code) {
    case kEncodingShiftJIS: {
      uint32_t chars = ShiftJISToWide(text, n, nullptr, 0);
      // The extra element keeps the request above zero, where malloc may return null and an empty
      // text would look like a failure.
      auto *wide = static_cast<wchar_t *>(std::malloc((static_cast<size_t>(chars) + 1) * sizeof(wchar_t)));
      if (wide == nullptr) return 0;
      chars = ShiftJISToWide(text, n, wide, chars);
      AssignWide(wide, chars);
      std::free(wide);
      break;
    }
    case kEncodingISO2022JP: {
      // At most one unit per byte.
      if (!ReserveText(n)) return 0;
      uint32_t out = 0;
      bool doubleByte = false;
      uint32_t i = 0;
      while (i < n) {
        uint32_t b = bytes[i];
        // An escape is recognised only when its three bytes are all present; it switches the state
        // and yields no text. Any other 0x1B is handled as data.
        if (b == 0x1B && i + 2 < n) {
          uint32_t b1 = bytes[i + 1], b2 = bytes[i + 2];
          if (b1 == 0x28 && (b2 == 0x42 || b2 == 0x4A)) {
            doubleByte = false;
            i += 3;
            continue;
          }
          if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42)) {
            doubleByte = true;
            i += 3;
            continue;
          }
        }
        if (!doubleByte) {
          items[out++] = static_cast<char16_t>(b);
          ++i;
          continue;
        }
        if (i + 1 >= n) break;  // a lone last byte
        uint32_t jis = (b << 8) | bytes[i + 1];
        items[out++] = static_cast<char16_t>(jis < 0x80 ? jis : JisCodeToWide(jis));
        i += 2;
      }
      Terminate(out);
      break;
    }
    case kEncodingEUCJP: {
      if (!ReserveText(n)) return 0;
      uint32_t out = 0;
      uint32_t i = 0;
      while (i < n) {
        uint32_t b = bytes[i];
        if (b < 0x80 || i + 1 >= n) {
          items[out++] = static_cast<char16_t>(b);
          ++i;
          continue;
        }
        uint32_t second = bytes[i + 1];
        i += 2;
        uint32_t jis;
        bool passLow;
        if (b == 0x8E) {
          jis = second;
          passLow = true;
        } else if (second >= 0xA0) {
          // Clears the high bit of both bytes to get the JIS code: A4 A2 becomes 0x2422.
          jis = ((b << 8) | second) - 0x8080;
          passLow = true;
        } else {
          jis = (b << 8) | second;
          passLow = false;
        }
        items[out++] = static_cast<char16_t>(passLow && jis < 0x80 ? jis : JisCodeToWide(jis));
      }
      Terminate(out);
      break;
    }
    case kEncodingUTF16: {
      if (n < 2) break;
      uint32_t start = bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
      // An odd last byte is dropped: 5 bytes with a mark give (5 - 2) / 2 = 1 unit.
      uint32_t units = (n - start) / 2;
      if (!ReserveText(units)) return 0;
      for (uint32_t i = 0; i < units; ++i) {
        items[i] = static_cast<char16_t>(bytes[start + 2 * i] | (bytes[start + 2 * i + 1] << 8));
      }
      Terminate(units);
      break;
    }
    default: {
      uint32_t start = n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
      uint32_t chars = UTF8ToWide(nullptr, 0, text + start, n - start);
      auto *wide = static_cast<wchar_t *>(std::malloc((static_cast<size_t>(chars) + 1) * sizeof(wchar_t)));
      if (wide == nullptr) return 0;
      chars = UTF8ToWide(wide, chars, text + start, n - start);
      AssignWide(wide, chars);
      std::free(wide);
      break;
    }
  }
  return count;
}

}  // namespace SSystem
