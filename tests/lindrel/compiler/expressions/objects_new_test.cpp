// "new" of naked objects and arrays, and "sizeof" of a type.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using compilertest::CompileExpression;
using objectstest::Fixture;

namespace {

// The code of a naked allocation of `bytes` from "malloc", written on its own.
std::string NakedAllocation(std::int64_t bytes, const wchar_t* allocator = L"malloc") {
  BVSExecutionImageCompiler out;
  out.EmitMoveImmediate(16, bytes);
  out.EmitPush(16);
  out.EmitSyscall(allocator);
  out.EmitAddSP(8);
  out.EmitMove(16, 0);
  return compilertest::Hex(compilertest::CodeFrom(out, 0));
}

}  // namespace

TEST(NewOperator, NakedIntegerArrayInObjectModeCountsInFrontOfTheElements) {
  Fixture f(false);
  const compilertest::Compiled r = CompileExpression(f.c, L"new naked Integer[10]");
  ASSERT_EQ(r.message, "");
  // NewBuffer 88 (10 x 8 + 8); AddressOf 0; the count 10.
  const std::string head = "16 58 00 00 00 18 00 00 00 00 02 00 04 0A 00 00 00 ";
  // The count stored through a 64-bit view of the pointer, then the pointer stepped by 8.
  const std::string header =
      "02 01 04 FE FF FF FF 1A 04 02 01 04 FE FF FF FF 03 FF 01 "
      "15 00 00 00 00 00 01 00 00 00 02 00 04 08 00 00 00 0C 00 15 00 00 00 00 00 01 00 00 00 ";
  EXPECT_EQ(f.Bytes(), head + header + "01 ");  // no class: the count is dropped
  EXPECT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kPointer);
}

TEST(NewOperator, ArrayCountsThatBreakTheBlockSizeAreCompileErrors) {
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"new naked Integer[-1]", "new naked 配列のサイズが範囲外です"},
      {L"new naked Integer[268435455]", "new naked 配列のサイズが範囲外です"},   // 8 x k + 8 > 2^31 - 1
      {L"new naked Integer[4294967298]", "new naked 配列のサイズが範囲外です"},  // low 32 bits would read 2
      {L"new naked Integer[10", "new naked 配列の '[' に対応する ']' が見つかりません"},
      {L"new naked Integer[\"a\"]", "配列サイズが整数ではありません"},
  };
  for (const auto& row : rows) {
    Fixture f(false);
    EXPECT_EQ(CompileExpression(f.c, row.text).message, row.message) << row.message;
  }
  // Elements of no size still count 32 bits at most.
  Fixture empty(false);
  objectstest::AddClass(empty.image, L"Empty", BVSClassInfo::kNakedClass, 0);
  EXPECT_EQ(CompileExpression(empty.c, L"new naked Empty[4294967298]").message, "new naked 配列のサイズが範囲外です");
  Fixture largest(false);
  EXPECT_EQ(CompileExpression(largest.c, L"new naked Integer[268435454]").message, "");
  EXPECT_EQ(largest.Bytes().substr(0, 15), "16 F8 FF FF 7F ");
}

TEST(NewOperator, NakedSizesOfScalarTypes) {
  const struct {
    const wchar_t* text;
    std::int64_t bytes;
    const wchar_t* allocator;
  } rows[] = {
      {L"new naked Boolean", 1, L"malloc"},      {L"new naked Integer", 8, L"malloc"},
      {L"new naked Int16", 2, L"malloc"},        {L"new naked Float", 4, L"malloc"},
      {L"new shared naked Integer", 8, L"shared_malloc"}, {L"new naked shared Integer", 8, L"shared_malloc"},
  };
  for (const auto& row : rows) {
    Fixture f(true);
    const compilertest::Compiled r = CompileExpression(f.c, row.text);
    ASSERT_EQ(r.message, "");
    EXPECT_EQ(f.Bytes(), NakedAllocation(row.bytes, row.allocator)) << row.bytes;
    EXPECT_EQ(f.c.TempRegisterCount, 1);
    EXPECT_EQ(OperandLocation::ValueRegister(r.operand), 16);
  }
}

TEST(NewOperator, SharedInObjectModeIsStillOneBuffer) {
  Fixture f(false);
  ASSERT_EQ(CompileExpression(f.c, L"new shared naked Integer").message, "");
  EXPECT_EQ(f.Bytes(), "16 08 00 00 00 18 00 00 00 00 ");
}

TEST(NewOperator, RefusedTypes) {
  const struct {
    const wchar_t* text;
    bool nakedNew;
    const char* message;
  } rows[] = {
      {L"new naked Reference", false, "new naked できない型指定です"},
      {L"new naked Plain", false, "naked でない型を new naked しようとしています"},
      {L"new Plain[3]", true, "naked でないクラスの配列を new naked しようとしています"},
      {L"new String[3]", true, "naked でないクラスの配列を new naked しようとしています"},
  };
  for (const auto& row : rows) {
    Fixture f(false);
    objectstest::AddClass(f.image, L"Plain", 0, 0);
    if (row.nakedNew) f.c.Options |= BVSCompiler::kNakedNew;
    EXPECT_EQ(CompileExpression(f.c, row.text).message, row.message) << row.message;
  }
}

TEST(NewOperator, ArraysOfNakedClassesCountEveryInnermostElement) {
  Fixture f(false);
  objectstest::AddClass(f.image, L"Point", BVSClassInfo::kNakedClass, 16);
  ASSERT_EQ(CompileExpression(f.c, L"new naked Point[3][4]").message, "");
  // 12 x 16 + 8 bytes, count 12.
  EXPECT_EQ(f.Bytes().substr(0, 51), "16 C8 00 00 00 18 00 00 00 00 02 00 04 0C 00 00 00 ");
  // The element loop tests the count before the first element: a jump back closes it.
  EXPECT_NE(f.Bytes().find("07 00 "), std::string::npos);
  EXPECT_NE(f.Bytes().find("06 "), std::string::npos);

  Fixture empty(false);
  ASSERT_EQ(CompileExpression(empty.c, L"new naked Integer[0]").message, "");
  EXPECT_EQ(empty.Bytes().substr(0, 30), "16 08 00 00 00 18 00 00 00 00 ");
}

TEST(Sizeof, ParenthesisedTypeIsAConstantAndAnythingElseGoesBack) {
  Fixture f(false);
  BVSSourceStream type(L"(Int32) + 1");
  bool isType = false;
  std::int32_t size = -1;
  EXPECT_EQ(f.c.ParseSizeofType(type, &isType, &size), nullptr);
  EXPECT_TRUE(isType);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(type.GetPosition(), 7u);

  BVSSourceStream name(L"(x)");
  EXPECT_EQ(f.c.ParseSizeofType(name, &isType, &size), nullptr);
  EXPECT_FALSE(isType);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(name.GetPosition(), 0u);

  BVSSourceStream text(L"(String)");
  EXPECT_STREQ(f.c.ParseSizeofType(text, &isType, &size), "sizeof の型指定が naked な型ではありません");
  EXPECT_TRUE(isType);
}

TEST(Sizeof, OfATypeInAnExpressionIsAnUnsignedConstant) {
  Fixture f(false);
  const compilertest::Compiled r = CompileExpression(f.c, L"sizeof(Int16)");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(f.Bytes(), "02 00 04 02 00 00 00 ");
  EXPECT_EQ(r.operand.Flags, BVSTypeInfo::kConstant);
  EXPECT_EQ(static_cast<BVSInteger*>(r.operand.TypeObject)->GetMask(), BVSInteger::kUInt32);
}
