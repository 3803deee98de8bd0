// Constant expressions and the literal readers they use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// Holds the outcome of one evaluation and owns the value, which the destructor deletes. A copy
// would delete the same object twice, so instances are passed by reference. A null message means
// success; error repeats it as a string, so a successful row can be compared with "".
struct Evaluated {
  const char* message = nullptr;
  std::string error;
  BVSObject* value = nullptr;
  ~Evaluated() { delete value; }
};

// Runs one expression through a stream that lives only for this call. Each call in these tests
// gets its own Evaluated, because a second result would replace the pointer to the first without
// deleting it. With valueOnly left true, assignments are refused.
void Evaluate(BVSCompiler& c, const std::wstring& text, Evaluated& out, bool valueOnly = true,
              const wchar_t* terminators = nullptr) {
  BVSSourceStream stream(text.c_str());
  out.message = c.EvaluateConstExpression(&out.value, stream, 0, terminators, valueOnly);
  // A std::string can't be built from a null pointer, so success becomes the empty string.
  out.error = out.message != nullptr ? out.message : "";
}

// ToString reports failure through a non-null message. A missing value or a failed conversion
// gives "(none)", so the comparison in the test fails instead of dereferencing null.
std::string Text(BVSObject* value) {
  EWideString text;
  if (value == nullptr || value->ToString(&text) != nullptr) return "(none)";
  return NameToUTF8(text.GetText());
}

}  // namespace

// Some rows pin precedence and grouping. "1 << 2 & 3" gives 4 because & binds tighter: 2 & 3 is 2,
// and 1 << 2 is 4; the other grouping would give 0. "2 * 3 mod 4" goes left to right, 6 mod 4 = 2,
// not 2 * 3 = 6. Truth is -1, also for "boolean 5", and an index counts from 0.
TEST(ConstEvaluator, Values) {
  const struct {
    const wchar_t* text;
    const char* expected;  // the value as text
    int kind;
  } rows[] = {
      {L"1 + 2 * 3", "7", BVSKind::kInteger},
      {L"1 << 2 & 3", "4", BVSKind::kInteger},
      {L"10 - 3 - 2", "5", BVSKind::kInteger},
      {L"2 * 3 mod 4", "2", BVSKind::kInteger},
      {L"(1 + 2) * 3", "9", BVSKind::kInteger},
      {L"-3 + 10", "7", BVSKind::kInteger},
      {L"not 0", "-1", BVSKind::kInteger},
      {L"3 > 2", "-1", BVSKind::kInteger},
      {L"3 == 2 lor 1 == 1", "-1", BVSKind::kInteger},
      {L"true", "-1", BVSKind::kInteger},
      {L"boolean 5", "-1", BVSKind::kInteger},
      {L"\"ab\" \"cd\" + \"e\"", "abcde", BVSKind::kString},
      {L"\"a\\tb\"", "a\tb", BVSKind::kString},
      {L"'ab'", "ab", BVSKind::kString},
      {L"@Compile(\"4 * 4\")", "16", BVSKind::kInteger},
      {L"@(\"  \")", "0", BVSKind::kInteger},
      {L"@IsDefined(\"Nothing\")", "0", BVSKind::kInteger},
      {L"{ 4, 5, 6 }[1]", "5", BVSKind::kInteger},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    Evaluated e;
    Evaluate(c, row.text, e);
    // Stops the test on an error, since the checks below dereference the value.
    ASSERT_EQ(e.error, "") << NameToUTF8(row.text);
    ASSERT_NE(e.value, nullptr);
    // The kind is checked apart from the text, because the integer 16 and the string "16" read the
    // same once converted.
    EXPECT_EQ(e.value->GetKind(), row.kind) << NameToUTF8(row.text);
    EXPECT_EQ(Text(e.value), row.expected) << NameToUTF8(row.text);
  }
}

