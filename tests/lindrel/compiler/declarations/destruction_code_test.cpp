// Destructor calls, the generated "<delete>" body, the release of object-mode objects held
// in naked memory, and the scope bookkeeping of object entries and escaping exceptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/declarations/naked_classes.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using declarationtest::AddFunction;
using declarationtest::ArrayOf;
using declarationtest::NakedClass;
using declarationtest::TypeOf;
using P = BVSPrototypeInfo;

namespace {

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  Fixture() {
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
    c.NakedMode = 1;
    start = c.Output->GetCodeLength();
  }
  std::string Emitted() const { return Hex(Code(*c.Output)).substr(start * 3); }
  std::uint32_t start = 0;
};

}  // namespace

TEST(DestructionCode, DefaultDeleteRunsTheDestructorThenFreesThis) {
  Fixture f;
  BVSClassInfo* x = NakedClass(f.image, L"X");
  ASSERT_EQ(AddFunction(x, L"~X", P::kVirtual | P::kNakedCall), nullptr);
  P entry;
  entry.Name = L"<delete>";
  entry.SetFullName(L"X::<delete>");
  entry.Flags = 0x38 | P::kMember;

  ASSERT_EQ(f.c.CompileDefaultDelete(x, entry), nullptr);
  BVSExecutionImageCompiler* piece = f.c.InlineFunctions.FindValue(L"X::<delete>");
  ASSERT_NE(piece, nullptr);
  BVSExecutionImageCompiler body;
  body.EmitMove(16, 10);
  body.EmitPush(16);
  body.EmitCall(L"X::~X");
  body.EmitAddSP(8);
  body.EmitMove(16, 10);
  body.EmitPush(16);
  body.EmitSyscall(L"free");
  body.EmitAddSP(8);
  body.EmitMove(8, 9);
  body.EmitPopRange(9, 2);
  body.EmitReturn();
  const std::string code = Hex(Code(*piece));
  ASSERT_GE(code.size(), Hex(Code(body)).size());
  EXPECT_EQ(code.substr(code.size() - Hex(Code(body)).size()), Hex(Code(body)));
  EXPECT_EQ(f.c.TempRegisterCount, 0);
  EXPECT_EQ(f.c.ControlNests.GetLength(), 0u) << "the function's nest is closed";
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
}

TEST(DestructionCode, DestructorLookupOutcomes) {
  struct Row {
    const char* name;
    int destructors;
    bool returnsValue;
    const char* error;
    const char* warning;
  };
  const Row rows[] = {
      {"one destructor", 1, false, nullptr, nullptr},
      {"returns a value", 1, true, nullptr, "X クラスのデストラクタに返り値が void ではありません"},
      {"none", 0, false, nullptr, "X クラスにデストラクタが見つかりませんでした"},
  };
  for (const Row& row : rows) {
    Fixture f;
    BVSClassInfo* x = NakedClass(f.image, L"X");
    if (row.destructors == 1) {
      ASSERT_EQ(AddFunction(x, L"~X", P::kNakedCall, row.returnsValue ? new BVSInteger : nullptr), nullptr);
    }
    f.c.AllocTempRegister();
    const char* m = f.c.EmitDestructorCall(x, 0);
    EXPECT_EQ(m == nullptr ? std::string() : std::string(m), row.error == nullptr ? "" : row.error) << row.name;
    if (row.warning == nullptr) {
      EXPECT_TRUE(f.c.warnings.empty()) << row.name;
    } else {
      ASSERT_EQ(f.c.warnings.size(), 1u) << row.name;
      EXPECT_EQ(f.c.warnings[0].message, row.warning) << row.name;
    }
    EXPECT_EQ(f.c.TempRegisterCount, 0) << row.name << ": the object is consumed";
  }
}

