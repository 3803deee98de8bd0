// The text type of the system library: UTF-16 units with a lazily built 32-bit copy for the
// interfaces that take wide text. A null string (no buffer) and an empty one differ.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "system/object/s_array.h"

namespace SSystem {

using SByteArray = SArray<uint8_t>;

class SString : public SArray<char16_t> {
 public:
  // One row of the table that ReplaceStrings takes; rows sorted by key, keys not empty.
  struct ReplaceEntry {
    const wchar_t *key;
    const wchar_t *replacement;  // null removes the key
  };

  SString() = default;
  SString(const SString &other);
  SString(SString &&other) noexcept;
  // Wide text; a negative length reads up to the terminator.
  SString(const wchar_t *text, int64_t length = -1);
  // UTF-8 text; a negative length reads up to the 0 byte.
  SString(const char *text, int64_t length = -1);
  // The integer as text in the radix (2 to 36); see SetInteger.
  SString(int64_t value, int32_t width, int32_t radix);
  ~SString();

  SString &operator=(const SString &other);
  SString &operator=(SString &&other) noexcept;

  // Text, length and null-ness.
  const char16_t *GetText() const { return items; }
  uint32_t GetLength() const { return count; }
  bool IsNull() const { return items == nullptr; }
  bool IsEmpty() const { return count == 0; }

  // Assignment from other encodings. A null text makes the string null.
  void AssignWide(const wchar_t *text, int64_t length = -1);
  void AssignUTF16(const char16_t *text, int64_t length = -1);
  void AssignUTF8(const char *text, int64_t length = -1);
  void SetNull();

  // Appending; null or empty operands change nothing.
  SString &operator+=(const SString &other);
  SString &operator+=(const wchar_t *text);  // each character cut to 16 bits
  SString &operator+=(const char *utf8);
  // Appends units as they are.
  void AppendUTF16(const char16_t *units, uint32_t n);
  // Makes the text the parts one after another: one copy of each, the buffer grown (by the
  // array rule) at most once, never null afterwards. A part may be this string itself. False,
  // the text unchanged, when the sum is too long or cannot be allocated.
  bool AssignJoined(const SString *const *parts, uint32_t n);
  // Repeats the text; 0 makes the string null, a negative count reverses it first.
  SString &operator*=(int64_t times);

  // The zero-terminated wide copy (each unit widened on its own); null for a null string.
  const wchar_t *GetWideCharArray();
  // Writes the UTF-8 bytes and a 0 byte into `out` (its length is the byte count) and
  // returns them; a null string frees `out` and returns null.
  const char *GetUTF8(SByteArray &out) const;
  // A new array with exactly the UTF-8 bytes, not terminated.
  SByteArray *MakeUTF8String() const;
  // A new array with the UTF-8 bytes and a 0 byte, the length counting the 0 byte; empty
  // for a null string.
  SByteArray *ToMultiByte() const;

  // Differences of code values: below 0, 0, above 0.
  int32_t Compare(const wchar_t *other) const;
  int32_t CompareNoCase(const wchar_t *other) const;
  int32_t CompareNoCase(const SString &other) const;

  // Substrings.
  SString Left(int64_t n) const;
  SString Middle(int64_t start, int64_t n) const;

  // Numbers.
  void SetInteger(int64_t value, int32_t width, int32_t radix);
  void SetRealNumber(double value, int32_t digits);
  int64_t AsInteger(int32_t radix, bool signAllowed, bool *error = nullptr) const;
  double AsReal(int32_t radix, bool *error = nullptr) const;

  // Paths: '/', '\' and the extra separator all separate.
  SString GetFileDirectoryPart(wchar_t separator) const;
  SString GetFileTitlePart(wchar_t separator) const;
  SString GetFileRootPart(wchar_t separator) const;
  SString CombinePath(const wchar_t *relative, wchar_t separator) const;
  SString MakeRelativePath(const wchar_t *target, int64_t maxParentSteps,
                           wchar_t separator) const;
  void NormalizePath(wchar_t separator);

  // Every key of the table replaced throughout the text.
  SString ReplaceStrings(const ReplaceEntry *table, uint32_t entries) const;

  // Text encodings (codes of text_encoding.h): replaces the text by the decoded bytes and
  // returns the new length; a negative length reads up to the first 0 byte.
  uint32_t DecodeText(int32_t code, const uint8_t *bytes, int64_t length);
  // Base64 text of the bytes.
  void EncodeBase64(const uint8_t *bytes, uint32_t length);

  // printf-like formatting with the engine's directives (conversions d i o x X e f g E G s S c
  // C, flags, width, precision; %s takes wide text). A null format returns null and leaves the
  // string alone. Never pass outside text as the format.
  const wchar_t *Format(const wchar_t *format, ...);
  const wchar_t *FormatV(const wchar_t *format, va_list args);

  // C-language backslash escapes: decoding returns 0, or 3 when the text held a sequence that
  // is not one of C's (left as written); encoding returns 0.
  int32_t DecodeEscapeSequence(const wchar_t *text);
  int32_t EncodeEscapeSequence(const wchar_t *text);

 private:
  // Makes room for `units` units plus the terminator; the buffer grows to exactly that.
  bool ReserveText(uint64_t units);
  void Terminate(uint32_t length);
  void Invalidate() { wideLength_ = 0; }
  // Appends the characters, each above U+FFFF as its surrogate pair.
  void AppendWide(const wchar_t *text, uint64_t n);

  wchar_t *wide_ = nullptr;    // zero-terminated wide copy of the text
  uint32_t wideLength_ = 0;    // 0 = copy not valid; otherwise length + 1
  uint32_t wideCapacity_ = 0;  // allocated characters of the copy
};

SString operator+(const SString &left, const SString &right);
SString operator+(const SString &left, const wchar_t *right);

// First minus second at the first difference or at the first 0.
int32_t CompareWideText(const wchar_t *first, const wchar_t *second);
int32_t CompareWideTextNoCase(const wchar_t *first, const wchar_t *second);

// Length of a zero-terminated wide text (0 for null).
uint32_t WideTextLength(const wchar_t *text);

}  // namespace SSystem