TEST(ConstEvaluator, Errors) {
  // The 300 parentheses are never closed, yet the row expects the nesting message: the depth limit
  // has to stop the descent before the missing ')' is noticed.
  std::wstring deep(300, L'(');
  deep += L"1";
  // The size rows work by count. "xx" * 8388608 is already 16777216 characters before "y" joins,
  // and both array rows add up to five strings of 4000000, 20000000 in all, the second one through
  // nested arrays and a concatenation.
  const struct {
    const wchar_t* text;
    std::string expected;
  } rows[] = {
      {L"{ 1 2 }", "'{' に対応する '}' が見つかりません。"},
      {L"5 >", "定数式の解析中に行末に到達しました。"},
      {L"(1 + 2", "'(' に対応する ')' が見つかりません。"},
      {L"Nobody + 1", "定数式の中で使用できないシンボル 'Nobody' があります。"},
      {L"1 , 2", "定数式で使用できない不正な演算子です。"},
      {L"1 ? 2 : 3", "定数式で使用できない不正な演算子です。"},
      {L"1 2", "演算子が指定されていません。"},
      {L"{ 1, \"a\" }[5]", "配列の指標が範囲を超えています。"},
      {L"{ 1, 2 }[1.5]", "整数でも文字列でもないオブジェクトが指標に指定されています。"},
      {L"{ 1, 2 }[null]", "整数でも文字列でもないオブジェクトが指標に指定されています。"},
      {L"{ 1, 2 }.size", "未定義メンバの指定です。"},
      {L"deselect 1", "定数式で使用できない単項演算子です。"},
      {L"1 ~", "定数式で不正な後置単項演算子です。"},
      {L"\"abcd\".Left(2 3)", "メンバ関数の引数が ')' で閉じられていません。"},
      {L"@Compile 1", "@compile マクロ関数に引数がありません。"},
      {L"@Compile(1)", "@Compile マクロ関数の引数が文字列型でありません。"},
      {L"\"x\" * 2000000000", "定数式の値が大きすぎます。"},
      {L"\"xx\" * 8388608 + \"y\"", "定数式の値が大きすぎます。"},
      // Each string within its limit, the constant as a whole past it.
      {L"{\"a\" * 4000000, \"a\" * 4000000, \"a\" * 4000000, \"a\" * 4000000, \"a\" * 4000000}", "定数式の値が大きすぎます。"},
      {L"{{\"a\" * 4000000, \"a\" * 4000000}, {\"a\" * 4000000, \"a\" * 4000000}} + {\"a\" * 4000000}", "定数式の値が大きすぎます。"},
      {deep.c_str(), BVSCompiler::kNestingTooDeep},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    Evaluated e;
    Evaluate(c, row.text, e);
    EXPECT_EQ(e.error, row.expected) << NameToUTF8(row.text);
    // A failed evaluation must hand back no object, so the caller has nothing to release.
    EXPECT_EQ(e.value, nullptr);
  }
}

TEST(ConstEvaluator, ArraysAndTerminators) {
  BVSCompiler c;
  {
    // Large strings, the constant as a whole still within what it may hold.
    Evaluated e;
    // Three strings of 4000000 make 12000000 characters, which is accepted where 20000000 is
    // refused in the error rows. Adding arrays joins their elements, 2 + 1 = 3, and doesn't nest
    // the second in the first.
    Evaluate(c, L"{ \"a\" * 4000000, \"a\" * 4000000 } + { \"a\" * 4000000 }", e);
    ASSERT_EQ(e.error, "");
    ASSERT_EQ(e.value->GetKind(), BVSKind::kArray);
    EXPECT_EQ(static_cast<BVSArray*>(e.value)->GetCount(), 3u);
  }
  {
    Evaluated e;
    // The comma before '}' adds no third element.
    Evaluate(c, L"{ 1, 2, }", e);
    ASSERT_EQ(e.error, "");
    ASSERT_EQ(e.value->GetKind(), BVSKind::kArray);
    EXPECT_EQ(static_cast<BVSArray*>(e.value)->GetCount(), 2u);
  }
  {
    Evaluated e;
    Evaluate(c, L"{}", e);
    ASSERT_EQ(e.error, "");
    EXPECT_EQ(static_cast<BVSArray*>(e.value)->GetCount(), 0u);
  }
  // With ",}" as terminators the expression ends at the first comma, which elsewhere is an invalid
  // operator. The terminator stays unread, so the caller can see whether another element or the
  // end of the list follows.
  BVSSourceStream stream(L"1, 2}");
  BVSObject* value = nullptr;
  ASSERT_EQ(c.EvaluateConstExpression(&value, stream, 0, L",}", true), nullptr);
  EXPECT_EQ(stream.PeekChar(), L',');
  delete value;
}