TEST(DestructionCode, TwoDestructorsNameTheClass) {
  Fixture f;
  BVSClassInfo* x = NakedClass(f.image, L"N::X");
  auto add = [&](const wchar_t* fullName) {
    auto* e = new BVSClassInfo::MemberFunction;
    e->Name = L"<destructor>";
    e->SetFullName(fullName);
    e->DefiningClass = L"N::X";
    e->Flags = P::kNakedCall | P::kMember;
    e->Cast = x->FindCastInfo(L"N::X");
    x->MemberFunctions.Add(e);
  };
  add(L"N::X::~X");
  add(L"N::X::~X@1");
  x->MemberFunctionNames.AddTag(L"<destructor>");
  f.c.AllocTempRegister();
  const char* m = f.c.EmitDestructorCall(x, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m, "N::X クラスにデストラクタが複数あります");
  EXPECT_STREQ(f.c.EmitDestructorCall(nullptr, 0), "naked クラスの破棄処理でクラス情報が見つかりません");
}

TEST(DestructionCode, ObjectHeldInNakedMemoryGoesToObjectDelete) {
  Fixture f;
  BVSClassInfo* k = NakedClass(f.image, L"K", {}, false);
  const std::int32_t r = f.c.AllocTempRegister();
  ASSERT_EQ(f.c.EmitDestructorCall(k, 0), nullptr);
  BVSExecutionImageCompiler expected;
  std::int32_t reg = r;
  expected.EncodeMemoryOperand(false, 0, 0, reg, r, 0, -1, 0, false);
  expected.EmitPush(static_cast<std::uint32_t>(r));
  expected.EmitSyscall(L"object_delete");
  expected.EmitAddSP(8);
  EXPECT_EQ(f.Emitted(), Hex(Code(expected)));
  EXPECT_EQ(f.c.TempRegisterCount, 0);
}

TEST(DestructionCode, ScopeObjectEntriesUpToTheFunctionScope) {
  Fixture f;
  BVSClassInfo* x = NakedClass(f.image, L"X");
  ASSERT_EQ(AddFunction(x, L"~X", P::kNakedCall), nullptr);
  BVSClassInfo* plain = NakedClass(f.image, L"Plain");
  auto local = [](BVSObject* type) {
    auto* t = new BVSTypeInfo(0, type);
    OperandLocation::SetMemory(*t, 9, -1, 0, -8);
    return t;
  };
  auto* outside = new BVSCompiler::EControlNest;
  outside->Kind = 14;
  outside->LocalObjects.Add(local(new BVSHash));
  auto* function = new BVSCompiler::EControlNest;
  function->Kind = 26;
  function->LocalObjects.Add(local(new BVSHash));
  auto* inner = new BVSCompiler::EControlNest;
  inner->Kind = 32;
  inner->LocalObjects.Add(local(new BVSString));
  inner->LocalObjects.Add(local(ArrayOf(TypeOf(x), {2, 3})));
  inner->LocalObjects.Add(local(new BVSInteger));
  inner->LocalObjects.Add(local(TypeOf(plain)));
  f.c.ControlNests.Add(outside);
  f.c.ControlNests.Add(function);
  f.c.ControlNests.Add(inner);
  EXPECT_EQ(f.c.CountScopeObjectEntries(), 1 + 1 + 6);
}

TEST(DestructionCode, ThrowListMergesWithoutRepeats) {
  Fixture f;
  auto* nest = new BVSCompiler::EControlNest;
  nest->PendingNames.Add(new EWideString(L"B"));
  f.c.ControlNests.Add(nest);
  EObjArray<EWideString> names;
  names.Add(new EWideString(L"A"));
  names.Add(new EWideString(L"B"));
  names.Add(new EWideString(L"A"));
  f.c.MergeThrowList(names);
  ASSERT_EQ(nest->PendingNames.GetLength(), 2u);
  EXPECT_EQ(*nest->PendingNames.GetAt(0), L"B");
  EXPECT_EQ(*nest->PendingNames.GetAt(1), L"A");
}
