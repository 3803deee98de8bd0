#include "base/e_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/code_conversion.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EString, "EString", BSLObject)

EString::EString(const EString& other) : EGenString() {
  AssignChars(other.GetText(), other.GetLength(), other.GetLength());
}

EString::EString(EString&& other) noexcept : EGenString() {
  std::swap(text_, other.text_);
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
}

EString::EString(const char* text) {
  if (text == nullptr) return;
  const auto n = static_cast<std::uint32_t>(std::strlen(text));
  AssignChars(text, n, GrowthFor(n));
}

EString EString::FromBytes(const char* bytes, std::uint32_t length) {
  EString s;
  s.AssignChars(bytes, bytes ? length : 0, length);
  return s;
}

EString::EString(const wchar_t* text, int count) {
  if (text == nullptr) return;
  if (count == 0 || count < -1) {
    Reserve(1);
    return;
  }
  const auto srcLength = count == -1 ? kWholeText : static_cast<std::uint32_t>(count);
  std::uint32_t length = WideToShiftJIS(text, srcLength, nullptr, 0);
  if (count == -1) --length;  // the terminator was counted
  if (!Reserve(GrowthFor(length))) return;
  const std::uint32_t written = WideToShiftJIS(text, srcLength, text_, capacity_);
  SetLength(std::min(written, length));
}

EString::EString(int value, int width) {
  if (!Reserve(static_cast<std::uint32_t>(std::max(width, 32)))) return;
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
               : static_cast<std::uint64_t>(value);
  std::uint32_t digits = 1;
  for (std::uint64_t m = magnitude; m >= 10; m /= 10) ++digits;
  const std::uint32_t sign = negative ? 1 : 0;
  const std::uint32_t length =
      width <= 0 ? sign + digits : std::min<std::uint32_t>(static_cast<std::uint32_t>(width), capacity_);
  if (negative) text_[0] = '-';
  // Digits from the right; zero padding on the left, digits that do not fit are dropped.
  for (std::uint32_t pos = length; pos > sign; --pos) {
    text_[pos - 1] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  SetLength(length);
}

EString& EString::operator=(const EString& other) {
  if (this == &other) return *this;
  const std::uint32_t n = other.GetLength();
  if (n == 0 && capacity_ != 0) {
    SetLength(0);
    return *this;
  }
  AssignChars(other.GetText(), n, n + 1);
  return *this;
}

EString& EString::operator=(EString&& other) noexcept {
  if (this != &other) {
    ReleaseBuffer();
    std::swap(text_, other.text_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
  }
  return *this;
}

EString& EString::operator=(const wchar_t* text) {
  if (text == nullptr) {
    AssignChars(nullptr, 0, 1);
    return *this;
  }
  const std::uint32_t length = WideToShiftJIS(text, kWholeText, nullptr, 0) - 1;
  if (!EnsureRoom(length, GrowthFor(length))) return *this;
  const std::uint32_t written = WideToShiftJIS(text, kWholeText, text_, capacity_);
  SetLength(std::min(written, length));
  return *this;
}

EString& EString::Assign(const char* text) {
  if (text != nullptr && text == text_) return *this;
  if (text == nullptr) {
    if (length_ != 0) SetLength(0);
    return *this;
  }
  const auto n = static_cast<std::uint32_t>(std::strlen(text));
  AssignChars(text, n, GrowthFor(n));
  return *this;
}

namespace {

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};
constexpr int kMaxScaleDigits = 18;
constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

}  // namespace

void EString::FormatReal(double value, int digits) {
  // Formatted into a local buffer, then stored: the largest doubles have 309 digits.
  char buf[400];
  std::size_t len = 0;
  if (value < 0) {
    buf[len++] = '-';
    value = -value;
  }
  const bool fixed = digits > 0;
  const int wanted = fixed ? std::min(digits, 64) : 9;
  if (!std::isfinite(value)) {
    // No digits to give for NaN or an infinity.
    std::memcpy(buf + len, "0.0", 3);
    len += 3;
  } else {
    // Fewer fraction digits when the scaled value would not fit 64 bits, so that large
    // values keep their integer part instead of collapsing to "0.0".
    int m = std::min(wanted, kMaxScaleDigits);
    while (m > 0 && !(value * static_cast<double>(kPow10[m]) + 0.5 < kInt64Limit)) --m;
    std::int64_t scale = kPow10[m];
    const double scaled = value * static_cast<double>(scale) + 0.5;
    if (scaled < kInt64Limit) {
      const auto x = static_cast<std::int64_t>(scaled);
      const std::int64_t ip = x / scale;
      len += static_cast<std::size_t>(std::snprintf(buf + len, 24, "%lld", static_cast<long long>(ip)));
      buf[len++] = '.';
      double fracScaled = (value - static_cast<double>(ip)) * static_cast<double>(scale) + 0.5;
      std::int64_t frac = fracScaled > 0 ? static_cast<std::int64_t>(fracScaled) : 0;
      frac = std::min(frac, scale - 1);
      int written = 0;
      if (fixed || frac != 0) {
        while (scale > 1) {
          scale /= 10;
          const std::int64_t d = frac / scale;
          buf[len++] = static_cast<char>('0' + d);
          ++written;
          frac -= d * scale;
          if (!fixed && frac == 0) break;
        }
      }
      if (fixed) {
        for (; written < wanted; ++written) buf[len++] = '0';
      }
    } else {
      // Beyond 2^63: the integral digits as the double holds them.
      len += static_cast<std::size_t>(std::snprintf(buf + len, 330, "%.0f", std::floor(value)));
      buf[len++] = '.';
      if (fixed) {
        for (int k = 0; k < wanted; ++k) buf[len++] = '0';
      }
    }
  }
  if (!EnsureRoom(static_cast<std::uint32_t>(len), std::max<std::uint32_t>(32, static_cast<std::uint32_t>(len))))
    return;
  std::memcpy(text_, buf, len);
  SetLength(static_cast<std::uint32_t>(len));
}

EString EString::Concatenate(const EString& a, const EString& b) {
  EString s(a);
  s.AppendChars(b.GetText(), b.GetLength());
  return s;
}

EString EString::Repeat(const EString& text, int n) {
  EString out;
  const std::uint32_t length = text.GetLength();
  const std::uint64_t copies = n < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(n))
                                     : static_cast<std::uint64_t>(n);
  const std::uint64_t total = copies * length;
  if (total == 0 || total >= UINT32_MAX || !out.Reserve(static_cast<std::uint32_t>(total))) {
    return out;
  }
  EString piece;
  const EString* unit = &text;
  if (n < 0) {
    // Reversed by characters: a lead byte (0x80-0x9F, 0xE0-0xFF) and its trail stay in order.
    piece.Reserve(length);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chars;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.GetText());
    for (std::uint32_t i = 0; i < length;) {
      const bool lead = (bytes[i] >= 0x80 && bytes[i] <= 0x9F) || bytes[i] >= 0xE0;
      const std::uint32_t size = lead && i + 1 < length ? 2 : 1;
      chars.emplace_back(i, size);
      i += size;
    }
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
      piece.AppendChars(text.GetText() + it->first, it->second);
    }
    unit = &piece;
  }
  for (std::uint64_t i = 0; i < copies; ++i) out.AppendChars(unit->GetText(), unit->GetLength());
  return out;
}