TEST(ConstEvaluator, TypeConstructionNeedsAModule) {
  // Declared before the compiler, which is given its address: locals are destroyed in reverse
  // order, so the image outlives the compiler.
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  Evaluated a, b, d;
  Evaluate(c, L"Reference(1)", a);
  EXPECT_EQ(a.error, "定数式で使用できない型のオブジェクトを構築しようとしています。");
  Evaluate(c, L"Integer(7) + 1", b);
  EXPECT_EQ(Text(b.value), "8");
  Evaluated unclosed;
  // An unclosed construction has its own message, ending in "見つかりませんでした", while a plain group ends
  // in "見つかりません". The two must not be merged by mistake.
  Evaluate(c, L"Integer(7 8)", unclosed);
  EXPECT_EQ(unclosed.error, "'(' に対応する ')' が見つかりませんでした。");
  Evaluate(c, L"@IsDefined(\"Array\")", d);
  EXPECT_EQ(Text(d.value), "3");
  // File is the one type beyond the basic ones that a constant may construct.
  c.TypeNames.AddTag(L"File");
  Evaluated f;
  // The type name alone, without parentheses, already constructs an object.
  Evaluate(c, L"File", f);
  ASSERT_TRUE(f.message == nullptr) << f.error;
  ASSERT_NE(f.value, nullptr);
  EXPECT_STREQ(f.value->GetTypeName(), L"File");
}

// A kind of -1 marks a row that must fail. uint8 still yields an ordinary integer object, so this
// table can't show the narrowing; the check after the loop does.
TEST(ConstEvaluator, StaticCasts) {
  const struct {
    const wchar_t* text;
    const char* error;
    int kind;
  } rows[] = {
      {L"static_cast<Integer>(2.5) + 1", "", BVSKind::kInteger},
      {L"static_cast<Real>(2) / 4", "", BVSKind::kReal},
      {L"static_cast<uint8>(300)", "", BVSKind::kInteger},
      {L"static_cast Integer(1)", "static_cast に '<' 記号が見つかりません。", -1},
      {L"static_cast<Integer(1)", "static_cast に閉じ '>' 記号が見つかりません。", -1},
      {L"static_cast<Integer> 1", "static_cast に '(' 記号が見つかりません。", -1},
      {L"static_cast<void>(1)", "void な型へキャストしようとしています", -1},
      {L"static_cast<Integer*>(1)", "定数式で使用できない型へ型変換しようとしています。", -1},
      {L"static_cast<Nothing>(1)", "不正な型指定です", -1},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    Evaluated e;
    Evaluate(c, row.text, e);
    EXPECT_EQ(e.error, row.error) << NameToUTF8(row.text);
    if (row.kind >= 0) {
      ASSERT_NE(e.value, nullptr) << NameToUTF8(row.text);
      EXPECT_EQ(e.value->GetKind(), row.kind) << NameToUTF8(row.text);
    }
  }
  BVSCompiler c;
  Evaluated narrowed;
  // Only the low 8 bits remain: 300 - 256 = 44.
  Evaluate(c, L"static_cast<uint8>(300)", narrowed);
  EXPECT_EQ(Text(narrowed.value), "44");
}

// The steps share one compiler, and each builds on the X left by the one before: 5, then 15, 16
// and 17. The refused assignment must leave X at 5; had it stored 1, the next step would give 3
// instead of 15.
TEST(ConstEvaluator, AssignmentsChangeSymbolsOnlyWhenAllowed) {
  RecordingCompiler c;
  c.Define(L"X", 5);
  Evaluated refused, assigned, compound, postfix;
  Evaluate(c, L"X := 1", refused);
  EXPECT_EQ(refused.error, "定数式で使用できない不正な演算子です。");
  Evaluate(c, L"X := X * 3", assigned, false);
  EXPECT_EQ(assigned.error, "");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 15);
  Evaluate(c, L"X += 1", compound, false);
  EXPECT_EQ(c.IntegerSymbol(L"X"), 16);
  // The postfix form returns the old value, 16, and stores 17.
  Evaluate(c, L"X++", postfix, false);
  EXPECT_EQ(Text(postfix.value), "16");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 17);
  Evaluated defined;
  // A symbol made by Define answers 2, unlike a type, which answers 3, or an unknown name, which
  // answers 0.
  Evaluate(c, L"@IsDefined(\"X\")", defined);
  EXPECT_EQ(Text(defined.value), "2");
}

