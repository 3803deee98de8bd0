#include "rxs2/core/rxs_number_reader.h"

#include <cstring>

namespace RXS {

namespace {

constexpr char16_t kRemoved = 0xFFFF;

char16_t Peek(const char16_t *&p) {
  while (*p == kRemoved) ++p;
  return *p;
}

bool IsSpace(char16_t c) { return c == 32 || (c >= 9 && c <= 13); }

void SkipSpace(const char16_t *&p) {
  while (*p == kRemoved || IsSpace(*p)) ++p;
}

bool IsIdentifierUnit(char16_t c) {
  return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c > 255;
}

// Takes the word when it stands at the cursor and no identifier unit follows it.
bool TakeWord(const char16_t *&cursor, const char16_t *word) {
  const char16_t *p = cursor;
  for (; *word; ++word) {
    if (Peek(p) != *word) return false;
    ++p;
  }
  if (IsIdentifierUnit(Peek(p))) return false;
  cursor = p;
  return true;
}

double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Decimal digits with an optional sign, kept within a range no exponent needs to pass.
int64_t ReadExponent(const char16_t *&p) {
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  int64_t e = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if (e < 1000000) e = e * 10 + (*p - u'0');
  return negative ? -e : e;
}

double RadixReal(const std::u16string &text, DigitFunction digit, int bits) {
  uint64_t m = 0;
  int n = 0;
  int64_t x = 0;
  bool afterPoint = false;
  const char16_t *p = text.c_str();
  for (; *p; ++p) {
    if (*p == u'.') {
      afterPoint = true;
      continue;
    }
    if (*p == u'p' || *p == u'P') {
      ++p;
      x += ReadExponent(p);
      break;
    }
    int v = digit(*p);
    if (v < 0) break;
    if (n == 0) {
      for (int k = bits - 1; k >= 0; --k) {
        if (afterPoint) --x;
        if (v & (1 << k)) {
          m = uint64_t(v) << (63 - k);
          n = k + 1;
          if (!afterPoint) x = k;
          break;
        }
      }
    } else {
      if (n + bits <= 63) {
        m |= uint64_t(v) << (64 - n - bits);
        n += bits;
      }
      if (!afterPoint) x += bits;
    }
  }
  if (m == 0 || x < -1022) return 0.0;
  if (x >= 1024) return FromBits(0x7FF0000000000000ull);
  return FromBits(uint64_t(x + 1023) << 52 | ((m >> 11) & ((uint64_t(1) << 52) - 1)));
}

}  // namespace

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
int OctalDigitValue(char16_t c) { return c >= u'0' && c <= u'7' ? c - u'0' : -1; }
int DecimalDigitValue(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }
int BinaryDigitValue(char16_t c) { return c == u'0' || c == u'1' ? c - u'0' : -1; }

bool CollectNumberText(DigitFunction digit, const char16_t exponentLetters[2], const char16_t *&cursor,
                       std::u16string &text, bool &isReal) {
  text.clear();
  isReal = false;
  bool point = false, exponent = false;
  for (;;) {
    char16_t c = Peek(cursor);
    if (c == 0) break;
    if (digit(c) >= 0) {
      text += c;
    } else if (c == u'.' && !point) {
      point = true;
      text += c;
    } else if (c == exponentLetters[0] || c == exponentLetters[1]) {
      exponent = true;
      text += c;
      ++cursor;
      break;
    } else {
      break;
    }
    ++cursor;
  }
  if (exponent) {
    SkipSpace(cursor);
    char16_t c = Peek(cursor);
    if (c == u'+' || c == u'-') {
      text += c;
      ++cursor;
      SkipSpace(cursor);
    }
    while ((c = Peek(cursor)) >= u'0' && c <= u'9') {
      text += c;
      ++cursor;
    }
  }
  isReal = point || exponent;
  return !text.empty();
}

bool ReadRadixNumber(tRXSVariant &result, const char16_t *&cursor, DigitFunction digit, int bits) {
  static const char16_t kLetters[2] = {u'P', u'p'};
  std::u16string text;
  bool isReal;
  if (!CollectNumberText(digit, kLetters, cursor, text, isReal)) return false;
  if (isReal) {
    result.SetReal(RadixReal(text, digit, bits));
    return true;
  }
  uint64_t v = 0;
  for (char16_t c : text) v = (v << bits) + uint64_t(digit(c));
  result.SetInteger(int64_t(v));
  return true;
}

bool ReadNumberLiteral(tRXSVariant &result, const char16_t *&cursor) {
  bool negate = false;
  char16_t c = Peek(cursor);
  bool decimalOnly = false;
  if (c == u'-' || c == u'+') {
    negate = c == u'-';
    ++cursor;
    SkipSpace(cursor);
    c = Peek(cursor);
    if (c == 0) return false;
    decimalOnly = c > 255;
  }
  bool read = false;
  if (!decimalOnly) {
    if (TakeWord(cursor, u"true")) {
      result.SetInteger(1);
      read = true;
    } else if (TakeWord(cursor, u"false")) {
      result.SetInteger(0);
      read = true;
    } else if (TakeWord(cursor, u"NaN")) {
      result.SetReal(FromBits(0x7FF8000000000000ull));
      read = true;
    } else if (TakeWord(cursor, u"Infinity")) {
      result.SetReal(FromBits(0x7FF0000000000000ull));
      read = true;
    } else if (c == u'0') {
      const char16_t *afterZero = cursor + 1;
      char16_t next = Peek(afterZero);
      if (next == 0) {
        cursor = afterZero;
        result.SetInteger(0);
        read = true;
      } else if (next == u'b' || next == u'B' || next == u'x' || next == u'X') {
        cursor = afterZero + 1;
        if (Peek(cursor) == 0) return false;
        bool hex = next == u'x' || next == u'X';
        if (!ReadRadixNumber(result, cursor, hex ? HexDigitValue : BinaryDigitValue, hex ? 4 : 1)) return false;
        read = true;
      } else if (next == u'p' || next == u'P') {
        return false;
      } else if (next != u'.' && next != u'e' && next != u'E') {
        if (!ReadRadixNumber(result, cursor, OctalDigitValue, 3)) return false;
        read = true;
      }
    }
  }
  if (!read) {
    static const char16_t kLetters[2] = {u'E', u'e'};
    std::u16string text;
    bool isReal;
    if (!CollectNumberText(DecimalDigitValue, kLetters, cursor, text, isReal)) return false;
    if (isReal) {
      result.SetReal(StringToReal(text.c_str(), nullptr));
    } else {
      uint64_t v = 0;
      for (char16_t d : text) v = v * 10 + uint64_t(d - u'0');
      result.SetInteger(int64_t(v));
    }
  }
  if (negate) {
    if (result.Type() == tRXSVariant::kInteger)
      result.SetInteger(int64_t(0 - uint64_t(result.Integer())));
    else
      result.Negate();
  }
  return true;
}

}  // namespace RXS
