// Function starts: naked prologues and argument slots, object-mode entry descriptors,
// duplicates, and separately compiled pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using P = BVSPrototypeInfo;

namespace {

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  BVSClassInfo* info = nullptr;
  P prototype;
  EObjArray<EWideString> names;

  Fixture() {
    info = new BVSClassInfo;
    info->SetName(L"C");
    info->SetFullName(L"C");
    image.AddClassInfo(info);
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
  }
  void Head(const wchar_t* text) {
    BVSSourceStream stream(text);
    ASSERT_EQ(c.ParsePrototype(prototype, stream), nullptr);
    for (const EWideString* n : prototype.ArgumentNames) names.Add(new EWideString(*n));
  }
  std::vector<std::int32_t> Slots() {
    std::vector<std::int32_t> out;
    for (const BVSTypeInfo* t : c.ControlNests.GetAt(c.ControlNests.GetLength() - 1)->LocalObjects) {
      out.push_back(OperandLocation::Displacement(*t));
    }
    return out;
  }
};

std::string Since(const BVSExecutionImageCompiler& out, std::uint32_t start) {
  std::vector<std::uint8_t> code = Code(out);
  return Hex(std::vector<std::uint8_t>(code.begin() + start, code.end()));
}

}  // namespace

TEST(FunctionBodies, NakedMemberPrologueAndArgumentSlots) {
  Fixture f;
  f.Head(L"Integer C::f( Integer a, Integer b ) naked");
  const std::uint32_t start = f.c.ModuleCode.GetCodeLength();
  ASSERT_EQ(f.c.BeginFunction(f.info, f.prototype, f.names, 0), nullptr);

  BVSExecutionImageCompiler expected;
  expected.EmitPushRange(9, 2);
  expected.EmitMove(9, 8);
  expected.EmitAddSP(0);
  std::int32_t reg = 10;
  expected.AccessFrameSlot(false, false, BVSExecutionImageCompiler::GetAccessWidth(
                                             BVSTypeInfo(0, MakeTypePointer(nullptr, false)), true),
                           reg, 24, -1, 0, true);
  EXPECT_EQ(Since(f.c.ModuleCode, start), Since(expected, 0));
  EXPECT_EQ(f.Slots(), (std::vector<std::int32_t>{24, 32, 40}));
  EXPECT_EQ(f.c.CurrentBlock, 26);
  EXPECT_EQ(f.c.NakedMode, 1);
  ASSERT_NE(f.c.ModuleCode.FindFunction(L"C::f"), nullptr);
  EXPECT_EQ(f.c.ModuleCode.FindFunction(L"C::f")->entry.flags & 0x20u, 0x20u);
  EXPECT_EQ(f.c.GetCurrentScopeName(), L"C");
}

TEST(FunctionBodies, NakedFreeFunctionAndFloatArgument) {
  Fixture f;
  f.Head(L"Integer g( float x ) naked");
  const std::uint32_t start = f.c.ModuleCode.GetCodeLength();
  ASSERT_EQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), nullptr);
  BVSExecutionImageCompiler expected;
  expected.EmitPush(9);
  expected.EmitMove(9, 8);
  expected.EmitAddSP(0);
  EXPECT_EQ(Since(f.c.ModuleCode, start), Since(expected, 0));
  EXPECT_EQ(f.Slots(), (std::vector<std::int32_t>{16}));
  const BVSTypeInfo* x = f.c.ControlNests.GetAt(0)->LocalObjects.GetAt(0);
  EXPECT_EQ(static_cast<BVSReal*>(x->TypeObject)->GetRealKind(), BVSReal::kDouble);
  // The body's first stack adjustment is an instruction of its own: folded into the frame's
  // placeholder, it would be lost when the frame size is patched in.
  ASSERT_EQ(f.c.ModuleCode.EmitAddSP(16), nullptr);
  expected.FlushRegisterCache();
  expected.EmitAddSP(16);
  EXPECT_EQ(Since(f.c.ModuleCode, start), Since(expected, 0));
}

TEST(FunctionBodies, ObjectModeEntryDescribesArguments) {
  Fixture f;
  f.Head(L"Integer C::h( Int16 a )");
  const std::uint32_t start = f.c.ModuleCode.GetCodeLength();
  ASSERT_EQ(f.c.BeginFunction(f.info, f.prototype, f.names, 0), nullptr);
  std::vector<std::uint8_t> code = Code(f.c.ModuleCode);
  ASSERT_GE(code.size(), start + 31u);
  EXPECT_EQ(code[start], 4);
  // Opcode, name operand (8 bytes), count, then per argument a descriptor and a name operand.
  EXPECT_EQ(code[start + 9], 2) << "this and a: " << Since(f.c.ModuleCode, start);
  EXPECT_EQ(code[start + 13], 1) << "this is a Reference";
  EXPECT_EQ(code[start + 22], 13) << "Int16";
  EXPECT_EQ(f.c.NakedMode, 0);
}

