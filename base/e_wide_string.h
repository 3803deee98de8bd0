// Wide string of the base library: 4-byte characters holding UTF-32.
#pragma once

#include <cstdint>

#include "base/e_gen_string.h"

static_assert(sizeof(wchar_t) == 4, "wide strings hold UTF-32 code points");

class EWideString : public EGenString<wchar_t, EWideString> {
  BSL_DECLARE_RUNTIME_CLASS(EWideString)

 public:
  EWideString() = default;
  EWideString(const EWideString& other);  // reserves exactly the source's length
  EWideString(EWideString&& other) noexcept;
  // From a wide C text; null gives the empty string without a buffer.
  EWideString(const wchar_t* text);  // NOLINT(google-explicit-constructor)
  // From Shift-JIS text and a byte count (-1 = up to the terminator).
  EWideString(const char* text, int count = -1);
  // Upper-case hexadecimal; width > 0 gives exactly that many digits.
  EWideString(unsigned int value, int width);
  // EString::FormatReal's text, widened.
  EWideString(double value, int digits);
  ~EWideString() override = default;

  // From n characters (zeros included).
  static EWideString FromChars(const wchar_t* text, std::uint32_t length);

  EWideString& operator=(const EWideString& other) { return Assign(other); }
  EWideString& operator=(EWideString&& other) noexcept;
  EWideString& operator=(const wchar_t* text) { return AssignText(text); }
  // Copies another string; an empty source into an owned buffer only terminates it.
  EWideString& Assign(const EWideString& other);
  // Sets from a wide C text; its own text does nothing; null empties the string.
  EWideString& AssignText(const wchar_t* text);

  // Code-by-code order; null counts as the empty text; a prefix sorts first.
  static int Compare(const wchar_t* a, const wchar_t* b);
  // The same with 'a'..'z' folded to capitals when two codes differ.
  static int CompareNoCase(const wchar_t* a, const wchar_t* b);

  bool operator!=(const wchar_t* text) const {
    // Most texts compared differ at the first character: told here without a call.
    if (text != nullptr && length_ != 0 && text[0] != text_[0]) return true;
    return DiffersFromText(text);
  }
  bool operator==(const wchar_t* text) const { return !(*this != text); }
  bool operator==(const EWideString& other) const;

  EWideString& operator+=(const wchar_t* text);
  EWideString& operator+=(const EWideString& other);
  EWideString& operator+=(wchar_t ch);

  friend EWideString operator+(const wchar_t* a, const EWideString& b);
  friend EWideString operator+(const EWideString& a, const wchar_t* b);
  friend EWideString operator+(const EWideString& a, const EWideString& b);

  // Cutting and joining (e_wide_string_ops.cpp).
  // The last min(n, length) characters; null gives the empty string.
  static EWideString Right(const wchar_t* text, std::uint32_t length, std::uint32_t n);
  // Up to and including the first colon when no slash or backslash comes before it, else "".
  static EWideString GetFileDrive(const wchar_t* text);
  // Every non-overlapping match of search replaced, left to right; an empty or null search
  // gives the source unchanged, a null replacement counts as empty.
  static EWideString ReplaceAll(const wchar_t* source, const wchar_t* search,
                                const wchar_t* replacement);
  // count characters from start (-1: the rest); a start at or after the end gives "".
  static EWideString Substring(const wchar_t* text, std::int32_t start, std::int32_t count);
  static EWideString Concatenate(const EWideString& first, const EWideString& second);
  // Appends, growing to L + L/2 + 1 for the new length L when needed.
  static void Append(EWideString& to, const EWideString& what);

  // Escaped forms in XML documents of description trees (e_wide_string_entities.cpp).
  // Replaces this text by source with <, >, ", & as entities and every character up to
  // U+0020 as a decimal reference; after each line feed that is not the last character a
  // real line break and lineIndent tabs follow (lineIndent -1: none). Returns 0.
  int EncodeEntityReferences(const EWideString& source, int lineIndent);
  // Replaces lt, gt, quot, amp, nbsp and decimal references ending in ';'. Returns 0.
  int DecodeEntityReferences();
  // Backslash escapes for quotes, backslash, tab, line feed, return, other controls. 0.
  int EncodeEscapeSequence();
  // The inverse, with C's escapes, octal and up to three hex digits after \x. Returns 0.
  int DecodeEscapeSequence();

 private:
  // The whole comparison behind operator!=.
  bool DiffersFromText(const wchar_t* text) const;
};
