// Code that sets up naked memory: clearing by width and size, constant values element by
// element with nested rows reaching the flat run, and the refusals.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Parses a type as a program would write it and places the variable at a displacement from
// register 9, the base that the expected code also uses. The naked flag is added after parsing, on
// top of whatever flags the text gave. A parse failure is reported with EXPECT because ASSERT only
// works in a function returning void.
BVSTypeInfo Local(BVSCompiler& c, const wchar_t* type, std::int32_t displacement) {
  BVSTypeInfo record;
  BVSSourceStream stream(type);
  EXPECT_EQ(c.ParseTypeDescription(record, stream), nullptr) << NameToUTF8(type);
  record.Flags |= BVSTypeInfo::kNaked;
  OperandLocation::SetMemory(record, 9, -1, 0, displacement);
  return record;
}

// Describes one store target inside a variable made by Local: the range picks the width of the
// store and the displacement its place. Both use register 9 as base, so the expected code
// addresses the same memory as the code under test.
BVSTypeInfo Slot(std::int64_t range, std::int32_t displacement) {
  BVSTypeInfo slot(BVSTypeInfo::kNaked, new BVSInteger(0, range));
  OperandLocation::SetMemory(slot, 9, -1, 0, displacement);
  return slot;
}

// Comparing the whole code as hex text catches an extra or missing instruction as well as a wrong
// one, and a failure prints both sequences.
std::string All(const BVSExecutionImageCompiler& out) { return Hex(Code(out)); }

// A compiler already in naked mode that writes into its own image, so a test can call an
// initialiser directly without compiling a program. Output holds the address of the member, so the
// image must live as long as code is being emitted.
struct Naked : RecordingCompiler {
  BVSExecutionImageCompiler code;
  Naked() {
    NakedMode = 1;
    Output = &code;
  }
};

// Builds the value a braced initialiser stands for; an item may itself be such an array, which
// gives nested rows. The result is a raw pointer, and the tests hand the outermost one to a
// unique_ptr.
BVSArray* Items(std::initializer_list<BVSObject*> items) {
  auto* array = new BVSArray;
  for (BVSObject* item : items) array->Elements().Add(item);
  return array;
}

}  // namespace

// Expected code is built with the same emitter in a second image, so the test pins the choice and
// order of instructions, registers and widths, not their encoding.
TEST(NakedInitialization, ClearingByWidthAndSize) {
  {
    Naked c;
    ASSERT_EQ(c.DefaultInitializeNakedVariable(Local(c, L"Integer[4]", -32)), nullptr);
    BVSExecutionImageCompiler expected;
    // k takes 0, 8, 16 and 24, so the stores go to -32, -24, -16 and -8 in rising order.
    for (std::int32_t k = 0; k < 32; k += 8) expected.EmitStoreInstruction(240, Slot(BVSInteger::kFull, -32 + k), false, 0, false);
    EXPECT_EQ(All(c.code), All(expected)) << "four 8-byte stores of the zero register";
  }
  {
    Naked c;
    ASSERT_EQ(c.DefaultInitializeNakedVariable(Local(c, L"Integer[100]", -800)), nullptr);
    BVSExecutionImageCompiler expected;
    // Registers 16 to 18 carry the destination, the zero and the size (100 elements of 8 bytes =
    // 800). They are pushed as one range of three 8-byte values, which is why the stack pointer
    // moves by 24 after the call.
    expected.EmitAddImmediate(16, 9, -800);
    expected.EmitMove(17, 240);
    expected.EmitMoveImmediate(18, 800);
    expected.EmitPushRange(16, 3);
    expected.EmitSyscall(L"memset");
    expected.EmitAddSP(24);
    EXPECT_EQ(All(c.code), All(expected)) << "one memset";
    EXPECT_EQ(c.TempRegisterCount, 0);
  }
  {
    // A 3-byte array: no store passes its end.
    Naked c;
    ASSERT_EQ(c.DefaultInitializeNakedVariable(Local(c, L"Uint8[3]", -8)), nullptr);
    BVSExecutionImageCompiler expected;
    // Three bytes split as 2 + 1: the first store covers -8 and -7, the second -6. A 4-byte store
    // would also overwrite -5.
    expected.EmitStoreInstruction(240, Slot(BVSInteger::kUInt16, -8), false, 0, false);
    expected.EmitStoreInstruction(240, Slot(BVSInteger::kUInt8, -6), false, 0, false);
    EXPECT_EQ(All(c.code), All(expected));
  }
  {
    Naked c;
    c.Options |= BVSCompiler::kCStyleCast | BVSCompiler::kCStyleBasicType | BVSCompiler::kCompatibleInt32 |
                 BVSCompiler::kDefaultNaked;
    // Same type and place as the memset case, so only the options differ. The null return together
    // with no code means the clearing is skipped, not refused.
    ASSERT_EQ(c.DefaultInitializeNakedVariable(Local(c, L"Integer[100]", -800)), nullptr);
    EXPECT_EQ(c.code.GetCodeLength(), 0u) << "C mode leaves arrays uninitialised";
  }
  RecordingCompiler object;
  EXPECT_STREQ(object.DefaultInitializeNakedVariable(Local(object, L"Integer", -8)),
               "内部エラー：object モードから naked メモリ変数を初期化しようとしています");
}

