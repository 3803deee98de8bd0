// Binary operators of object code: the dynamic Operate of values without a class, and the
// operators a native class declares (the runtime computes them, the class types the result).
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/expressions/operators/remembered_operators.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

BVSTypeInfo Value(BVSObject* type) { return BVSTypeInfo(0, type); }

// A native String class with the operators the prelude gives it.
constexpr wchar_t kNativeString[] = LR"(
Class Native String
Public
	Prototype native String operator + ( String value )
	Prototype native String operator * ( Integer count )
EndClass
)";

// A String whose "*" takes narrow counts: which operators fit depends on the width a constant
// count needs.
constexpr wchar_t kNarrowCountString[] = LR"(
Class Native String
Public
	Prototype native String operator * ( int8 count )
	Prototype native Integer operator * ( int16 count )
EndClass
)";

// A String whose "+" takes an Integer enumeration: a constant text fits it when it is one of
// the enumeration's constants (the test gives it a text constant beside its Integer one).
constexpr wchar_t kEnumerationString[] = LR"(
Class Native Integer
EndClass
Enumerator Mode <Integer>
A := 1
EndEnum
Class Native String
Public
	Prototype native String operator + ( Mode mode )
EndClass
)";

}  // namespace

TEST(BinaryOperators, ValuesWithoutAClassOperateAtRunTime) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  const struct {
    const char* name;
    BVSObject* left;
    BVSObject* right;
    std::int32_t operation;
    std::int32_t resultKind;
  } rows[] = {
      {"untyped", new BVSReference, new BVSReference, 2, BVSKind::kReference},
      {"Integer + Real is a Real", new BVSInteger(0), new BVSReal(0.0), 0, BVSKind::kReal},
      {"Real + Integer stays Real", new BVSReal(0.0), new BVSInteger(0), 1, BVSKind::kReal},
      {"Integer + Integer", new BVSInteger(0), new BVSInteger(0), 4, BVSKind::kInteger},
  };
  for (const auto& row : rows) {
    const std::uint32_t before = c.Output->GetCodeLength();
    BVSTypeInfo result;
    ASSERT_EQ(c.CompileBinaryOperator(result, Value(row.left), Value(row.right), row.operation), nullptr) << row.name;
    const std::string expected = "0C 0" + std::to_string(row.operation) + " ";
    EXPECT_EQ(Hex(CodeFrom(*c.Output, before)), expected) << row.name;
    ASSERT_NE(result.TypeObject, nullptr) << row.name;
    EXPECT_EQ(result.TypeObject->GetKind(), row.resultKind) << row.name;
  }
}

TEST(BinaryOperators, ANativeClassTypesTheResultOrHasNoOperator) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.Compile(kNativeString);
  ASSERT_TRUE(c.errors.empty()) << c.FirstError();

  const std::uint32_t before = c.Output->GetCodeLength();
  BVSTypeInfo repeated;
  ASSERT_EQ(c.CompileBinaryOperator(repeated, Value(new BVSString(L"")), Value(new BVSInteger(0)), 2), nullptr);
  EXPECT_EQ(Hex(CodeFrom(*c.Output, before)), "0C 02 ");
  ASSERT_NE(repeated.TypeObject, nullptr);
  EXPECT_EQ(repeated.TypeObject->GetKind(), BVSKind::kString);

  // The runtime's String takes no Integer in "+" and has no "-": refused while compiling.
  for (const std::int32_t operation : {0, 1}) {
    BVSTypeInfo result;
    EXPECT_STREQ(c.CompileBinaryOperator(result, Value(new BVSString(L"")), Value(new BVSInteger(0)), operation),
                 "適合する演算子オーバーロードが見つかりませんでした。")
        << operation;
  }
  BVSTypeInfo none;
  EXPECT_STREQ(c.CompileBinaryOperator(none, BVSTypeInfo(), Value(new BVSInteger(0)), 0), "void への不正な二項演算子です。");
}

// The operator lookups remembered for a native class answer as the class's own search, for
// each constant after any other: constants that need other widths, or zero, are not taken for
// one another, asked the first time or again.
TEST(BinaryOperators, RememberedNativeOperatorsAnswerAsTheSearchForEachConstant) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.Compile(kNarrowCountString);
  ASSERT_TRUE(c.errors.empty()) << c.FirstError();
  BVSClassInfo* info = c.FindClassInfo(L"String");
  ASSERT_NE(info, nullptr);

  const std::int64_t values[] = {5, 300, 5, 0, 200, 40000, -1, 70000, 300, -200, 0, -40000};
  for (const std::int64_t v : values) {
    for (const char* ask : {"first", "again"}) {
      const BVSTypeInfo argument(BVSTypeInfo::kConstant, new BVSInteger(v));
      BVSCompiler::EOperatorMatch match;
      ASSERT_TRUE(c.MatchNativeOperator(match, info, BVSCompiler::EOperatorFamily::kBinary, 2, argument, false));
      EPtrObjArray<BVSClassInfo::MemberFunction> searched;
      EObjArray<BVSTypeInfo> arguments;
      arguments.Add(new BVSTypeInfo(argument));
      const std::int32_t found = info->FindBinaryOperator(searched, 2, arguments, false);
      EXPECT_EQ(match.found, found) << v << " " << ask;
      EXPECT_EQ(match.count, searched.GetLength()) << v << " " << ask;
      EXPECT_EQ(match.first, searched.GetAt(0)) << v << " " << ask;
    }
  }
}