TEST(ConstEvaluator, MemberCallsRunOnTheEvaluationContext) {
  // The member tables of the value classes come with the script runtime, which needs the
  // system's folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "ruxal_compiler_members";
  std::filesystem::create_directories(root / "storage");
  std::filesystem::create_directories(root / "local");
  SSystem::SystemPaths paths;
  paths.storage_root = (root / "storage").string();
  paths.local_root = (root / "local").string();
  SSystem::ConfigureSystemPaths(paths);
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  // Cleans up on every way out of the test, including a failed assertion that returns early. It is
  // declared before the compiler and the results, so these are destroyed first, while the runtime
  // still exists.
  struct Finish {
    std::filesystem::path root;
    // The script runtime is shut down before the system beneath it, and the folders go last, when
    // neither should need them.
    ~Finish() {
      BVSRuntime::FinalizeScriptRuntime();
      SSystem::Finalize();
      std::filesystem::remove_all(root);
    }
  } finish{root};
  BVSCompiler c;
  Evaluated left, missing, array;
  Evaluate(c, L"\"abcd\".Left(2) + \"!\"", left);
  EXPECT_EQ(left.error, "");
  EXPECT_EQ(Text(left.value), "ab!");
  Evaluate(c, L"\"abcd\".NoSuchMember()", missing);
  // Only the presence of an error is required here, not its wording.
  EXPECT_NE(missing.error, "");
  Evaluate(c, L"{ 1, 2, 3 }.GetLength()", array);
  EXPECT_EQ(Text(array.value), "3");
}

TEST(ConstEvaluator, CharacterCodesBySingleQuote) {
  BVSCompiler c;
  c.Options |= BVSCompiler::kCharacterCodeBySingleQuote;
  Evaluated e;
  Evaluate(c, L"'ab'", e);
  ASSERT_EQ(e.error, "");
  ASSERT_EQ(e.value->GetKind(), BVSKind::kInteger);
  // Each character takes 16 bits, the first one highest: 'a' is 0x61 and 'b' is 0x62, so 0x61 <<
  // 16 | 0x62 = 0x610062.
  EXPECT_EQ(static_cast<BVSInteger*>(e.value)->GetValue(), 0x610062);
  EXPECT_EQ(static_cast<BVSInteger*>(e.value)->GetMask(), BVSInteger::kUInt16);
}

// Reading takes two steps: the probe picks the radix, then the matching reader is called with it.
// The probe doesn't vouch for the digits: "019" is given radix 8 for its leading 0, and the reader
// then refuses the 9. Signs may repeat with blanks between, so "- - 3" is 3. Of the suffixes, "UL"
// is consumed whole, but "LU" only up to the L, hence end 3.
TEST(LiteralReaders, CNotation) {
  const struct {
    const wchar_t* text;
    int radix;
    bool isReal;
    const char* message;
    double value;
    std::uint32_t end;  // position after reading
  } rows[] = {
      {L"0x1F", 16, false, nullptr, 31, 4},
      {L"017", 8, false, nullptr, 15, 3},
      {L"019", 8, false, "整数リテラルに不正な文字が含まれています。", 0, 0},
      {L"1.5e2f;", 10, true, nullptr, 150, 6},
      {L"- - 3", 10, false, nullptr, 3, 5},
      {L"10UL+", 10, false, nullptr, 10, 4},
      {L"10LU", 10, false, nullptr, 10, 3},
      {L"0", 8, false, nullptr, 0, 1},
      {L"x", -1, false, nullptr, 0, 0},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    c.Options |= BVSCompiler::kCStyleNumber;
    BVSSourceStream stream(row.text);
    bool isReal = false;
    EXPECT_EQ(c.ProbeNumberLiteral(stream, &isReal), row.radix) << NameToUTF8(row.text);
    EXPECT_EQ(isReal, row.isReal) << NameToUTF8(row.text);
    // The probe must look ahead without moving the stream, because the reader starts from the same
    // position.
    EXPECT_EQ(stream.GetPosition(), 0u);
    // -1 means that no number starts here, so there is no radix to read with.
    if (row.radix < 0) continue;
    const char* m = nullptr;
    double value = 0;
    if (row.isReal) {
      m = c.ReadRealLiteral(&value, stream, row.radix);
    } else {
      std::int64_t integer = 0;
      m = c.ReadIntegerLiteral(&integer, stream, row.radix);
      value = static_cast<double>(integer);
    }
    EXPECT_STREQ(m, row.message) << NameToUTF8(row.text);
    // A refused literal has no value or end to compare; the zeros in its row are fillers.
    if (row.message != nullptr) continue;
    EXPECT_DOUBLE_EQ(value, row.value) << NameToUTF8(row.text);
    EXPECT_EQ(stream.GetPosition(), row.end) << NameToUTF8(row.text);
  }
}

