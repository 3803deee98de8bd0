/*
 * Checks the conversions of EWideString to and from entity references and backslash escapes. Rows
 * go in through Make and come out through W, both of which work by length, so texts with embedded
 * zero characters are compared in full. Encoding entities fills a string from another one, while
 * the other three conversions change the string itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/e_wide_string.h"

namespace {
std::wstring W(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }
EWideString Make(const std::wstring& s) {
  return EWideString::FromChars(s.data(), static_cast<std::uint32_t>(s.size()));
}
}  // namespace

// An indent of 0 or more adds a line break and that many tabs after an encoded newline, but not
// after one that ends the text: "a\nb\n" with 2 breaks once. With -1 nothing is added.
TEST(WideStringEntities, Encode) {
  struct Row { std::wstring in; int indent; std::wstring out; };
  const Row rows[] = {
      {L"a<b>\"&'", -1, L"a&lt;b&gt;&quot;&amp;'"},
      {L" \t", -1, L"&#32;&#9;"},
      {L"a\nb\n", 2, L"a&#10;\r\n\t\tb&#10;"},
      {L"a\nb", -1, L"a&#10;b"},
      {std::wstring(1, static_cast<wchar_t>(-5)), -1, L"&#-5;"},
      {L"あ", 0, L"あ"},
  };
  for (const Row& r : rows) {
    EWideString out(L"old");
    EXPECT_EQ(out.EncodeEntityReferences(Make(r.in), r.indent), 0);
    EXPECT_EQ(W(out), r.out);
  }
}

// Decoding is a single pass, so "&amp;lt;" becomes "&lt;" and no more. An unknown name stays as it
// is, and a new '&' starts over, so "&a&lt;" still yields '<'.
TEST(WideStringEntities, Decode) {
  struct Row { std::wstring in; std::wstring out; };
  const Row rows[] = {
      {L"&lt;&gt;&quot;&amp;&nbsp;", L"<>\"& "},
      {L"& lt ;x", L"<x"},
      {L"&#65;&#x41;&#;", std::wstring(L"A\0\0", 3)},
      {L"&bogus;&lt;", L"&bogus;<"},
      {L"&a&lt;", L"&a<"},
      {L"tail & no semicolon", L"tail & no semicolon"},
      {L"&amp;lt;", L"&lt;"},
  };
  for (const Row& r : rows) {
    EWideString s = Make(r.in);
    EXPECT_EQ(s.DecodeEntityReferences(), 0);
    EXPECT_EQ(W(s), r.out) << r.in.size();
  }
}

TEST(WideStringEntities, EscapeSequences) {
  EWideString s(L"a\"b\\c");
  s.EncodeEscapeSequence();
  EXPECT_EQ(W(s), L"a\\\"b\\\\c");
  EWideString ctl = Make(std::wstring(L"\x01" L"F\x01" L"g\n\r\t'"));
  // The decoder reads up to three hexadecimal digits. Before 'F' the code is therefore written as
  // 001, or the 'F' would be read as part of it; before 'g' two digits are enough.
  ctl.EncodeEscapeSequence();
  EXPECT_EQ(W(ctl), L"\\x001F\\x01g\\n\\r\\t\\'");
  EWideString zero = Make(std::wstring(L"\x01" L"0"));  // '0' is a hexadecimal digit too
  zero.EncodeEscapeSequence();
  EXPECT_EQ(W(zero), L"\\x0010");
  ctl.DecodeEscapeSequence();
  EXPECT_EQ(W(ctl), L"\x01" L"F\x01" L"g\n\r\t'");

  struct Row { std::wstring in; std::wstring out; };
  // An unknown escape gives the character itself, \x without digits gives a zero character, and a
  // lone backslash at the end is dropped.
  const Row rows[] = {
      {L"\\x41\\101\\q", L"AAq"},
      {L"\\n\\r\\t\\v\\b\\a\\f", L"\n\r\t\v\b\a\f"},
      {L"\\?\\\\\\\"\\'", L"?\\\"'"},
      {L"\\xg", std::wstring(L"\0g", 2)},
      {L"\\x4142", L"A42"},  // at most three digits: 0x414 then '2'
      {L"\\0", std::wstring(L"\0", 1)},
      {L"end\\", L"end"},
      {L"ab\\tcd\\x41!", L"ab\tcdA!"},
      {L"no escape", L"no escape"},
  };
  for (const Row& r : rows) {
    EWideString v = Make(r.in);
    EXPECT_EQ(v.DecodeEscapeSequence(), 0);
    // The out column of this row is not compared; the expected text is built here from the code.
    if (r.in == L"\\x4142") {
      EXPECT_EQ(W(v), std::wstring(1, static_cast<wchar_t>(0x414)) + L"2");
    } else {
      EXPECT_EQ(W(v), r.out);
    }
  }
  // A borrowed text is decoded into a buffer of its own: the lender's characters stay.
  const wchar_t lent[] = L"a\\nb";
  EWideString borrowed;
  borrowed.AttachText(lent, 4);
  EXPECT_EQ(borrowed.DecodeEscapeSequence(), 0);
  EXPECT_EQ(W(borrowed), L"a\nb");
  EXPECT_EQ(std::wstring(lent), L"a\\nb");
}