// Each inner array starts at its own row, so a short row leaves a gap: {1, 2} fills flat indexes 0
// and 1, index 2 is cleared, and 3 lands at index 3 (displacement -48 + 24 = -24), not right after
// the 2.
TEST(NakedInitialization, NestedValuesFillTheFlatRunRowByRow) {
  Naked c;
  std::unique_ptr<BVSObject> value(
      Items({Items({new BVSInteger(1), new BVSInteger(2)}), Items({new BVSInteger(3)})}));
  ASSERT_EQ(c.InitializeNakedVariable(Local(c, L"Integer[2][3]", -48), value.get()), nullptr);
  BVSExecutionImageCompiler expected;
  const std::int64_t values[6] = {1, 2, 0, 3, 0, 0};
  for (std::int32_t i = 0; i < 6; ++i) {
    // Elements left out are still written, because naked memory has no earlier contents to rely
    // on; they take the zero register directly and need no constant load.
    if (values[i] != 0) {
      // the element's register takes the constant itself, the temporary's copy dropped
      expected.EmitMoveImmediate(16, values[i]);
      expected.EmitStoreInstruction(16, Slot(BVSInteger::kFull, -48 + 8 * i), false, 0, false);
      expected.DropSpentCopies();
    } else {
      expected.EmitStoreInstruction(240, Slot(BVSInteger::kFull, -48 + 8 * i), false, 0, false);
    }
  }
  EXPECT_EQ(All(c.code), All(expected));
  EXPECT_EQ(c.TempRegisterCount, 0);
}

// The dimensions multiply to 2^48 elements, and the product of the first two alone, 2^32, would
// already wrap to 0 in 32 bits. The refusal must come before any code is emitted, even though the
// value has just one item.
TEST(NakedInitialization, ArraysTooLargeForAFlatWalkAreRefused) {
  Naked c;
  std::unique_ptr<BVSObject> value(Items({new BVSInteger(1)}));
  EXPECT_STREQ(c.InitializeNakedVariable(Local(c, L"Integer[65536][65536][65536]", -8), value.get()),
               "naked 配列の要素数が多すぎます。");
  EXPECT_EQ(c.code.GetCodeLength(), 0u);
}

