// Number and string literals, in the C notation read here and in the basic notation read by
// the source stream's own number readers.
#include <cmath>

#include "base/decimal_real.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

constexpr char kBadIntegerCharacter[] = "整数リテラルに不正な文字が含まれています。";
constexpr char kQuoteMismatch[] = "コンパイル内部エラー：文字列リテラルの開始記号が一致しません。";
constexpr char kQuoteNotClosed[] = "文字列がクォーテーションで閉じられていません。";

bool IsDecimal(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Skips blanks and a run of signs (each followed by blanks); true when the sign is negative.
bool SkipSigns(BVSSourceStream& s) {
  bool negative = false;
  s.PassSpace();
  while (s.PeekChar() == L'+' || s.PeekChar() == L'-') {
    if (s.PeekChar() == L'-') negative = !negative;
    s.SetPosition(s.GetPosition() + 1);
    s.PassSpace();
  }
  return negative;
}

void Advance(BVSSourceStream& s) { s.SetPosition(s.GetPosition() + 1); }

// Whether the text from the position (blanks passed) is a run of decimal digits that no
// letter, digit or point follows. The stream's number reader takes such a run as a plain
// decimal number (radix 0) without a point, so neither needs to be found out by reading it.
bool IsPlainDecimalRun(const BVSSourceStream& s) {
  const wchar_t* const text = s.GetText();
  const std::uint32_t length = s.GetLength();
  std::uint32_t p = s.GetPosition();
  while (p < length && static_cast<std::uint32_t>(text[p]) <= 32) ++p;
  if (p >= length || !IsDecimal(text[p])) return false;
  while (p < length && IsDecimal(text[p])) ++p;
  if (p >= length) return true;
  const wchar_t after = text[p];
  return after != L'.' && !(after >= L'A' && after <= L'Z') && !(after >= L'a' && after <= L'z');
}

// Reads a plain decimal run (IsPlainDecimalRun) as the stream's integer reader reads it in
// radix 10: spaces passed, the digits' value wrapped to 64 bits, the position after the last
// digit (what follows is no digit of radix 10 and no radix letter). False, the position
// unmoved, for any other text.
bool ReadPlainDecimalRun(BVSSourceStream& s, std::int64_t* value) {
  const wchar_t* const text = s.GetText();
  const std::uint32_t length = s.GetLength();
  std::uint32_t p = s.GetPosition();
  while (p < length && static_cast<std::uint32_t>(text[p]) <= 32) ++p;
  if (p >= length || !IsDecimal(text[p])) return false;
  std::uint64_t n = 0;
  for (; p < length && IsDecimal(text[p]); ++p) n = n * 10 + static_cast<std::uint64_t>(text[p] - L'0');
  if (p < length) {
    const wchar_t after = text[p];
    if (after == L'.' || (after >= L'A' && after <= L'Z') || (after >= L'a' && after <= L'z')) return false;
  }
  s.SetPosition(p);
  *value = static_cast<std::int64_t>(n);
  return true;
}

std::int32_t DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

std::int32_t BVSCompiler::ProbeNumberLiteral(BVSSourceStream& stream, bool* isReal) {
  const std::uint32_t start = stream.GetPosition();
  *isReal = false;
  std::int32_t radix = -1;
  if ((Options & kCStyleNumber) != 0) {
    SkipSigns(stream);
    if (!stream.IsAtEnd()) {
      const wchar_t c = stream.PeekChar();
      const std::uint32_t at = stream.GetPosition();
      const wchar_t next = at + 1 < stream.GetLength() ? stream.GetText()[at + 1] : 0;
      if (c == L'0' && (next == L'x' || next == L'X')) {
        radix = 16;
      } else if (IsDecimal(c)) {
        for (std::uint32_t k = at + 1; k < stream.GetLength(); ++k) {
          const wchar_t d = stream.GetText()[k];
          if (d == L'.' || d == L'E' || d == L'e') {
            *isReal = true;
            break;
          }
          if (!IsDecimal(d)) break;
        }
        radix = c == L'0' && !*isReal ? 8 : 10;
      }
    }
  } else {
    stream.PassSpace();
    const std::uint32_t literalStart = stream.GetPosition();
    // Only a sign, a point or a digit can start a number: most words are settled here.
    const wchar_t first = stream.PeekChar();
    if (IsDecimal(first) && IsPlainDecimalRun(stream)) {
      stream.SetPosition(start);
      return 0;
    }
    if (first == L'-' || first == L'+' || first == L'.' || (first >= L'0' && first <= L'9')) {
      radix = stream.GetNumberRadix();
    }
    if (radix >= 0) {
      // A plain decimal number (0) would only be detected again as one.
      stream.ReadRealNumber(radix == 0 ? 10 : radix);
      for (std::uint32_t k = literalStart; k < stream.GetPosition() && k < stream.GetLength(); ++k) {
        if (stream.GetText()[k] == L'.') *isReal = true;
      }
    }
  }
  stream.SetPosition(start);
  return radix;
}

const char* BVSCompiler::ReadIntegerLiteral(std::int64_t* value, BVSSourceStream& stream, std::int32_t radix) {
  if ((Options & kCStyleNumber) == 0) {
    // Radix 0 has the reader find the radix again; for a plain decimal run it finds 10, and
    // the run is read here as that reader reads it.
    if (radix == 0 && ReadPlainDecimalRun(stream, value)) return nullptr;
    *value = stream.ReadLongInteger(radix);
    return nullptr;
  }
  const bool negative = SkipSigns(stream);
  if (stream.PeekChar() == L'0') {
    Advance(stream);
    if (stream.PeekChar() == L'x' || stream.PeekChar() == L'X') Advance(stream);
  }
  std::uint64_t sum = 0;
  for (std::int32_t digit; !stream.IsAtEnd() && (digit = DigitValue(stream.PeekChar())) >= 0; Advance(stream)) {
    if (digit >= radix) return kBadIntegerCharacter;
    sum = sum * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  const wchar_t suffix = stream.PeekChar();
  if (suffix == L'U') {
    Advance(stream);
    if (stream.PeekChar() == L'L' || stream.PeekChar() == L'l') Advance(stream);
  } else if (suffix == L'L' || suffix == L'l') {
    Advance(stream);
  }
  *value = static_cast<std::int64_t>(negative ? 0 - sum : sum);
  return nullptr;
}

const char* BVSCompiler::ReadRealLiteral(double* value, BVSSourceStream& stream, std::int32_t radix) {
  if ((Options & kCStyleNumber) == 0) {
    *value = stream.ReadRealNumber(radix);
    return nullptr;
  }
  const bool negative = SkipSigns(stream);
  double sum = 0, divisor = 1;
  bool fraction = false;
  // Decimal digits give the nearest double to all of them, as the basic notation's reader does.
  DecimalDigits decimal;
  while (!stream.IsAtEnd()) {
    const wchar_t c = stream.PeekChar();
    if (c == L'.') {
      if (fraction) break;
      fraction = true;
    } else if (IsDecimal(c)) {
      sum = sum * radix + (c - L'0');
      if (fraction) divisor *= radix;
      decimal.Add(static_cast<std::uint32_t>(c), fraction);
    } else {
      break;
    }
    Advance(stream);
  }
  std::int32_t exponent = 0;
  if (stream.PeekChar() == L'F' || stream.PeekChar() == L'f') {
    Advance(stream);
  } else if (stream.PeekChar() == L'E' || stream.PeekChar() == L'e') {
    Advance(stream);
    bool negativeExponent = false;
    if (stream.PeekChar() == L'+' || stream.PeekChar() == L'-') {
      negativeExponent = stream.PeekChar() == L'-';
      Advance(stream);
    }
    while (IsDecimal(stream.PeekChar()) && !stream.IsAtEnd()) {
      if (exponent < 100000) exponent = exponent * 10 + (stream.PeekChar() - L'0');
      Advance(stream);
    }
    if (stream.PeekChar() == L'F' || stream.PeekChar() == L'f') Advance(stream);
    if (negativeExponent) exponent = -exponent;
  }
  if (radix == 10) {
    const double read = decimal.Value(exponent);
    *value = negative ? -read : read;
    return nullptr;
  }
  sum *= std::pow(10.0, exponent);
  *value = (negative ? -sum : sum) / divisor;
  return nullptr;
}

const char* BVSCompiler::ReadStringLiteral(EWideString& out, BVSSourceStream& stream, wchar_t quote) {
  out = L"";
  if (stream.PeekChar() != quote || stream.IsAtEnd()) return kQuoteMismatch;
  for (;;) {
    Advance(stream);
    const std::uint32_t start = stream.GetPosition();
    stream.SkipToCharacter(quote, static_cast<int>(Options));
    if (stream.IsAtEnd() || stream.PeekChar() != quote) return kQuoteNotClosed;
    out.AppendChars(stream.GetText() + start, stream.GetPosition() - start);
    Advance(stream);
    const std::uint32_t after = stream.GetPosition();
    stream.PassSpace();
    const wchar_t c = stream.PeekChar();
    const std::uint32_t at = stream.GetPosition();
    const bool prefixed = c == L'L' && at + 1 < stream.GetLength() && stream.GetText()[at + 1] == quote;
    if (stream.IsAtEnd() || (c != quote && !prefixed)) {
      stream.SetPosition(after);
      break;
    }
    if (prefixed) Advance(stream);
  }
  if (!(quote == L'\'' && (Options & kNoEscapeInSingleQuote) != 0)) out.DecodeEscapeSequence();
  return nullptr;
}
