// Type descriptions: names, containers, suffixes and function types.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// What one call of ParseTypeDescription leaves behind, copied into plain values that the tables of
// rows can compare.
struct Parsed {
  // Empty when the description was accepted, otherwise the compiler's message.
  std::string error;
  std::string text;
  std::uint32_t flags = 0;
  std::uint32_t rest = 0;  // position after the description
};

// Each call reads from a new stream, so rest counts from the start of source. The compiler belongs
// to the caller: options set on it apply to later calls too, and warnings it records add up. Text,
// flags and position are filled in even after an error, but the tests of refusals compare the
// message alone.
Parsed Parse(BVSCompiler& c, const wchar_t* source) {
  BVSSourceStream stream(source);
  BVSTypeInfo record;
  Parsed out;
  const char* m = c.ParseTypeDescription(record, stream);
  // A null message means success; it has to be replaced before the assignment, since a std::string
  // cannot be made from a null pointer.
  out.error = m != nullptr ? m : "";
  EWideString text;
  record.GetTypeText(text);
  out.text = NameToUTF8(text.GetText());
  out.flags = record.Flags;
  out.rest = stream.GetPosition();
  return out;
}

}  // namespace

TEST(TypeDescriptions, Accepted) {
  const struct {
    const wchar_t* source;
    const char* text;
    // Bit 1 is const on the described type itself. "Integer* const" sets it, while "const
    // Integer*" gives 0 because there the const belongs to the type pointed to and shows only in
    // the text, as "Integer const*".
    std::uint32_t flags;
  } rows[] = {
      {L"Integer", "Integer", 0},
      {L"INTEGER", "Integer", 0},
      {L"uint16", "uint16", 0},
      {L"const Integer", "const Integer", 1},
      {L"CONST Integer", "const Integer", 1},
      {L"Integer const", "const Integer", 1},
      {L"Integer CONST", "Integer", 0},  // after the name only the word as written
      {L"Array<Array<Integer>>", "Integer[][]", 0},
      {L"Array", "Array", 0},
      {L"Array<void>", "Array", 0},
      {L"Hash<String>", "Hash<String>", 0},
      {L"Array<const Integer>", "const Integer[]", 1},
      {L"Pointer<const Integer>", "Integer const*", 0},
      {L"const Integer*", "Integer const*", 0},
      {L"Integer* const", "Integer*", 1},
      {L"Integer*naked*", "Integer**", 0x08000000},
      {L"Integer[3][4]", "Integer[3][4]", 0},
      {L"Integer[1+2]", "Integer[3]", 0},
      {L"Integer[0]", "Integer[0]", 0},
      {L"uint8[16]&", "uint8[16]&", 0},
      {L"Integer&&", "Integer&&", 0},  // a reference to a reference, not one reference
      {L"Reference<Integer&>", "Integer&&", 0},
      {L"void", "void", 0},
      {L"void*", "void*", 0},
      {L"Void*", "void*", 0},
      {L"void*[2]", "void*[2]", 0},
      {L"const void**&", "void const**&", 0},
      {L"Integer :x", "Integer", 0},
      {L"Integer (*)(Integer, Real r)", "Integer (*naked)(Integer,Real)", 0x08000000},
  };
  for (const auto& row : rows) {
    // A new compiler for each row, so nothing an earlier description left in it can affect the
    // next.
    BVSCompiler c;
    const Parsed p = Parse(c, row.source);
    EXPECT_EQ(p.error, "") << NameToUTF8(row.source);
    EXPECT_EQ(p.text, row.text) << NameToUTF8(row.source);
    EXPECT_EQ(p.flags, row.flags) << NameToUTF8(row.source);
  }
}

TEST(TypeDescriptions, Refused) {
  const struct {
    const wchar_t* source;
    // The whole message is compared, so a row also fixes which check reports first. In
    // "Hash<Integer, String>" the comma stands where the closing bracket is expected, so the
    // bracket is reported missing. Array sizes -1 and 2147483648, one past the largest signed
    // 32-bit value, share the out-of-range message.
    const char* error;
  } rows[] = {
      {L"const const Integer", "不正な型指定です"},
      {L"Nothing", "不正な型指定です"},
      {L"::Integer", "不正な型指定です"},
      {L"Integer ::x", "不正な型指定です"},
      {L"Integer\t:: x", "不正な型指定です"},
      {L"Array<>", "不正な型指定です"},
      {L"Array<Integer", "型コンテナの閉じ括弧 > が見つかりません。"},
      {L"String<Integer>", "型コンテナの記述が不正です。"},
      {L"Hash<Integer, String>", "型コンテナの閉じ括弧 > が見つかりません。"},
      {L"void&", "void 型の参照型は不正な型記述です。"},
      {L"void[]", "void 型の配列型は不正な型記述です。"},
      {L"Integer[2.5]", "配列要素数 [] に Integer 型以外の値が指定されています。"},
      {L"Integer[-1]", "配列要素数が範囲外です。"},
      {L"Integer[2147483648]", "配列要素数が範囲外です。"},
      {L"Integer[3", "配列要素指定に閉じ括弧 ']' が見つかりません。"},
      {L"Integer (foo)(Integer)", "関数型の this 型が不正です。"},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    EXPECT_EQ(Parse(c, row.source).error, row.error) << NameToUTF8(row.source);
  }
}