// Many keys of one operator asked in turn, constants of every width beside values of every
// Integer range, each several times: however the remembered lookups share their places, each
// key gets its own search's answer.
TEST(BinaryOperators, RememberedNativeOperatorsKeepEveryKeyApart) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.Compile(kNarrowCountString);
  ASSERT_TRUE(c.errors.empty()) << c.FirstError();
  BVSClassInfo* info = c.FindClassInfo(L"String");
  ASSERT_NE(info, nullptr);
  std::vector<BVSTypeInfo> arguments;
  for (const std::int64_t v : {0, 1, -1, 100, 127, 128, 200, 255, 300, -129, 32767, 32768, 40000, 70000, -70000}) {
    arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(v));
  }
  for (const std::int64_t range : {BVSInteger::kInt8, BVSInteger::kUInt8, BVSInteger::kInt16, BVSInteger::kUInt16,
                                   BVSInteger::kInt32, BVSInteger::kUInt32, BVSInteger::kUInt64, BVSInteger::kFull,
                                   BVSInteger::kBoolean}) {
    arguments.emplace_back(0, new BVSInteger(0, range));
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const BVSTypeInfo& argument = arguments[(i * 7 + static_cast<std::size_t>(round) * 5) % arguments.size()];
      BVSCompiler::EOperatorMatch match;
      ASSERT_TRUE(c.MatchNativeOperator(match, info, BVSCompiler::EOperatorFamily::kBinary, 2, argument, false));
      EPtrObjArray<BVSClassInfo::MemberFunction> searched;
      EObjArray<BVSTypeInfo> one;
      one.Add(new BVSTypeInfo(argument));
      EXPECT_EQ(match.found, info->FindBinaryOperator(searched, 2, one, false)) << i << " round " << round;
      EXPECT_EQ(match.first, searched.GetAt(0)) << i << " round " << round;
    }
  }
}

// A constant text is part of what an operator lookup remembers: texts of every length, the
// enumeration's own among them, asked in turn and again, each get their own search's answer.
TEST(BinaryOperators, RememberedNativeOperatorsTellConstantTextsApart) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.Compile(kEnumerationString);
  ASSERT_TRUE(c.errors.empty()) << c.FirstError();
  BVSClassInfo* info = c.FindClassInfo(L"String");
  BVSClassInfo* mode = c.FindClassInfo(L"Mode");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(mode, nullptr);
  mode->MemberTypes.Add(new BVSTypeInfo(BVSTypeInfo::kConstant, new BVSString(L"b")));

  const wchar_t* texts[] = {L"b", L"c", L"", L"b", L"bb", L"B", L"c", L"b", L""};
  std::int32_t fitting = 0;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const wchar_t* text = texts[i];
    for (const char* ask : {"first", "again"}) {
      const BVSTypeInfo argument(BVSTypeInfo::kConstant, new BVSString(text));
      BVSCompiler::EOperatorMatch match;
      ASSERT_TRUE(c.MatchNativeOperator(match, info, BVSCompiler::EOperatorFamily::kBinary, 0, argument, false));
      EPtrObjArray<BVSClassInfo::MemberFunction> searched;
      EObjArray<BVSTypeInfo> arguments;
      arguments.Add(new BVSTypeInfo(argument));
      const std::int32_t found = info->FindBinaryOperator(searched, 0, arguments, false);
      const std::string name = "text " + std::to_string(i) + " " + ask;
      EXPECT_EQ(match.found, found) << name;
      EXPECT_EQ(match.count, searched.GetLength()) << name;
      EXPECT_EQ(match.first, searched.GetAt(0)) << name;
      if (searched.GetLength() != 0) ++fitting;
    }
  }
  // The enumeration's text fits and the others do not: the rows tell the keys apart.
  EXPECT_EQ(fitting, 6);
}

namespace {

// An Integer class with operators of each family, fitting some arguments exactly, some with a
// conversion and some not at all ("*" takes no const argument).
constexpr wchar_t kIntegerOperators[] = LR"(
Class Native Integer
Public
	Prototype native Integer operator + ( Integer value )
	Prototype native Real operator + ( Real value )
	Prototype native Integer operator - ( int8 value )
	Prototype native Integer operator * ( Integer& value )
	Prototype native Integer operator := ( Integer value )
	Prototype native Integer operator := ( int16 value )
	Prototype native Integer operator == ( Integer value )
EndClass
)";

