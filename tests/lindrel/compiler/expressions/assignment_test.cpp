// Assignments in object mode: the store byte, right-to-left chains, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CompileExpression;
using compilertest::Compiled;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Compiles each expression as if inside a function body: a module is begun, then one control nest
// is opened, and the locals are declared in it.
struct Function {
  Function() {
    c.BeginModule(nullptr, "m");
    body = new BVSCompiler::EControlNest;
    body->Kind = 26;
    c.ControlNests.Add(body);
  }
  // Declaration order matters, since the local's position shows up in the expected code: the first
  // gets index 0, the second 1.
  void Local(const wchar_t* name, BVSObject* type, std::uint32_t flags = 0) {
    c.AddLocalVariable(body, name, new BVSTypeInfo(flags, type));
  }
  RecordingCompiler c;
  BVSCompiler::EControlNest* body = nullptr;
};

// The template gives the array its element type, which is what "+=" converts to or refuses
// against.
BVSArray* ArrayOfIntegers() {
  auto* array = new BVSArray;
  array->SetTemplate(new BVSInteger);
  return array;
}

}  // namespace

TEST(Assignment, ChainsGroupToTheRightAndStorePlainly) {
  Function f;
  f.Local(L"a", MakeTypeReference(nullptr));
  f.Local(L"b", MakeTypeReference(nullptr));
  const Compiled r = CompileExpression(f.c, L"a := b := 3");
  ASSERT_EQ(r.message, "");
  // Seven bytes each load a (index 0), b (index 1) and the constant 3. Both targets are therefore
  // pushed before the value, and the two stores follow, inner one first. FF is the operator byte
  // of a plain store.
  EXPECT_EQ(Hex(r.code), "02 01 04 00 00 00 00 02 01 04 01 00 00 00 02 00 04 03 00 00 00 03 FF 03 FF ");
}

TEST(Assignment, CompoundOperatorsStoreTheirOperatorCode) {
  Function f;
  // Under strict type an Integer without a declared class refuses assignment, so the option is
  // cleared to reach the store.
  f.c.Options &= ~BVSCompiler::kStrictType;
  f.Local(L"n", new BVSInteger);
  const Compiled r = CompileExpression(f.c, L"n <<= 2");
  ASSERT_EQ(r.message, "");
  // Hex writes three characters per byte, so 3 * 14 skips the two seven-byte loads of n and 2.
  EXPECT_EQ(Hex(r.code).substr(3 * 14), "03 0B ");
}

TEST(Assignment, Refusals) {
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"fixed := 1", "不変オブジェクトへ変更を加えようとしています。"},
      {L"list -= 1", "配列への不正な演算です。"},
      {L"list := 1", "配列への代入で型が一致しません。"},
      {L"1 := 2", "不正な左辺式です。"},
      {L"n := 1", "不正な代入演算子です。"},  // strict type: Integer has no declared class here
  };
  for (const auto& row : rows) {
    // Each row gets a fresh compiler, so one refusal cannot affect the next.
    Function f;
    f.Local(L"fixed", new BVSInteger, BVSTypeInfo::kConst);
    f.Local(L"list", ArrayOfIntegers());
    f.Local(L"n", new BVSInteger);
    EXPECT_EQ(CompileExpression(f.c, row.text).message, row.message);
  }
}

TEST(Assignment, AppendingToATypedArray) {
  Function f;
  f.Local(L"list", ArrayOfIntegers());
  const Compiled r = CompileExpression(f.c, L"list += 4");
  ASSERT_EQ(r.message, "");
  // The value is converted to the element type (a copy of the value), then appended.
  EXPECT_EQ(Hex(r.code).substr(3 * 14), "10 06 03 00 ");
  // A value that does not convert to the element type is refused.
  f.Local(L"table", new BVSHash);
  EXPECT_EQ(CompileExpression(f.c, L"list += table").message, "Hash& から Integer へ型変換できません。");
}
