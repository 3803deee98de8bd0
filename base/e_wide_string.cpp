#include "base/e_wide_string.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "base/code_conversion.h"
#include "base/e_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EWideString, "EWideString", BSLObject)

EWideString::EWideString(const EWideString& other) : EGenString() {
  AssignChars(other.GetText(), other.GetLength(), other.GetLength());
}

EWideString::EWideString(EWideString&& other) noexcept : EGenString() {
  std::swap(text_, other.text_);
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
}

EWideString::EWideString(const wchar_t* text) {
  if (text == nullptr) return;
  const auto n = static_cast<std::uint32_t>(std::wcslen(text));
  AssignChars(text, n, GrowthFor(n));
}

EWideString EWideString::FromChars(const wchar_t* text, std::uint32_t length) {
  EWideString s;
  s.AssignChars(text, text ? length : 0, length);
  return s;
}

EWideString::EWideString(const char* text, int count) {
  if (text == nullptr) return;
  if (count == 0 || count < -1) {
    Reserve(1);
    return;
  }
  const auto srcLength = count == -1 ? kWholeText : static_cast<std::uint32_t>(count);
  std::uint32_t length = ShiftJISToWide(text, srcLength, nullptr, 0);
  if (count == -1) --length;  // the terminator was counted
  if (!Reserve(GrowthFor(length))) return;
  const std::uint32_t written = ShiftJISToWide(text, srcLength, text_, capacity_);
  SetLength(std::min(written, length));
}

EWideString::EWideString(unsigned int value, int width) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::uint32_t length = 1;
  for (unsigned int v = value; v >= 16; v >>= 4) ++length;
  if (width > 0) length = static_cast<std::uint32_t>(width);
  if (!Reserve(GrowthFor(length))) return;
  unsigned int v = value;
  for (std::uint32_t pos = length; pos > 0; --pos) {
    text_[pos - 1] = static_cast<wchar_t>(kDigits[v & 0xF]);
    v >>= 4;
  }
  SetLength(length);
}

EWideString::EWideString(double value, int digits) {
  EString narrow;
  narrow.FormatReal(value, digits);
  // The text is plain ASCII.
  const std::uint32_t n = narrow.GetLength();
  if (!Reserve(GrowthFor(n))) return;
  for (std::uint32_t i = 0; i < n && i < capacity_; ++i) {
    text_[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow.GetText()[i]));
  }
  SetLength(n);
}

EWideString& EWideString::operator=(EWideString&& other) noexcept {
  if (this != &other) {
    ReleaseBuffer();
    std::swap(text_, other.text_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
  }
  return *this;
}

EWideString& EWideString::Assign(const EWideString& other) {
  if (this == &other) return *this;
  const std::uint32_t n = other.GetLength();
  if (n == 0 && capacity_ != 0) {
    SetLength(0);
    return *this;
  }
  AssignChars(other.GetText(), n, n + 1);
  return *this;
}

EWideString& EWideString::AssignText(const wchar_t* text) {
  if (text != nullptr && text == text_) return *this;
  if (text == nullptr) {
    if (length_ != 0) SetLength(0);
    return *this;
  }
  const auto n = static_cast<std::uint32_t>(std::wcslen(text));
  AssignChars(text, n, GrowthFor(n));
  return *this;
}

int EWideString::Compare(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr) return (b != nullptr && b[0] != 0) ? -1 : 0;
  if (b == nullptr) return a[0] != 0 ? 1 : 0;
  for (std::size_t i = 0;; ++i) {
    const auto ca = static_cast<std::uint32_t>(a[i]);
    const auto cb = static_cast<std::uint32_t>(b[i]);
    if (ca == 0) return static_cast<std::int32_t>(0u - cb);  // no overflow for 0x80000000
    if (ca != cb) return static_cast<std::int32_t>(ca - cb);
  }
}

namespace {
inline std::uint32_t FoldAscii(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}
}  // namespace

int EWideString::CompareNoCase(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr) return (b != nullptr && b[0] != 0) ? -1 : 0;
  if (b == nullptr) return a[0] != 0 ? 1 : 0;
  for (std::size_t i = 0;; ++i) {
    const auto ca = static_cast<std::uint32_t>(a[i]);
    const auto cb = static_cast<std::uint32_t>(b[i]);
    if (ca == 0) return static_cast<std::int32_t>(0u - cb);  // no overflow for 0x80000000
    if (ca != cb) {
      const std::uint32_t fa = FoldAscii(ca), fb = FoldAscii(cb);
      if (fa != fb) return static_cast<std::int32_t>(fa - fb);
    }
  }
}

bool EWideString::DiffersFromText(const wchar_t* text) const {
  if (text == nullptr) return length_ != 0;
  for (std::uint32_t i = 0; i < length_; ++i) {
    if (text[i] != text_[i]) return true;
    if (text[i] == 0) return true;  // the text ended early (at an embedded zero of ours)
  }
  return text[length_] != 0;
}

bool EWideString::operator==(const EWideString& other) const {
  return length_ == other.length_ &&
         std::wmemcmp(GetText(), other.GetText(), length_) == 0;
}

EWideString& EWideString::operator+=(const wchar_t* text) {
  if (text != nullptr) AppendChars(text, static_cast<std::uint32_t>(std::wcslen(text)));
  return *this;
}

EWideString& EWideString::operator+=(const EWideString& other) {
  AppendChars(other.GetText(), other.GetLength());
  return *this;
}

EWideString& EWideString::operator+=(wchar_t ch) {
  AppendChar(ch);
  return *this;
}

EWideString operator+(const wchar_t* a, const EWideString& b) {
  EWideString s(a ? a : L"");
  s += b;
  return s;
}

EWideString operator+(const EWideString& a, const wchar_t* b) {
  EWideString s(a);
  s += b;
  return s;
}

EWideString operator+(const EWideString& a, const EWideString& b) {
  EWideString s(a);
  s += b;
  return s;
}
