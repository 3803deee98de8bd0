/*
 * Implements a text of 32-bit units: joining, searching, splitting, filling formats, writing and
 * reading numbers, and converting to and from UTF-8 and UTF-16. Const operations build a separate
 * text and leave the object as it was, while assignments, appends and decoders change the held
 * text and then call OnModified. Replace, Format and Repeat check the size of their result against
 * one shared limit and throw std::length_error beyond it. The number readers take the longest
 * start that makes sense and report through an optional flag whether a digit was found.
 */
#include "sorvath/text/l_string.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/decimal_real.h"
#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

namespace {

// Characters are 32-bit values read as signed: codes of 0x80000000 and above are blanks too.
bool IsBlankCode(char32_t c) { return static_cast<int32_t>(c) <= 32; }

// Null counts as an empty text, so callers that go by this length need no null test of their own.
size_t LengthOf(const char32_t *text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A built text may not pass the text-units limit: refused before anything is allocated.
void CheckTextUnits(uint64_t units) {
  if (units > MaxSorvathTextUnits()) throw std::length_error("text too long");
}

void AppendChecked(std::u32string &out, const char32_t *text, size_t count) {
  // Checked before the append, so a text that would grow too long throws with out still as it was.
  CheckTextUnits(static_cast<uint64_t>(out.size()) + count);
  out.append(text, count);
}

}  // namespace

LString::LString(const char32_t *text) {
  if (text != nullptr) m_str = text;
}

LString::LString(const char *utf8) {
  if (utf8 != nullptr) FromUtf8(reinterpret_cast<const uint8_t *>(utf8), std::strlen(utf8));
}

LString::LString(const std::string &utf8) {
  FromUtf8(reinterpret_cast<const uint8_t *>(utf8.data()), utf8.size());
}

LString::LString(std::u32string_view head, std::u32string_view tail) {
  // A short join's text keeps some room: the next join onto it (`a + b + c`, the String made
  // for the first `+` taken in place by the second) then adds its units without moving them.
  const size_t units = head.size() + tail.size();
  // For 10 units this is (10 + 8) | 7 = 23, room for 13 more before the text must move. From 256
  // units on just the needed size is asked for.
  m_str.reserve(units < 256 ? ((units + 8) | 7) : units);
  m_str.append(head);
  m_str.append(tail);
}

LString::~LString() = default;

LString &LString::operator=(const LString &other) {
  // Self-assignment does nothing at all, so OnModified is not called for it either.
  if (this != &other) {
    m_str = other.m_str;
    OnModified();
  }
  return *this;
}

LString &LString::operator=(LString &&other) noexcept {
  if (this != &other) {
    m_str = std::move(other.m_str);
    OnModified();
  }
  return *this;
}

LString &LString::operator=(const char32_t *text) {
  // Copied before m_str changes, because text may point into this very string, as in s = s.c_str()
  // + 1.
  std::u32string copy = text != nullptr ? std::u32string(text) : std::u32string();
  m_str = std::move(copy);
  OnModified();
  return *this;
}

void LString::OnModified() {}

void LString::Assign(std::u32string_view text) {
  m_str.assign(text);
  OnModified();
}

void LString::Append(const LString &text) {
  m_str += text.m_str;
  OnModified();
}

void LString::AppendUnits(const char32_t *units, size_t count) {
  m_str.append(units, count);
  OnModified();
}

LString LString::Middle(size_t start, size_t count) const {
  // substr throws for a start past the end, so that case is answered here with an empty text. A
  // count that reaches too far is cut by substr itself.
  if (start >= m_str.size()) return LString();
  return LString(m_str.substr(start, count));
}

LString LString::Right(size_t count) const {
  // Clamped so that the subtraction below cannot wrap.
  if (count > m_str.size()) count = m_str.size();
  return LString(m_str.substr(m_str.size() - count));
}

int64_t LString::Find(const char32_t *text, size_t from) const {
  size_t n = LengthOf(text);
  // An empty or null text counts as not found, where std::u32string::find would report a match.
  if (n == 0) return -1;
  if (from > m_str.size()) from = m_str.size();
  size_t at = m_str.find(text, from, n);
  return at == std::u32string::npos ? -1 : static_cast<int64_t>(at);
}

// One pass from the left, with s at the first unit not yet copied and p at the scan. "aa" replaced
// by "b" in "aaa" matches at 0, moves both to 2 and gives "ba": matches do not overlap, and
// inserted text is not searched again.
LString LString::Replace(const char32_t *find, const char32_t *with) const {
  const size_t nFind = LengthOf(find);
  if (nFind == 0) return *this;
  const size_t nWith = LengthOf(with);
  std::u32string out;
  size_t s = 0;
  size_t p = 0;
  while (p < m_str.size()) {
    if (p + nFind <= m_str.size() && m_str.compare(p, nFind, find, nFind) == 0) {
      AppendChecked(out, m_str.data() + s, p - s);
      AppendChecked(out, with, nWith);
      p += nFind;
      s = p;
    } else {
      ++p;
    }
  }
  AppendChecked(out, m_str.data() + s, m_str.size() - s);
  return LString(std::move(out));
}

LString LString::Trim() const {
  size_t begin = 0;
  size_t end = m_str.size();
  while (begin < end && IsBlankCode(m_str[begin])) ++begin;
  while (end > begin && IsBlankCode(m_str[end - 1])) --end;
  // For a text of blanks alone begin has reached end, and the result is empty.
  return LString(m_str.substr(begin, end - begin));
}

LString LString::ToUpper() const {
  std::u32string out = m_str;
  for (char32_t &c : out) {
    // Only ASCII letters change, so the number of units stays the same and other alphabets pass
    // through untouched.
    if (c >= U'a' && c <= U'z') c -= 32;
  }
  return LString(std::move(out));
}

LString LString::ToLower() const {
  std::u32string out = m_str;
  for (char32_t &c : out) {
    if (c >= U'A' && c <= U'Z') c += 32;
  }
  return LString(std::move(out));
}

LString LString::Repeat(int64_t n) const {
  if (n == 0 || m_str.empty()) return LString();
  std::u32string block = m_str;
  uint64_t count = static_cast<uint64_t>(n);
  if (n < 0) {
    // A negative count repeats the text backwards: "ab" with -2 gives "baba".
    block.assign(m_str.rbegin(), m_str.rend());
    // Negated as unsigned, so the smallest int64_t gives 2^63 instead of overflowing.
    count = 0 - count;
  }
  // The total, not the pieces: count times the length may not pass the limit (nor overflow).
  const uint64_t limit = MaxSorvathTextUnits();
  // The early return for an empty text keeps this divisor from being zero.
  if (count > limit / block.size()) throw std::length_error("text too long");
  std::u32string out;
  out.reserve(static_cast<size_t>(count * block.size()));
  // Goes through the bits of count, doubling the block each round. For 5 it adds 1 copy, skips the
  // block of 2 and adds the block of 4. The last doubling is left out, since nothing would use it.
  while (count != 0) {
    if ((count & 1) != 0) out += block;
    count >>= 1;
    if (count != 0) block += block;
  }
  return LString(std::move(out));
}

// Adds to whatever out already holds. "a,,b," split at "," gives "a", "" and "b": an empty piece
// between delimiters is kept, one after the last delimiter is not. An empty text adds nothing,
// unless the delimiter is empty too, when the text itself is added.
void LString::Split(std::vector<LString> &out, const char32_t *delimiter) const {
  const size_t n = LengthOf(delimiter);
  if (n == 0) {
    out.push_back(*this);
    return;
  }
  size_t s = 0;
  size_t p = 0;
  while (p < m_str.size()) {
    if (p + n <= m_str.size() && m_str.compare(p, n, delimiter, n) == 0) {
      out.emplace_back(m_str.substr(s, p - s));
      p += n;
      s = p;
    } else {
      ++p;
    }
  }
  if (s < m_str.size()) out.emplace_back(m_str.substr(s));
}

LString LString::Format(const char32_t *format,
                        const std::function<LString(const LString &)> &convert) {
  // Tested up front, so an empty function throws even when the format has no name to convert.
  if (!convert) throw std::bad_function_call();
  const size_t n = LengthOf(format);
  std::u32string out;
  size_t s = 0;
  size_t p = 0;
  // Written as p + 1 < n because n - 1 would wrap for an empty format.
  while (p + 1 < n) {
    if (format[p] != U'%' || format[p + 1] != U'(') {
      ++p;
      continue;
    }
    size_t close = p + 2;
    while (close < n && format[close] != U')') ++close;
    // No ")": the "%(" and the rest stay as they are.
    if (close >= n) break;
    AppendChecked(out, format + s, p - s);
    LString name(std::u32string(format + p + 2, close - (p + 2)));
    LString value = convert(name);
    AppendChecked(out, value.c_str(), value.GetLength());
    // The scan goes on after the ")" of the format, so a "%(" inside a converted value is not
    // expanded again.
    p = close + 1;
    s = p;
  }
  AppendChecked(out, format + s, n - s);
  return LString(std::move(out));
}

LString LString::Format(const char32_t *format, const std::vector<LString> &args) {
  return Format(format, [&args](const LString &name) {
    // "%(1)" takes the second argument. A name without digits reads as 0 and takes the first, and
    // an index out of range gives an empty text.
    int64_t index = name.AsInteger(nullptr, 10);
    if (index < 0 || static_cast<uint64_t>(index) >= args.size()) return LString();
    return args[static_cast<size_t>(index)];
  });
}

LString LString::IntegerOf(int64_t value, int digits, int radix) {
  // Scripts pass the radix: outside 2-36 it is 10, never a division by zero.
  if (radix < 2 || radix > 36) radix = 10;
  // Filled from the end, because the digits come lowest first. The longest results are 80 units
  // with a width and 65 without, 64 binary digits and a sign, so both fit.
  char32_t buffer[128];
  size_t at = sizeof(buffer) / sizeof(buffer[0]);
  const bool negative = value < 0;
  // Negated unsigned, so the smallest value has its digits too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const uint64_t base = static_cast<uint64_t>(radix);
  auto digitOf = [](uint64_t d) {
    return static_cast<char32_t>(d < 10 ? U'0' + d : U'A' + (d - 10));
  };
  // A width counts the sign, pads with zeros and drops the high digits that do not fit: -5 in 4
  // gives "-005", 12345 in 3 gives "345".
  if (digits > 0) {
    int width = digits < 80 ? digits : 80;
    int positions = width - (negative ? 1 : 0);
    for (int i = 0; i < positions; ++i) {
      buffer[--at] = digitOf(magnitude % base);
      magnitude /= base;
    }
  } else {
    // Runs at least once, so that zero is written as "0".
    do {
      buffer[--at] = digitOf(magnitude % base);
      magnitude /= base;
    } while (magnitude != 0);
  }
  if (negative) buffer[--at] = U'-';
  return LString(std::u32string(buffer + at, sizeof(buffer) / sizeof(buffer[0]) - at));
}

LString LString::NumberOf(int precision, bool exponent, double value) {
  char32_t buffer[132];
  size_t at = 0;
  auto put = [&](char32_t c) {
    if (at < sizeof(buffer) / sizeof(buffer[0])) buffer[at++] = c;
  };
  auto putDecimal = [&](uint64_t v) {
    char32_t digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char32_t>(U'0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n != 0) put(digits[--n]);
  };
  const LString nan(U"nan");
  // Infinities and NaN never scale into an integer.
  if (!std::isfinite(value)) return nan;
  if (value < 0) {
    put(U'-');
    value = -value;
  }
  // Places after the point: 9 when none are asked for and at most 16, which keeps 10^n well inside
  // int64_t.
  int n = precision < 1 ? 9 : (precision < 16 ? precision : 16);
  int64_t x = 0;
  bool exponentForm = false;
  // Zero stays in the plain form, since its logarithm is minus infinity.
  if (exponent && value != 0) {
    const double e = std::floor(std::log10(value));
    // Uses the precision as passed, not n. With 9 the limits are 4 and -2: 12345 stays plain,
    // while 123456 and 0.005 take an exponent.
    if (e > precision / 2 || e < -(precision / 4)) {
      exponentForm = true;
      x = static_cast<int64_t>(e);  // a finite double's exponent: within +-324
      value = ScaledByPowerOfTen(value, static_cast<int32_t>(-x));
      if (n < 10) n = 9;
    }
  }
  int64_t scale = 1;
  for (int i = 0; i < n; ++i) scale *= 10;
  // Checked before the conversion: a value that does not fit is "nan", not undefined.
  const double scaled = value * static_cast<double>(scale) + 0.5;
  // With 9 places the bound is a value near 9.2 billion, with 16 places near 922.
  if (!(scaled < 9223372036854775808.0) || !(scaled >= -9223372036854775808.0)) return nan;
  const int64_t r = static_cast<int64_t>(scaled);
  // Taken from the rounded total so that a carry reaches the integer part: 1.9999999999 at 9
  // places gives 2, and the fraction below then comes out as 0.
  const int64_t i = r / scale;
  putDecimal(static_cast<uint64_t>(i));
  put(U'.');
  const double fraction = (value - static_cast<double>(i)) * static_cast<double>(scale) + 0.5;
  int64_t f = fraction > 0 ? static_cast<int64_t>(fraction) : 0;
  // Stops once the rest is 0, so trailing zeros are not written: 0.5 gives "0.5" and 2 gives "2."
  // with the point kept.
  for (int written = 0; f > 0 && written < n; ++written) {
    scale /= 10;
    int64_t digit = f / scale;
    if (digit > 9) digit = 9;
    put(static_cast<char32_t>(U'0' + digit));
    f %= scale;
  }
  if (exponentForm) {
    put(U'E');
    put(x < 0 ? U'-' : U'+');
    putDecimal(static_cast<uint64_t>(x < 0 ? -x : x));
  }
  return LString(std::u32string(buffer, at));
}

void LString::SetNumberOf(int precision, bool exponent, double value) {
  m_str = NumberOf(precision, exponent, value).m_str;
  OnModified();
}

int64_t LString::AsInteger(bool *valid, int radix) const {
  uint64_t accumulator = 0;  // wraps instead of overflowing
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  const uint64_t base = radix > 0 ? static_cast<uint64_t>(radix) : 0;
  for (char32_t c : m_str) {
    int64_t d = -1;
    if (c >= U'0' && c <= U'9') d = c - U'0';
    else if (c >= U'A' && c <= U'F') d = c - U'A' + 10;
    else if (c >= U'a' && c <= U'f') d = c - U'a' + 10;
    // A radix of zero or less leaves base at 0, so no digit passes and the result is 0 with valid
    // false.
    if (d >= 0 && static_cast<uint64_t>(d) < base) {
      accumulator = accumulator * base + static_cast<uint64_t>(d);
      digitSeen = true;
      continue;
    }
    // After a digit, the first unit that is not one ends the number: "12px" reads 12. Before it,
    // blanks and a single sign are skipped, so " - 5" reads -5 but "--5" finds no number.
    if (digitSeen) break;
    if (!signSeen && (c == U'-' || c == U'+')) {
      signSeen = true;
      negative = c == U'-';
      continue;
    }
    if (IsBlankCode(c)) continue;
    break;
  }
  if (valid != nullptr) *valid = digitSeen;
  if (!digitSeen) return 0;
  if (negative) accumulator = 0 - accumulator;
  return static_cast<int64_t>(accumulator);
}

double LString::AsNumber(bool *valid) const {
  // The nearest double to all the digits, not a sum of rounded parts.
  DecimalDigits m;
  double x = 0;
  double exponentSign = 1;
  bool signSeen = false;
  bool negative = false;
  bool digitSeen = false;
  bool afterPoint = false;
  bool inExponent = false;
  bool exponentSeen = false;
  const size_t n = m_str.size();
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = m_str[i];
    if (c >= U'0' && c <= U'9') {
      if (inExponent) {
        // Held as a double, so an endless exponent grows to infinity instead of overflowing, and
        // the clamp below brings it back into integer range.
        x = x * 10 + static_cast<double>(c - U'0');
      } else {
        m.Add(c, afterPoint);
      }
      digitSeen = true;
      continue;
    }
    // A point counts only after a digit: ".5" is not read as a number, and "1.2.3" stops at the
    // second point with 1.2.
    if (digitSeen && !afterPoint && !inExponent && c == U'.') {
      afterPoint = true;
      continue;
    }
    if (!signSeen && !digitSeen && !exponentSeen) {
      if (c == U'-' || c == U'+') {
        signSeen = true;
        negative = c == U'-';
        continue;
      }
      if (IsBlankCode(c)) continue;
      break;
    }
    if (!inExponent && (c == U'E' || c == U'e')) {
      inExponent = true;
      exponentSeen = true;
      // The sign is consumed together with the marker, because the loop would otherwise end the
      // number there. "1e-3" skips the "-" and reads 3 as the exponent.
      if (i + 1 < n && (m_str[i + 1] == U'+' || m_str[i + 1] == U'-')) {
        exponentSign = m_str[i + 1] == U'-' ? -1 : 1;
        ++i;
      }
      continue;
    }
    if (digitSeen) break;
    if (IsBlankCode(c)) continue;
    break;
  }
  if (valid != nullptr) *valid = digitSeen;
  // Far past the double range either way: the value is already infinity or 0.
  const double power = std::clamp(x * exponentSign, -1e9, 1e9);
  const double result = m.Value(static_cast<int64_t>(power));
  return negative ? -result : result;
}

void LString::ToUtf8(std::string &out) const {
  out.clear();
  out.reserve(m_str.size() * 3);
  for (char32_t c : m_str) {
    uint32_t code = c;
    // No form in the scheme: the replacement character.
    if (code >= 0x80000000u) code = 0xFFFD;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
      continue;
    }
    // k is the number of bytes after the lead. U+20AC has k = 2 and gives E2 82 AC. Values past
    // U+10FFFF take up to six bytes, a form FromUtf8 reads back to the same value.
    int k = code < 0x800 ? 1 : code < 0x10000 ? 2 : code < 0x200000 ? 3 : code < 0x4000000 ? 4 : 5;
    static const uint8_t kLead[6] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    out.push_back(static_cast<char>(kLead[k] | (code >> (6 * k))));
    for (int i = k - 1; i >= 0; --i) {
      out.push_back(static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F)));
    }
  }
}