// The letter is consumed with the digits: "12h" is 1 * 16 + 2 = 18 and ends at 3. Radix 0 means no
// such letter was found. An unrelated letter just ends the number, so "12x" reads 12 and stops at
// 2, whereas "12a" is refused by the probe.
TEST(LiteralReaders, BasicNotationTakesTheRadixFromTheLetterAfterTheDigits) {
  const struct {
    const wchar_t* text;
    int radix;
    bool isReal;
    double value;
    std::uint32_t end;  // position after reading
  } rows[] = {
      {L"170", 0, false, 170, 3},  {L"  42)", 0, false, 42, 4}, {L"7+1", 0, false, 7, 1},
      {L"12h", 16, false, 18, 3},  {L"101b", 2, false, 5, 4},   {L"17o", 8, false, 15, 3},
      {L"15t,", 10, false, 15, 3}, {L"1.5", 0, true, 1.5, 3},   {L"12x", 0, false, 12, 2},
      {L"-3 ", 0, false, -3, 2},   {L"12a", -1, false, 0, 0},   {L"x1", -1, false, 0, 0},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    BVSSourceStream stream(row.text);
    bool isReal = false;
    EXPECT_EQ(c.ProbeNumberLiteral(stream, &isReal), row.radix) << NameToUTF8(row.text);
    EXPECT_EQ(isReal, row.isReal) << NameToUTF8(row.text);
    EXPECT_EQ(stream.GetPosition(), 0u);
    if (row.radix < 0) continue;
    double value = 0;
    if (row.isReal) {
      ASSERT_EQ(c.ReadRealLiteral(&value, stream, row.radix), nullptr) << NameToUTF8(row.text);
    } else {
      std::int64_t integer = 0;
      ASSERT_EQ(c.ReadIntegerLiteral(&integer, stream, row.radix), nullptr) << NameToUTF8(row.text);
      value = static_cast<double>(integer);
    }
    EXPECT_DOUBLE_EQ(value, row.value) << NameToUTF8(row.text);
    EXPECT_EQ(stream.GetPosition(), row.end) << NameToUTF8(row.text);
  }
}

// With radix 0 an integer is read as the stream's own reader reads it when it finds the radix
// itself; a plain run of decimal digits is read by the compiler, with the same value (wrapped to
// 64 bits) and the same end.
TEST(LiteralReaders, IntegersOfRadixZeroReadAsTheStreamReadsThem) {
  // The texts go straight to the reader without a probe, so even "12a" and " x", where no valid
  // number stands, must return no error and agree with the stream. 18446744073709551617 is 2^64 +
  // 1 and wraps to 1.
  for (const wchar_t* text : {L"0", L"007", L"  42)", L"5", L"12_", L"9;", L"18446744073709551617",
                              L"99999999999999999999", L"123456789012345678901234567890 + 1", L"12h", L"101b",
                              L"1.5", L"12a", L"7.", L"-3", L" x"}) {
    BVSCompiler c;
    BVSSourceStream stream(text);
    std::int64_t value = 0;
    ASSERT_EQ(c.ReadIntegerLiteral(&value, stream, 0), nullptr) << NameToUTF8(text);
    // A second stream over the same text, so that both readers start from position 0.
    BVSSourceStream oracle(text);
    EXPECT_EQ(value, oracle.ReadLongInteger(0)) << NameToUTF8(text);
    EXPECT_EQ(stream.GetPosition(), oracle.GetPosition()) << NameToUTF8(text);
  }
}

// Neighbouring literals join across blanks and an L prefix, and reading stops at the bare x.
// kNoEscapeInSingleQuote spares only single-quoted text: the same \n is still decoded between
// double quotes. The quote passed in must be the one the text opens with, otherwise the reader
// reports an internal error.
TEST(LiteralReaders, StringsJoinAndDecodeEscapes) {
  const struct {
    std::uint32_t options;
    const wchar_t* text;
    wchar_t quote;
    const char* message;
    const wchar_t* expected;
  } rows[] = {
      {0, L"\"a\"  \"b\" L\"c\" x", L'"', nullptr, L"abc"},
      {0, L"'a\\nb'", L'\'', nullptr, L"a\nb"},
      {BVSCompiler::kNoEscapeInSingleQuote, L"'a\\nb'", L'\'', nullptr, L"a\\nb"},
      {BVSCompiler::kNoEscapeInSingleQuote, L"\"a\\nb\"", L'"', nullptr, L"a\nb"},
      {0, L"\"open", L'"', "文字列がクォーテーションで閉じられていません。", nullptr},
      {0, L"'x'", L'"', "コンパイル内部エラー：文字列リテラルの開始記号が一致しません。", nullptr},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    c.Options |= row.options;
    BVSSourceStream stream(row.text);
    EWideString out;
    EXPECT_STREQ(c.ReadStringLiteral(out, stream, row.quote), row.message) << NameToUTF8(row.text);
    // Rows that fail have no expected text, and what the output then holds is left unchecked.
    if (row.expected != nullptr) {
      EXPECT_TRUE(out == row.expected) << NameToUTF8(row.text);
    }
  }
}