// Script objects held in naked memory: one "object_new" for a single handle, and for an array
// one body in a counted loop however long the array is.
TEST(NakedInitialization, ObjectHandlesAreMadeInOneLoopBody) {
  const struct {
    const wchar_t* type;
    std::uint32_t classReferences;
  } rows[] = {{L"String", 1}, {L"String[3]", 1}, {L"String[2][50]", 1}};
  for (const auto& row : rows) {
    Naked c;
    ASSERT_EQ(c.DefaultInitializeNakedVariable(Local(c, row.type, -800)), nullptr) << NameToUTF8(row.type);
    // An initialiser unrolled per element would leave one class reference for each, 100 for
    // String[2][50], and would also break the size limit below.
    EXPECT_EQ(c.code.GetOffsetList(BVSExecutionImageLinker::kClassReferences).GetLength(), row.classReferences)
        << NameToUTF8(row.type);
    EXPECT_LT(c.code.GetCodeLength(), 200u) << NameToUTF8(row.type);
    EXPECT_EQ(c.TempRegisterCount, 0) << NameToUTF8(row.type);
  }
}

TEST(NakedInitialization, NakedObjectsGetTheirImageAndConstructor) {
  BVSExecutionImage image;
  Naked c;
  c.BeginModule(&image, "m");
  // The constructor of Naked has already set these two, but they are set again after BeginModule
  // so that the code surely lands in c.code in naked mode.
  c.NakedMode = 1;
  c.Output = &c.code;
  c.WarningLevel = 0;
  auto* k = new BVSClassInfo;
  k->SetName(L"K");
  k->SetFullName(L"K");
  k->Flags = BVSClassInfo::kNakedClass;
  k->BuildInheritance();
  k->AddMemberVariable(L"v", new BVSTypeInfo(0, new BVSInteger));
  image.AddClassInfo(k);
  BVSPrototypeInfo constructor;
  constructor.Name = L"K";
  constructor.SetFullName(L"K::K");
  constructor.Flags = BVSPrototypeInfo::kNakedCall | BVSPrototypeInfo::kMember;
  // The constructor is only declared and has no body. That is enough here, because the test looks
  // for the call's entry by name in the image and never runs the code.
  ASSERT_EQ(k->DefineMemberFunction(constructor), nullptr);

  BVSTypeInfo one(BVSTypeInfo::kNaked, new BVSStructure(k));
  OperandLocation::SetMemory(one, 9, -1, 0, -8);
  ASSERT_EQ(c.DefaultInitializeNakedVariable(one), nullptr) << c.FirstError();
  const std::string single = All(c.code);
  EXPECT_NE(c.code.GetNamedList(BVSExecutionImageLinker::kFunctionNames).FindValue(L"K::K"), nullptr) << single;
  EXPECT_EQ(c.TempRegisterCount, 0);

  // Three objects: one body in a counted loop.
  BVSTypeInfo three(BVSTypeInfo::kNaked, nullptr);
  auto* array = new BVSArray;
  const std::int32_t size = 3;
  array->SetDimensions(&size, 1, new BVSStructure(k));
  three.SetTypeObject(array);
  OperandLocation::SetMemory(three, 9, -1, 0, -32);
  const std::uint32_t before = c.code.GetCodeLength();
  ASSERT_EQ(c.DefaultInitializeNakedVariable(three), nullptr) << c.FirstError();
  // The image still holds the call made for the single object, so one more from the loop gives 2.
  // A call per element would give 1 + 3 = 4.
  EXPECT_EQ(c.code.GetNamedList(BVSExecutionImageLinker::kFunctionNames).FindValue(L"K::K")->GetLength(), 2u)
      << "one constructor call in the loop body";
  EXPECT_GT(c.code.GetCodeLength(), before);
  EXPECT_EQ(c.TempRegisterCount, 0);

  // A value for a class that is constructed: still constructed, then refused.
  std::unique_ptr<BVSObject> value(Items({new BVSInteger(1)}));
  EXPECT_STREQ(c.InitializeNakedVariable(one, value.get()),
               "naked モードで naked クラスに初期値を指定しています");
}
