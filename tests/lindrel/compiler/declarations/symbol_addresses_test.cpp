// Addresses of functions and naked top-level variables, completed by the linker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using Linker = BVSExecutionImageLinker;

namespace {

std::string Since(const BVSExecutionImageCompiler& out, std::uint32_t start) {
  std::vector<std::uint8_t> code = Code(out);
  return Hex(std::vector<std::uint8_t>(code.begin() + start, code.end()));
}

}  // namespace

TEST(SymbolAddresses, ObjectModeFunctionAddressIsACodeSymbolForTheLinker) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSPrototypeInfo prototype;
  prototype.SetName(L"f");
  prototype.SetFullName(L"f");
  const std::uint32_t start = c.ModuleCode.GetCodeLength();
  BVSTypeInfo operand;
  c.LoadFunctionAddress(operand, prototype);
  EXPECT_EQ(Since(c.ModuleCode, start), "02 00 07 00 00 00 00 00 00 00 01 ");
  const ImageNumberList* uses = c.ModuleCode.GetNamedList(Linker::kSymbolNames).FindValue(L"f");
  ASSERT_NE(uses, nullptr);
  EXPECT_EQ(uses->GetAt(uses->GetLength() - 1), start + 3);
  ASSERT_EQ(operand.TypeObject->GetKind(), BVSKind::kPointer);
  EXPECT_TRUE(c.errors.empty());

  prototype.Flags |= BVSPrototypeInfo::kNative;
  c.LoadFunctionAddress(operand, prototype);
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].message, "native 関数のポインタは取得出来ません");
}

// The owning class of a member function's address is found the way every other name of the
// compiler is: a class known so far only to an open block counts as well as the image's.
TEST(SymbolAddresses, AMemberFunctionsAddressNamesItsClassAsTheCompilerFindsIt) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  auto* nest = new BVSCompiler::EControlNest;
  auto* box = new BVSClassInfo;
  box->SetFullName(L"Box");
  nest->LocalClasses.InsertElement(L"Box", box);
  c.ControlNests.Add(nest);
  BVSPrototypeInfo prototype;
  prototype.SetName(L"open");
  prototype.SetFullName(L"Box::open");
  prototype.Flags |= BVSPrototypeInfo::kMember;
  BVSTypeInfo operand;
  c.LoadFunctionAddress(operand, prototype);
  ASSERT_NE(operand.TypeObject, nullptr);
  ASSERT_EQ(operand.TypeObject->GetKind(), BVSKind::kPointer);
  auto* function = static_cast<BVSFunction*>(static_cast<BVSPointer*>(operand.TypeObject)->GetTarget());
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->GetOwningClass(), box);
  EXPECT_TRUE(c.errors.empty());
}

TEST(SymbolAddresses, NakedGlobalsDeclaredHereOrElsewhereResolve) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo declared(BVSTypeInfo::kNaked, new BVSInteger(0, BVSInteger::kInt32));
  // Declared only: the definition lives in another module.
  c.RegisterGlobalName(L"elsewhere", true, false, false);
  ASSERT_EQ(c.DeclareGlobalVariable(L"elsewhere", declared, true), nullptr);
  c.RegisterGlobalName(L"shared", true, true, false);
  ASSERT_EQ(c.DeclareGlobalVariable(L"shared", declared, true), nullptr);

  c.NakedMode = 1;
  BVSTypeInfo operand;
  ASSERT_TRUE(c.LoadNakedGlobalAddress(operand, L"elsewhere"));
  EXPECT_TRUE(OperandLocation::IsMemory(operand));
  EXPECT_EQ(OperandLocation::BaseRegister(operand), 16);
  EXPECT_EQ(OperandLocation::Displacement(operand), 0);
  EXPECT_EQ(c.TempRegisterCount, 1);
  ASSERT_NE(c.ModuleCode.GetNamedList(Linker::kGlobalNames).FindValue(L"elsewhere"), nullptr);

  c.NakedMode = 0;
  const std::uint32_t start = c.ModuleCode.GetCodeLength();
  ASSERT_TRUE(c.LoadNakedGlobalAddress(operand, L"shared"));
  // The dereference reads the storage as an Int32 (code 0x0F), not as an object handle.
  EXPECT_EQ(Since(c.ModuleCode, start), "02 00 07 00 00 00 00 00 00 00 00 19 1A 0F ");
  const ImageNumberList* uses = c.ModuleCode.GetNamedList(Linker::kSharedNames).FindValue(L"shared");
  ASSERT_NE(uses, nullptr);
  EXPECT_EQ(uses->GetAt(uses->GetLength() - 1), start + 3);

  EXPECT_FALSE(c.LoadNakedGlobalAddress(operand, L"unknown"));

  // A static known by its internal name resolves under the name it was written with.
  c.NameAliases.InsertElement(L"written", new EWideString(L"shared"));
  EXPECT_TRUE(c.LoadNakedGlobalAddress(operand, L"written"));

  // A constant's address is completed from the constant data, in both modes.
  c.RegisterGlobalName(L"fixed", true, false, true);
  ASSERT_EQ(c.DeclareGlobalVariable(L"fixed", declared, true), nullptr);
  const std::uint32_t at = c.ModuleCode.GetCodeLength();
  ASSERT_TRUE(c.LoadNakedGlobalAddress(operand, L"fixed"));
  const ImageNumberList* constants = c.ModuleCode.GetNamedList(Linker::kConstantNames).FindValue(L"fixed");
  ASSERT_NE(constants, nullptr);
  EXPECT_EQ(constants->GetAt(constants->GetLength() - 1), at + 3);
  const std::uint32_t objectUses = constants->GetLength();
  c.NakedMode = 1;
  ASSERT_TRUE(c.LoadNakedGlobalAddress(operand, L"fixed"));
  constants = c.ModuleCode.GetNamedList(Linker::kConstantNames).FindValue(L"fixed");
  ASSERT_NE(constants, nullptr);
  EXPECT_EQ(constants->GetLength(), objectUses + 1);
  EXPECT_EQ(c.ModuleCode.GetNamedList(Linker::kSharedNames).FindValue(L"fixed"), nullptr);
}