EString EString::ConcatPrefix(const char* prefix, const EString& s) {
  EString out(prefix ? prefix : "");
  out.AppendChars(s.GetText(), s.GetLength());
  return out;
}

EString EString::ConcatSuffix(const EString& s, const char* suffix) {
  EString out(s);
  if (suffix != nullptr) out.AppendChars(suffix, static_cast<std::uint32_t>(std::strlen(suffix)));
  return out;
}

const char* EString::GetFileNamePart() {
  if (text_ == nullptr) Reserve(16);
  if (text_ == nullptr) return GetText();
  const auto* s = reinterpret_cast<const unsigned char*>(text_);
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < length_; ++i) {
    if (IsShiftJISLeadByte(s[i])) {
      ++i;  // the trail byte is never a separator
    } else if (s[i] == '\\' || s[i] == '/') {
      start = i + 1;
    }
  }
  return text_ + start;
}

bool operator==(const EString& a, const EString& b) {
  return a.GetLength() == b.GetLength() &&
         std::memcmp(a.GetText(), b.GetText(), a.GetLength()) == 0;
}

bool operator==(const EString& a, const char* b) {
  if (b == nullptr) return a.GetLength() == 0;
  const std::size_t n = std::strlen(b);
  return a.GetLength() == n && std::memcmp(a.GetText(), b, n) == 0;
}