// What the class's own search answers for the one argument.
std::int32_t SearchOnce(const BVSClassInfo& info, BVSCompiler::EOperatorFamily family, std::int32_t row,
                        const BVSTypeInfo& argument, bool naked, std::uint32_t options,
                        EPtrObjArray<BVSClassInfo::MemberFunction>& found) {
  EObjArray<BVSTypeInfo> one;
  one.Add(new BVSTypeInfo(argument));
  switch (family) {
    case BVSCompiler::EOperatorFamily::kBinary: return info.FindBinaryOperator(found, row, one, naked);
    case BVSCompiler::EOperatorFamily::kComparison: return info.FindComparisonOperator(found, row, one, naked);
    case BVSCompiler::EOperatorFamily::kAssignment:
      return info.FindAssignmentOperator(found, row, one, naked, options);
  }
  return 0;
}

}  // namespace

// Every part of a search decides what is remembered: the family, the operator, the options,
// naked or not, and of the argument its flags, kind, range, whether it is a variable (a typed
// reference) and a constant's width. Searches alike in all but one of them, asked in turn
// several times, each get their own search's answer; and once a candidate is replaced in the
// class's list (the list as long as before), the next answer names the new one, asked first
// of the inline look.
TEST(BinaryOperators, RememberedNativeOperatorsFollowEveryPartOfTheSearch) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.Compile(kIntegerOperators);
  ASSERT_TRUE(c.errors.empty()) << c.FirstError();
  BVSClassInfo* info = c.FindClassInfo(L"Integer");
  ASSERT_NE(info, nullptr);

  std::vector<BVSTypeInfo> arguments;
  arguments.emplace_back(0, new BVSInteger(0));
  arguments.emplace_back(BVSTypeInfo::kConst, new BVSInteger(0));
  arguments.emplace_back(0, new BVSInteger(0, BVSInteger::kInt8));
  arguments.emplace_back(0, new BVSInteger(0, BVSInteger::kFull));
  arguments.emplace_back(0, MakeTypeReference(new BVSInteger(0)));
  arguments.emplace_back(0, MakeTypeReference(new BVSInteger(0, BVSInteger::kInt8)));
  arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(5));
  arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(0));
  arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(300));
  arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(-300));
  arguments.emplace_back(BVSTypeInfo::kConstant, new BVSInteger(70000));
  arguments.emplace_back(0, new BVSReal(0.0));
  arguments.emplace_back(0, MakeTypeReference(new BVSReal(0.0)));
  arguments.emplace_back(0, new BVSString(L""));
  using F = BVSCompiler::EOperatorFamily;
  const struct {
    F family;
    std::int32_t row;
    std::uint32_t options;
    bool naked;
  } searches[] = {
      {F::kBinary, 0, 0, false},     {F::kBinary, 0, 0, true},      {F::kBinary, 1, 0, false},
      {F::kBinary, 2, 0, false},
      {F::kAssignment, -1, 0, false}, {F::kAssignment, -1, 1, false}, {F::kAssignment, -1, 2, false},
      {F::kAssignment, 0, 1, false},  {F::kComparison, 0, 0, false}, {F::kComparison, 1, 0, false},
  };
  const auto askAll = [&](const std::string& when, std::size_t firstInline) {
    for (int round = 0; round < 3; ++round) {
      for (std::size_t s = 0; s < std::size(searches); ++s) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
          const auto& search = searches[(s + static_cast<std::size_t>(round)) % std::size(searches)];
          const BVSTypeInfo& argument = arguments[(i * 5 + s) % arguments.size()];
          // Asked in turn of the compiler and of the operator compilers' inline look.
          BVSCompiler::EOperatorMatch match;
          if ((i + static_cast<std::size_t>(round) + firstInline) % 2 == 0) {
            ASSERT_TRUE(c.MatchNativeOperator(match, info, search.family, search.row, argument, search.naked,
                                              search.options));
          } else {
            ASSERT_TRUE(BVSRememberedOperators::MatchOperator(c, match, info, search.family, search.row, argument,
                                                              search.naked, search.options));
          }
          EPtrObjArray<BVSClassInfo::MemberFunction> found;
          const std::int32_t level =
              SearchOnce(*info, search.family, search.row, argument, search.naked, search.options, found);
          const std::string name = when + " search " + std::to_string(s) + " argument " +
                                   std::to_string((i * 5 + s) % arguments.size()) + " round " + std::to_string(round);
          EXPECT_EQ(match.found, level) << name;
          EXPECT_EQ(match.count, found.GetLength()) << name;
          EXPECT_EQ(match.first, found.GetAt(0)) << name;
        }
      }
    }
  };
  askAll("before", 0);

  // Each "+" and ":=" replaced by a copy of itself: every remembered candidate is gone from its
  // place, the list keeps its length.
  std::vector<std::unique_ptr<BVSClassInfo::MemberFunction>> replaced;
  for (std::uint32_t i = 0; i < info->MemberFunctions.GetLength(); ++i) {
    BVSClassInfo::MemberFunction* old = info->MemberFunctions.GetAt(i);
    if (old->Name != L"operator +" && old->Name != L"operator :=") continue;
    info->MemberFunctions.SetAt(i, new BVSClassInfo::MemberFunction(*old));
    replaced.emplace_back(old);
  }
  ASSERT_FALSE(replaced.empty());
  askAll("after", 1);
}
