// Leaving naked scopes: direct destruction last declared first, the run-time chain unrolled
// or in a counted loop, the return from inside Try, and a destructor's members then parents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/declarations/naked_classes.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using declarationtest::AddFunction;
using declarationtest::NakedClass;
using declarationtest::TypeOf;
using P = BVSPrototypeInfo;

namespace {

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  P prototype;
  std::uint32_t start = 0;

  Fixture() {
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
  }
  // A destructible naked class named `name` (its destructor "name::~name").
  BVSClassInfo* Destructible(const wchar_t* name) {
    BVSClassInfo* k = NakedClass(image, name);
    EWideString tilde(L"~");
    tilde += name;
    EXPECT_EQ(AddFunction(k, tilde.GetText(), P::kNakedCall), nullptr);
    return k;
  }
  // Begins the naked function `head` (of class `info` when given) and a block inside it.
  BVSCompiler::EControlNest* Begin(const wchar_t* head, BVSClassInfo* info = nullptr) {
    BVSSourceStream stream(head);
    EXPECT_EQ(c.ParsePrototype(prototype, stream), nullptr);
    EObjArray<EWideString> names;
    EXPECT_EQ(c.BeginFunction(info, prototype, names, 0), nullptr);
    auto* block = new BVSCompiler::EControlNest;
    block->Kind = 32;
    c.ControlNests.Add(block);
    start = c.Output->GetCodeLength();
    return block;
  }
  void Local(BVSCompiler::EControlNest* nest, const wchar_t* name, BVSObject* type) {
    c.AddLocalVariable(nest, name, new BVSTypeInfo(0, type));
  }
  std::string Emitted() const { return Hex(Code(*c.Output)).substr(start * 3); }
};

std::int32_t DisplacementOf(const BVSCompiler::EControlNest* nest, std::uint32_t i) {
  return OperandLocation::Displacement(*nest->LocalObjects.GetAt(i));
}

}  // namespace

TEST(ScopeExit, DirectModeDestroysLastDeclaredFirst) {
  Fixture f;
  BVSCompiler::EControlNest* block = f.Begin(L"g( ) naked");
  f.Local(block, L"x", TypeOf(f.Destructible(L"X")));
  f.Local(block, L"n", new BVSInteger);
  f.Local(block, L"y", TypeOf(f.Destructible(L"Y")));
  f.Local(block, L"z", TypeOf(f.Destructible(L"Z")));

  ASSERT_EQ(f.c.EmitScopeExit(block, 0), nullptr);
  BVSExecutionImageCompiler expected;
  const std::pair<std::uint32_t, const wchar_t*> order[] = {{3, L"Z::~Z"}, {2, L"Y::~Y"}, {0, L"X::~X"}};
  for (const auto& [index, destructor] : order) {
    expected.EmitAddImmediate(16, 9, DisplacementOf(block, index));
    expected.EmitPush(16);
    expected.EmitCall(destructor);
    expected.EmitAddSP(8);
  }
  EXPECT_EQ(f.Emitted(), Hex(Code(expected)));
  EXPECT_EQ(f.c.TempRegisterCount, 0);
}

TEST(ScopeExit, ScopeWithoutDestructibleLocalsEmitsNothing) {
  Fixture f;
  BVSCompiler::EControlNest* block = f.Begin(L"g( ) naked");
  f.Local(block, L"n", new BVSInteger);
  ASSERT_EQ(f.c.EmitScopeExit(block, 0), nullptr);
  f.c.EmitScopeExitKeeping(block, 20, true);
  EXPECT_EQ(f.Emitted(), "");
}

TEST(ScopeExit, ChainModeUnrollsFewObjectsAndLoopsOverMany) {
  for (const int objects : {3, 7}) {
    Fixture f;
    f.c.ChainAlways = true;
    BVSCompiler::EControlNest* block = f.Begin(L"g( ) naked");
    BVSClassInfo* x = f.Destructible(L"X");
    for (int i = 0; i < objects; ++i) f.Local(block, L"o", TypeOf(x));
    ASSERT_EQ(f.c.EmitScopeExit(block, 0), nullptr);

    BVSExecutionImageCompiler expected;
    auto step = [&expected] {
      std::int32_t reg = 17;
      expected.EncodeMemoryOperand(false, 1, 0, reg, 14, 8, -1, 0, true);
      reg = 18;
      expected.EncodeMemoryOperand(false, 1, 0, reg, 14, 16, -1, 0, true);
      reg = 14;
      expected.EncodeMemoryOperand(false, 0, 0, reg, 14, 0, -1, 0, true);
      expected.EmitPush(18);
      expected.EmitCallIndirect(17);
      expected.EmitAddSP(8);
    };
    if (objects == 3) {
      for (int i = 0; i < 3; ++i) step();
    } else {
      expected.EmitAddImmediate(16, 240, 7);
      const std::uint32_t loop = expected.GetCodeLength();
      expected.EmitPush(16);
      step();
      expected.EmitPop(16);
      expected.EmitMove(17, 240);
      expected.EmitAddImmediate(16, 16, -1);
      expected.EmitCompare(17, 16);
      std::uint32_t field = 0;
      expected.EmitConditionalJump(17, 0, &field);
      expected.PatchDword(field, loop - (field + 4));
    }
    EXPECT_EQ(f.Emitted(), Hex(Code(expected))) << objects << " objects";
    EXPECT_EQ(f.c.TempRegisterCount, 0);
  }
}

