// The text of the whole Sorvath implementation: one code point per character (UTF-32). A
// string is a value (copying copies the text) and an Object, so it can live inside other
// runtime objects. Every operation that changes an existing string's text calls OnModified
// once afterwards, so that subclasses can keep state that depends on the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

class LStringParser;

class LString : public Object {
 public:
  LString() = default;
  LString(const char32_t *text);  // NOLINT: null is the empty text
  LString(std::u32string text) : m_str(std::move(text)) {}  // NOLINT
  // Two texts joined, their buffer taken once at their summed size.
  LString(std::u32string_view head, std::u32string_view tail);
  LString(const char *utf8);                               // NOLINT
  explicit LString(const std::string &utf8);
  LString(const LString &other) : Object(other), m_str(other.m_str) {}
  LString(LString &&other) noexcept : m_str(std::move(other.m_str)) {}
  ~LString() override;

  LString &operator=(const LString &other);
  LString &operator=(LString &&other) noexcept;
  LString &operator=(const char32_t *text);

  virtual void OnModified();

  // Appends in place (amortised: a buffer built piece by piece is not copied each time).
  void Append(const LString &text);
  void AppendUnits(const char32_t *units, size_t count);
  // Replaces the text in place, keeping the buffer: a token read again and again reuses it.
  void Assign(std::u32string_view text);

  const std::u32string &Text() const { return m_str; }
  const char32_t *c_str() const { return m_str.c_str(); }
  size_t GetLength() const { return m_str.size(); }
  bool IsEmpty() const { return m_str.empty(); }
  char32_t operator[](size_t index) const { return m_str[index]; }
  bool operator==(const LString &other) const { return m_str == other.m_str; }

  LString Middle(size_t start, size_t count) const;
  LString Right(size_t count) const;
  int64_t Find(const char32_t *text, size_t from = 0) const;
  // Past the text-units limit these throw std::length_error before they allocate.
  LString Replace(const char32_t *find, const char32_t *with) const;
  // Replaces every range a test matches by its conversion; the test reads a parser over a copy
  // of the text from the position to try.
  LString ReplaceMatched(const std::function<bool(LStringParser &)> &test,
                         const std::function<LString(const LString &)> &convert) const;
  LString Trim() const;
  LString ToUpper() const;
  LString ToLower() const;
  LString Repeat(int64_t n) const;
  void Split(std::vector<LString> &out, const char32_t *delimiter) const;

  static LString Format(const char32_t *format,
                        const std::function<LString(const LString &)> &convert);
  static LString Format(const char32_t *format, const std::vector<LString> &args);

  static LString IntegerOf(int64_t value, int digits, int radix);
  static LString NumberOf(int precision, bool exponent, double value);
  // NumberOf into this string (a member of the same signature cannot sit beside the static).
  void SetNumberOf(int precision, bool exponent, double value);

  int64_t AsInteger(bool *valid, int radix = 10) const;
  double AsNumber(bool *valid) const;

  void ToUtf8(std::string &out) const;
  void ToUtf8(std::vector<uint8_t> &out) const;
  void ToUtf16(std::vector<uint16_t> &out) const;
  void FromUtf8(const std::string &bytes);
  void FromUtf8(const std::vector<uint8_t> &bytes);
  void FromUtf8(const uint8_t *bytes, size_t length);
  void FromUtf16(const std::vector<uint16_t> &units);
  void FromUtf16(const uint16_t *units, size_t length);

 protected:
  std::u32string m_str;
};

}  // namespace Sorvath