TEST(TypeDescriptions, WhatFollowsStaysUnread) {
  BVSCompiler c;
  // "Integer" takes positions 0 to 6 and the blank is 7, so 8 is the first letter of "naked",
  // which is not consumed.
  EXPECT_EQ(Parse(c, L"Integer naked").rest, 8u);  // after the blanks that follow
  EXPECT_EQ(Parse(c, L"Integer (x)").rest, 8u);
  // The option stays on this compiler for the four parses below. Under it the case of a word
  // decides: "integer" and "Const" are refused, "Integer" and "const" accepted.
  c.Options |= BVSCompiler::kRealReservedWord;
  EXPECT_EQ(Parse(c, L"integer").error, "不正な型指定です");
  EXPECT_EQ(Parse(c, L"Integer").error, "");
  EXPECT_EQ(Parse(c, L"Const Integer").error, "不正な型指定です");
  EXPECT_EQ(Parse(c, L"const Integer").flags, 1u);
}

TEST(TypeDescriptions, DeepContainersStopAtTheDepthLimit) {
  std::wstring deep;
  // None of the 300 containers is closed, so the message expected below also shows that the depth
  // limit is met before the end of the text, where a missing bracket would be reported.
  for (int i = 0; i < 300; ++i) deep += L"Array<";
  BVSCompiler c;
  EXPECT_EQ(Parse(c, deep.c_str()).error, BVSCompiler::kNestingTooDeep);
}

TEST(TypeDescriptions, ReferenceWarnings) {
  // One compiler serves both parses and its warnings accumulate: the first parse must add exactly
  // one, the second one more, found at index 1.
  RecordingCompiler c;
  Parse(c, L"Reference*");
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_EQ(c.warnings[0].message, "参照型へのポインタを指定しています。");
  Parse(c, L"Integer&&");
  ASSERT_EQ(c.warnings.size(), 2u);
  EXPECT_EQ(c.warnings[1].message, "Reference 型の参照 & を指定しています。");
}

// Under "c style basic type" a type description takes the C integer words as a declaration's
// name does: "unsigned int" and "short int" are one type each, and the next word stays unread.
TEST(TypeDescriptions, CIntegerWordsNameOneType) {
  const struct {
    const wchar_t* source;
    // Turns on kCompatibleInt32 as well, which changes the width of plain int: "unsigned int" is
    // uint64 without it and uint32 with it.
    bool int32;
    const char* text;
    // Where reading stops, past the blanks after the type. In "unsigned int x" that is 8 + 1 + 3 +
    // 1 = 13, the position of x; in "long long" it is 5, the start of the second word.
    std::uint32_t rest;
  } rows[] = {
      {L"unsigned int x", false, "uint64", 13},
      {L"unsigned int x", true, "uint32", 13},
      {L"signed char x", false, "int16", 12},
      {L"unsigned char* x", false, "uint16*", 15},
      {L"short int x", false, "int16", 10},
      {L"long long", false, "Integer", 5},  // the second "long" stays unread
      {L"unsigned x", false, "uint64", 9},
      {L"const unsigned short x", false, "const uint16", 21},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    c.Options |= BVSCompiler::kCStyleBasicType;
    if (row.int32) c.Options |= BVSCompiler::kCompatibleInt32;
    const Parsed p = Parse(c, row.source);
    EXPECT_EQ(p.error, "") << NameToUTF8(row.source);
    EXPECT_EQ(p.text, row.text) << NameToUTF8(row.source);
    EXPECT_EQ(p.rest, row.rest) << NameToUTF8(row.source);
  }
  // Without the option the words are no types.
  BVSCompiler plain;
  EXPECT_EQ(Parse(plain, L"unsigned int").error, "不正な型指定です");
}