void LString::ToUtf8(std::vector<uint8_t> &out) const {
  std::string bytes;
  ToUtf8(bytes);
  out.assign(bytes.begin(), bytes.end());
}

void LString::ToUtf16(std::vector<uint16_t> &out) const {
  out.clear();
  out.reserve(m_str.size() + 16);
  for (char32_t c : m_str) {
    uint32_t code = c;
    // Past U+10FFFF a pair cut to 16 bits would be no pair: its first unit lands on a low
    // surrogate or on an ordinary character ('<', '"', NUL, ...), and lenient UTF-8 reading
    // hands such values in from any file. The replacement character writes none of them.
    if (code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x10000) {
      out.push_back(static_cast<uint16_t>(code));
    } else {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same step. U+1F600
      // gives 0xD7C0 + 0x7D = 0xD83D, then 0xDE00.
      out.push_back(static_cast<uint16_t>(0xD7C0 + (code >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 | (code & 0x3FF)));
    }
  }
}

void LString::FromUtf8(const std::string &bytes) {
  FromUtf8(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

void LString::FromUtf8(const std::vector<uint8_t> &bytes) { FromUtf8(bytes.data(), bytes.size()); }

void LString::FromUtf8(const uint8_t *bytes, size_t length) {
  std::u32string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    const uint8_t lead = bytes[i++];
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    int k;
    uint64_t code;
    // The first clear bit from 0x20 down tells how many bytes follow: 0xE2 has 0x10 clear, so k =
    // 2. Bit 0x40 is not looked at, so a stray continuation byte is taken as a lead too.
    if ((lead & 0x20) == 0) k = 1;
    else if ((lead & 0x10) == 0) k = 2;
    else if ((lead & 0x08) == 0) k = 3;
    else if ((lead & 0x04) == 0) k = 4;
    else if ((lead & 0x02) == 0) k = 5;
    else k = lead & 0x07;
    // Leads 0xFF and 0xFE arrive with k = 7 and 6 and carry no bits of their own for the mask,
    // whose shift count would be negative for 7.
    if (k == 7) code = lead;
    else if (k == 6) code = 0;
    else code = lead & ((1u << (6 - k)) - 1);
    // Following bytes are masked, not checked, and a sequence cut off by the end keeps the bits
    // read so far. 64 bits hold the longest case, of which the low 32 are stored.
    for (int j = 0; j < k && i < length; ++j) code = (code << 6) | (bytes[i++] & 0x3F);
    out.push_back(static_cast<char32_t>(static_cast<uint32_t>(code)));
  }
  // Replaced only after the whole input is decoded, so a failed allocation leaves the old text in
  // place.
  m_str = std::move(out);
  OnModified();
}

void LString::FromUtf16(const std::vector<uint16_t> &units) { FromUtf16(units.data(), units.size()); }

void LString::FromUtf16(const uint16_t *units, size_t length) {
  std::u32string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint32_t high = units[i];
    // Only a high unit directly followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. A lone surrogate is kept as its own unit, and ToUtf16 writes it back
    // unchanged.
    if (high >= 0xD800 && high <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      const uint32_t low = units[++i];
      out.push_back(static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)));
    } else {
      out.push_back(static_cast<char32_t>(high));
    }
  }
  m_str = std::move(out);
  OnModified();
}

}  // namespace Sorvath