TEST(ScopeExit, ReturnFromTryInsideANakedMember) {
  Fixture f;
  BVSClassInfo* c = NakedClass(f.image, L"C");
  f.Begin(L"Integer C::f( ) naked", c);
  auto* tryNest = new BVSCompiler::EControlNest;
  tryNest->Kind = 39;
  f.c.ControlNests.Add(tryNest);
  f.start = f.c.Output->GetCodeLength();

  ASSERT_EQ(f.c.EmitFunctionReturn(nullptr), nullptr);
  BVSExecutionImageCompiler expected;
  expected.EmitAddImmediate(8, 13, 8);
  expected.EmitPopRange(13, 2);
  expected.EmitPopRange(9, 2);
  expected.EmitMove(8, 9);
  expected.EmitPopRange(9, 2);
  expected.EmitReturn();
  EXPECT_EQ(f.Emitted(), Hex(Code(expected)));
}

TEST(ScopeExit, ClassResultReturnsTheHiddenResultPointer) {
  Fixture f;
  BVSClassInfo* r = NakedClass(f.image, L"R", {}, false);
  BVSCompiler::EControlNest* block = f.Begin(L"R g( ) naked");
  (void)block;
  BVSTypeInfo value(0, TypeOf(r));
  f.c.AllocTempRegister();
  ASSERT_EQ(f.c.EmitFunctionReturn(&value), nullptr);
  BVSExecutionImageCompiler expected;
  std::int32_t reg = 0;
  expected.EncodeMemoryOperand(false, 1, 0, reg, 9, 16, -1, 0, false);  // [bp + 16]
  if (reg != 0) expected.EmitMove(0, static_cast<std::uint32_t>(reg));
  expected.SettleRegisterCache();
  expected.EmitMove(8, 9);
  expected.EmitPop(9);
  expected.EmitReturn();
  EXPECT_EQ(f.Emitted(), Hex(Code(expected)));
  EXPECT_EQ(f.c.TempRegisterCount, 0);
}

TEST(ScopeExit, DestructorDestroysMembersThenParents) {
  Fixture f;
  BVSClassInfo* p = f.Destructible(L"P");
  BVSClassInfo* q = f.Destructible(L"Q");
  BVSClassInfo* a = f.Destructible(L"A");
  BVSClassInfo* b = f.Destructible(L"B");
  for (BVSClassInfo* k : {p, q}) k->AddMemberVariable(L"v", new BVSTypeInfo(0, new BVSInteger));
  BVSClassInfo* x = NakedClass(f.image, L"X", {p, q});
  x->AddMemberVariable(L"a", new BVSTypeInfo(0, TypeOf(a)));
  x->AddMemberVariable(L"n", new BVSTypeInfo(0, new BVSInteger));
  x->AddMemberVariable(L"b", new BVSTypeInfo(0, TypeOf(b)));
  f.c.NakedMode = 1;
  f.start = f.c.Output->GetCodeLength();
  f.c.AllocTempRegister();

  ASSERT_EQ(f.c.EmitMemberDestruction(x), nullptr);
  BVSExecutionImageCompiler expected;
  // `this` in r16 lives on across each call: the callee may use every temporary, so r16 is
  // saved around it.
  auto destroy = [&expected](std::int32_t offset, const wchar_t* destructor) {
    expected.EmitAddImmediate(17, 16, offset);
    expected.EmitPush(16);
    expected.EmitPush(17);
    expected.EmitCall(destructor);
    expected.EmitAddSP(8);
    expected.EmitPop(16);
  };
  destroy(x->MemberOffsets.GetAt(2), L"A::~A");
  destroy(x->MemberOffsets.GetAt(4), L"B::~B");
  destroy(x->FindCastInfo(L"P")->Offset, L"P::~P");
  destroy(x->FindCastInfo(L"Q")->Offset, L"Q::~Q");
  EXPECT_EQ(f.Emitted(), Hex(Code(expected)));
  EXPECT_EQ(x->FindCastInfo(L"Q")->Offset, 8) << "Q's part follows P's";
  EXPECT_EQ(f.c.TempRegisterCount, 1) << "this stays for the caller";
}

// A class that holds itself (a body left open around a class of the same name) stops at the
// nesting limit instead of recursing through its members until the stack runs out.
TEST(ScopeExit, ClassHoldingItselfStopsAtTheNestingLimit) {
  Fixture f;
  BVSClassInfo* k = f.Destructible(L"K");
  BVSClassInfo* x = NakedClass(f.image, L"X");
  x->AddMemberVariable(L"k", new BVSTypeInfo(0, TypeOf(k)));
  x->AddMemberVariable(L"self", new BVSTypeInfo(0, TypeOf(x)));
  f.c.NakedMode = 1;
  f.c.AllocTempRegister();

  EXPECT_STREQ(f.c.EmitMemberDestruction(x), BVSCompiler::kNestingTooDeep);
}
