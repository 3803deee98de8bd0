// Calls by name in object mode: argument lists (defaults, counts, separators), typed and
// native calls of declared functions, and the dynamic call by name under "loose type".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/lindrel/compiler/expressions/calls_fixture.h"

using namespace compilertest;

namespace {

// A constant load is seven bytes, with the value in the last four, lowest byte first. The trailing
// space lets these pieces be joined into longer expected strings.
constexpr char kLoadOne[] = "02 00 04 01 00 00 00 ";
constexpr char kLoadTwo[] = "02 00 04 02 00 00 00 ";
// A written constant narrower than its Integer parameter is taken as a value of it.
constexpr char kAsValue[] = "10 06 ";

// Hex of the last bytes of the code. Code shorter than asked is given whole, so the comparison
// fails readably instead of reading before the start.
std::string Tail(const std::vector<std::uint8_t>& code, std::size_t bytes) {
  return Hex(code.size() >= bytes ? std::vector<std::uint8_t>(code.end() - static_cast<long>(bytes), code.end()) : code);
}

}  // namespace

TEST(CallsByName, ScriptFunctionIsCalledTypedWithItsValuesPushed) {
  CallModule m;
  m.Declare(L"Add", {IntegerType(), IntegerType()}, IntegerType());
  // The added "+ 0" makes the call's result an operand of a larger expression. Its own code comes
  // after the call and is left out of the comparison.
  const Compiled r = m.Run(L"Add( 1, 2 ) + 0");
  ASSERT_EQ(r.message, "");
  // Both values, then CallTyped: count 2, target by address, the address left for the linker.
  EXPECT_EQ(Hex(r.code).substr(0, 3 * 29),
            std::string(kLoadOne) + kAsValue + kLoadTwo + kAsValue + "11 02 00 00 00 00 04 00 00 00 00 ");
  // The operand's type may be wrapped in references, so they are skipped before its kind is
  // checked.
  ASSERT_NE(r.operand.TypeObject, nullptr);
  EXPECT_EQ(SkipTypeReferences(r.operand.TypeObject)->GetKind(), BVSKind::kInteger);
}

TEST(CallsByName, NativeFunctionIsCalledThroughTheNativeTable) {
  CallModule m;
  m.Declare(L"Trace", {StringType()}, nullptr, P::kNative);
  const Compiled r = m.Run(L"Trace( \"hi\" )");
  ASSERT_EQ(r.message, "");
  // The text load takes 11 bytes and the call 9. Of the call only the first five are compared, the
  // opcode and the argument count of 1; its last four bytes are left open.
  ASSERT_EQ(r.code.size(), 11u + 9u);
  EXPECT_EQ(Hex(r.code).substr(0, 9), "02 00 06 ");
  EXPECT_EQ(Tail(r.code, 9).substr(0, 15), "1D 01 00 00 00 ");
  EXPECT_EQ(r.operand.TypeObject, nullptr) << "a void function gives no value";
}

TEST(CallsByName, OmittedArgumentsTakeTheirDefaults) {
  CallModule m;
  P* pad = m.Declare(L"Pad", {IntegerType(), IntegerType()});
  // Defaults pair with parameters by position. They have the full Integer range, so they load
  // without the conversion a written constant gets: "Pad( 2 )" converts the written 2 but not the
  // default 2 after it.
  pad->DefaultValues.Add(new BVSInteger(1, BVSInteger::kFull));
  pad->DefaultValues.Add(new BVSInteger(2, BVSInteger::kFull));
  const char* call = "11 02 00 00 00 00 04 00 00 00 00 ";
  const struct {
    const wchar_t* text;
    std::string code;
  } rows[] = {
      {L"Pad( )", std::string(kLoadOne) + kLoadTwo + call},
      {L"Pad( , 1 )", std::string(kLoadOne) + kLoadOne + kAsValue + call},
      {L"Pad( 2, )", std::string(kLoadTwo) + kAsValue + kLoadTwo + call},
      {L"Pad( 2 )", std::string(kLoadTwo) + kAsValue + kLoadTwo + call},
  };
  for (const auto& row : rows) {
    const Compiled r = m.Run(row.text);
    EXPECT_EQ(r.message, "") << NameToUTF8(row.text);
    EXPECT_EQ(Hex(r.code), row.code) << NameToUTF8(row.text);
  }
}