TEST(FunctionBodies, DuplicatesAndPieces) {
  Fixture f;
  f.Head(L"Integer k( )");
  ASSERT_EQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), nullptr);
  EXPECT_STREQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), "関数 'k' は既に定義されています。");

  P inlined;
  BVSSourceStream stream(L"inline Integer m( )");
  ASSERT_EQ(f.c.ParsePrototype(inlined, stream), nullptr);
  ASSERT_EQ(f.c.BeginFunction(nullptr, inlined, f.names, 0), nullptr);
  EXPECT_NE(f.c.Output, &f.c.ModuleCode);
  EXPECT_STREQ(f.c.BeginFunction(nullptr, inlined, f.names, 0), "関数 'm' は既に定義されています。");

  BVSExecutionImageCompiler* piece = f.c.CreateImageCompiler(L"C::<rtcvector>", 1);
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(piece->FindFunction(L"C::<rtcvector>"), nullptr);
  EXPECT_EQ(piece->FindFunction(L"C::<rtcvector>")->entry.flags, 0x11u);
  EXPECT_EQ(f.c.CreateImageCompiler(L"C::<rtcvector>", 1), nullptr);
  EXPECT_EQ(f.c.CreateImageCompiler(L"C::<naked>", 0x20)->FindFunction(L"C::<naked>")->entry.flags, 0x30u);
}

TEST(FunctionBodies, TypedArrayArgumentsGetTheirElementTypeDeclared) {
  Fixture f;
  f.Head(L"Integer t( Array<Integer> a, Array b )");
  const std::uint32_t start = f.c.ModuleCode.GetCodeLength();
  ASSERT_EQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), nullptr) << f.c.FirstError();
  const std::string code = Since(f.c.ModuleCode, start);
  // The typed array a (argument 0) is loaded, shaped and dropped; the untyped b is not.
  EXPECT_NE(code.find("02 01 04 00 00 00 00 "), std::string::npos) << code;
  EXPECT_EQ(code.find("02 01 04 01 00 00 00 "), std::string::npos) << code;
  EXPECT_EQ(code.substr(code.size() - 3), "01 ") << "ends with the discard";
}

// One descriptor byte per argument type; each is followed by its name operand. No code makes
// a Uint64 (4 is a whole Integer): its type name follows descriptor 0, as for a Uint64 local.
TEST(FunctionBodies, ObjectModeDescriptorsFollowTheIntegerRangeAndKind) {
  Fixture f;
  f.Head(L"Integer d( Int32 a, Uint32 b, Uint16 c, Int8 e, Uint8 g, Boolean h, Int64 i, Real k, "
         L"String l, Hash m, Array n, float o, Uint64 j )");
  const std::uint32_t start = f.c.ModuleCode.GetCodeLength();
  ASSERT_EQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), nullptr) << f.c.FirstError();
  const std::vector<std::uint8_t> code = Code(f.c.ModuleCode);
  const std::vector<int> expected{15, 16, 14, 11, 12, 10, 4, 5, 6, 3, 2, 5, 0};
  ASSERT_GE(code.size(), start + 13 + 9 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(code[start + 13 + 9 * i], expected[i]) << "argument " << i << ": " << Since(f.c.ModuleCode, start);
  }
}

// A naked function's object result is built in memory the caller passes: its address comes
// first (after this). An object passed by value is refused, the arguments declared all the same.
TEST(FunctionBodies, NakedObjectResultsAndObjectArguments) {
  {
    Fixture f;
    f.Head(L"C n( Integer a ) naked");
    ASSERT_EQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), nullptr);
    EXPECT_EQ(f.Slots(), (std::vector<std::int32_t>{16, 24}));
    const BVSCompiler::EControlNest* nest = f.c.ControlNests.GetAt(0);
    EXPECT_EQ(nest->LocalNames.FindTag(L"<return>"), 0);
    EXPECT_EQ(nest->LocalNames.FindTag(L"a"), 1);
  }
  {
    Fixture f;
    f.Head(L"C C::n( Integer a ) naked");
    ASSERT_EQ(f.c.BeginFunction(f.info, f.prototype, f.names, 0), nullptr);
    EXPECT_EQ(f.Slots(), (std::vector<std::int32_t>{24, 32, 40}));
    const BVSCompiler::EControlNest* nest = f.c.ControlNests.GetAt(0);
    EXPECT_EQ(nest->LocalNames.FindTag(L"this"), 0);
    EXPECT_EQ(nest->LocalNames.FindTag(L"<return>"), 1);
    EXPECT_EQ(nest->LocalObjects.GetAt(0)->TypeObject->GetKind(), BVSKind::kPointer) << "this";
    EXPECT_EQ(nest->LocalObjects.GetAt(1)->TypeObject->GetKind(), BVSKind::kReference) << "the result's address";
  }
  {
    Fixture f;
    f.Head(L"Integer q( C c, Integer b ) naked");
    EXPECT_STREQ(f.c.BeginFunction(nullptr, f.prototype, f.names, 0), "関数の引数にオブジェクト型が直接指定されています");
    EXPECT_EQ(f.Slots(), (std::vector<std::int32_t>{16, 24}));
  }
}
