// 8-bit string of the base library; holds Shift-JIS text.
#pragma once

#include <cstdint>

#include "base/e_gen_string.h"

class EWideString;

class EString : public EGenString<char, EString> {
  BSL_DECLARE_RUNTIME_CLASS(EString)

 public:
  EString() = default;
  EString(const EString& other);  // reserves exactly the source's length
  EString(EString&& other) noexcept;
  // From a C text; null gives the empty string without a buffer.
  EString(const char* text);  // NOLINT(google-explicit-constructor): used as a value type
  // From wide text converted to Shift-JIS; count -1 = up to the terminator.
  EString(const wchar_t* text, int count = -1);
  // An integer in decimal with a field width (see FormatInteger in e_string.cpp).
  EString(int value, int width);
  ~EString() override = default;

  // From raw bytes, zeros included.
  static EString FromBytes(const char* bytes, std::uint32_t length);

  EString& operator=(const EString& other);
  EString& operator=(EString&& other) noexcept;
  EString& operator=(const wchar_t* text);  // converted to Shift-JIS; null: empty
  EString& operator=(const char* text) { return Assign(text); }
  // Sets the string from a C text; its own text does nothing; null empties it.
  EString& Assign(const char* text);

  // Replaces the text by the number: `digits` fraction digits when above 0, else up to
  // nine with trailing zeros dropped ("2." for 2, "0.333333333" for 1/3).
  void FormatReal(double value, int digits);

  static EString Concatenate(const EString& a, const EString& b);
  // n copies of text; for a negative n, |n| copies of the text reversed character by
  // character (a Shift-JIS lead byte keeps its trail byte after it). Empty when the result
  // cannot be had.
  static EString Repeat(const EString& text, int n);
  // C text (null: empty) followed by the string, and the string followed by a C text.
  static EString ConcatPrefix(const char* prefix, const EString& s);
  static EString ConcatSuffix(const EString& s, const char* suffix);

  // Pointer into this string's text just after the last '\' or '/' that is not the trail
  // byte of a Shift-JIS character.
  const char* GetFileNamePart();

  // The encoding code (0 Shift-JIS, 1 UTF-8, 2 ISO-2022-JP, 3 EUC-JP) that the bytes fit,
  // or -1 when none does. Empty text gives 0.
  static int DetectEncoding(const EString& text);
  // Replaces out's bytes by `text` encoded with an encoding code (0 to 4). Returns null, or
  // the invalid-encoding message for another code (out unchanged).
  static const char* StoreEncodedText(EString& out, const EWideString& text, int code);
};

bool operator==(const EString& a, const EString& b);
bool operator==(const EString& a, const char* b);