TEST(CallsByName, ArgumentListFaultsAgainstAPrototype) {
  CallModule m;
  // These two prototypes are handed straight to the parser and not declared in the module, so the
  // test owns them. Nothing is declared because one row calls it.
  std::unique_ptr<P> two(MakePrototype(L"Two", {IntegerType(), IntegerType()}, nullptr, 0));
  std::unique_ptr<P> many(MakePrototype(L"Many", {IntegerType()}, nullptr, P::kVariadic));
  m.Declare(L"Nothing", {});
  const struct {
    // Null means no prototype to check against; an omitted argument is then accepted and still
    // takes a record, so "1, , 2 )" gives three.
    const P* prototype;
    const wchar_t* text;
    const char* message;
    // Arguments recorded before parsing stopped. In "1, 2, 3 )" against two parameters the third
    // is refused, leaving 2, while the variadic prototype takes all three.
    std::uint32_t records;
  } rows[] = {
      {two.get(), L" , 1 )", "デフォルト値の無い引数を省略しています。", 0},
      {two.get(), L"1 )", "デフォルト値の無い引数を省略しています。", 1},
      {two.get(), L"1, 2, 3 )", "引数の数が多すぎます。", 2},
      {two.get(), L"1, 2", "関数の引数が、, 記号で区切られていません。", 2},
      {two.get(), L"Nothing( ), 1 )", "関数の引数として void データを渡しています。", 0},
      {many.get(), L"1, 2, 3 )", "", 3},
      {many.get(), L"1, , 3 )", "デフォルト値の無い引数を省略しています。", 1},
      {nullptr, L" )", "", 0},
      {nullptr, L"1, , 2 )", "", 3},
  };
  for (const auto& row : rows) {
    EObjArray<BVSTypeInfo> records;
    // The text starts just after the opening parenthesis, and the list has to reach its own
    // closing one.
    BVSSourceStream stream(row.text);
    const char* m1 = m.c.ParseArgumentList(records, row.prototype, stream);
    EXPECT_EQ(std::string(m1 != nullptr ? m1 : ""), row.message) << NameToUTF8(row.text);
    EXPECT_EQ(records.GetLength(), row.records) << NameToUTF8(row.text);
  }
}

TEST(CallsByName, ArgumentsThatFitNoDeclarationWriteNothing) {
  CallModule m;
  m.Declare(L"Two", {IntegerType(), IntegerType()});
  const Compiled r = m.Run(L"Two( 1, 2, 3 )");
  // Small constants are reported by the width they need, hence int8 and not Integer.
  EXPECT_EQ(r.message, "Two 関数の引数が適合しません\n\t呼び出し引数:(int8,int8,int8)");
  EXPECT_TRUE(r.code.empty()) << Hex(r.code);
}

TEST(CallsByName, UndeclaredFunctionsFailUnderStrictTypeAndResolveAtRunTimeOtherwise) {
  CallModule m;
  const Compiled strict = m.Run(L"Touch( 1, 2 )");
  EXPECT_EQ(strict.message, "Touch 関数は定義されていない関数です。");
  EXPECT_TRUE(strict.code.empty());

  // From here on the same undeclared name compiles to a call resolved at run time.
  m.c.Options &= ~BVSCompiler::kStrictType;
  const Compiled loose = m.Run(L"Touch( 1, 2 )");
  ASSERT_EQ(loose.message, "");
  // Call: kind 5 (auto), two arguments, the name as string operand.
  EXPECT_EQ(Hex(loose.code).substr(0, 3 * 20), std::string(kLoadOne) + kLoadTwo + "08 05 02 00 00 00 ");
  EXPECT_EQ(loose.code.size(), 14u + 6u + 8u);
  ASSERT_NE(loose.operand.TypeObject, nullptr);
  EXPECT_EQ(loose.operand.TypeObject->GetKind(), BVSKind::kReference) << "an untyped reference";

  // The leading "::" changes the kind byte from 5 to 3.
  const Compiled global = m.Run(L"::Touch( )");
  ASSERT_EQ(global.message, "");
  EXPECT_EQ(Hex(global.code).substr(0, 18), "08 03 00 00 00 00 ");
}

TEST(CallsByName, ArgumentListsNestAtMostSixteenDeep) {
  CallModule m;
  // f is never declared, so only loose type lets the nested calls compile.
  m.c.Options &= ~BVSCompiler::kStrictType;
  // For depth 2 this builds "f( f( 1 ) )".
  auto nested = [](int depth) {
    std::wstring text;
    for (int i = 0; i < depth; ++i) text += L"f( ";
    text += L"1";
    for (int i = 0; i < depth; ++i) text += L" )";
    return text;
  };
  EXPECT_EQ(m.Run(nested(12).c_str()).message, "");
  EXPECT_EQ(m.Run(nested(17).c_str()).message, BVSCompiler::kNestingTooDeep);
  // The refusal must also unwind the counter; a leftover count would shrink the depth allowed to
  // later expressions.
  EXPECT_EQ(m.c.ArgumentNesting, 0);
}
