// Virtual-function vectors: direct slots, abstract slots, parent sub-vectors and the offset
// gate of an override reached through a second parent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using Linker = BVSExecutionImageLinker;
using P = BVSPrototypeInfo;

namespace {

BVSClassInfo::MemberFunction* Function(BVSClassInfo& c, const wchar_t* name, std::uint32_t flags,
                                       BVSClassInfo::CastInfo* implementation) {
  auto* f = new BVSClassInfo::MemberFunction;
  f->SetFullName(name);
  f->Flags = flags;
  f->Cast = implementation;
  c.MemberFunctions.Add(f);
  return f;
}

BVSClassInfo* Named(const wchar_t* name) {
  auto* c = new BVSClassInfo;
  c->SetName(name);
  c->SetFullName(name);
  c->Flags = BVSClassInfo::kNakedClass;
  return c;
}

}  // namespace

TEST(VirtualVectors, OverrideThroughASecondParentGoesThroughAnOffsetGate) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  std::unique_ptr<BVSClassInfo> a(Named(L"A"));
  std::unique_ptr<BVSClassInfo> b(Named(L"B"));
  std::unique_ptr<BVSClassInfo> k(Named(L"C"));
  Function(*b, L"B::F", P::kVirtual | P::kNakedCall, nullptr);
  // A has no virtual entry: neither A nor its own parent Z gets a sub-vector, even though Z
  // has one of its own.
  std::unique_ptr<BVSClassInfo> z(Named(L"Z"));
  Function(*z, L"Z::H", P::kVirtual | P::kNakedCall, nullptr);
  a->AddParentClass(new BVSClassInfo::ParentClass{0, z.get()});
  a->AddCastInfo(L"Z", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, z.get(), 0});
  k->AddParentClass(new BVSClassInfo::ParentClass{0, a.get()});
  k->AddParentClass(new BVSClassInfo::ParentClass{0, b.get()});
  k->AddCastInfo(L"C", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, k.get(), 0});
  k->AddCastInfo(L"A", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, a.get(), 0});
  k->AddCastInfo(L"B", new BVSClassInfo::CastInfo{0, 0, -1, 2, 0, b.get(), 8});
  BVSClassInfo::CastInfo* own = k->FindCastInfo(L"C");
  Function(*k, L"C::F", P::kVirtual | P::kNakedCall, own);
  Function(*k, L"C::G", P::kVirtual | P::kAbstract | P::kNakedCall, own);
  Function(*k, L"C::F", P::kVirtual | P::kNakedCall, own);  // B's F, overridden by C's

  ASSERT_EQ(c.BuildVirtualFunctionVector(k.get()), nullptr);
  BVSExecutionImageCompiler* piece = c.InlineFunctions.FindValue(L"C::<vfvector>");
  ASSERT_NE(piece, nullptr);
  const std::vector<std::uint8_t> code = Code(*piece);
  ASSERT_GE(code.size(), 32u);
  // Own slots: C::F direct, C::G abstract (never linked), B's F as implemented by C itself
  // (direct); then B's sub-vector, whose slot goes through a gate placed after the slots.
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin(), code.begin() + 32)),
            "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 "
            "00 00 00 00 00 00 00 01 20 00 00 00 00 00 00 01 ");
  const ImageNumberList* direct = piece->GetNamedList(Linker::kSymbolNames).FindValue(L"C::F");
  ASSERT_NE(direct, nullptr);
  ASSERT_EQ(direct->GetLength(), 3u) << "two slots and the gate";
  EXPECT_EQ(direct->GetAt(0), 0u);
  EXPECT_EQ(direct->GetAt(1), 16u);
  EXPECT_EQ(piece->GetNamedList(Linker::kSymbolNames).FindValue(L"C::G"), nullptr);
  ASSERT_NE(piece->FindFunction(L"C::<vfvector>+24"), nullptr);
  EXPECT_EQ(piece->FindFunction(L"C::<vfvector>+24")->entry.flags, 17u);
  EXPECT_EQ(piece->FindFunction(L"C::<vfvector>")->entry.size, 32u);
  const ImageNumberList& local = piece->GetOffsetList(Linker::kCodeReferences);
  ASSERT_EQ(local.GetLength(), 1u);
  EXPECT_EQ(local.GetAt(0), 24u);

  BVSExecutionImageCompiler gate;
  std::int32_t reg = 16;
  gate.EncodeMemoryOperand(false, 1, 0, reg, 8, 8, -1, 0, true);
  gate.EmitAddImmediate(16, 16, -8);
  gate.EncodeMemoryOperand(true, 1, 0, reg, 8, 8, -1, 0, true);
  gate.EmitMoveSymbolAddress(17, L"C::F");
  gate.EmitJumpIndirect(17);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin() + 32, code.end())), Hex(Code(gate)));
  EXPECT_EQ(c.TempRegisterCount, 0);
  EXPECT_EQ(c.Output, &c.ModuleCode);

  EXPECT_EQ(c.BuildVirtualFunctionVector(k.get()), nullptr) << "built once";
}

TEST(VirtualVectors, ObjectModeOverrideGetsAnObjectModeGate) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.WarningLevel = 0;
  BVSClassInfo* a = Named(L"A");
  BVSClassInfo* b = Named(L"B");
  BVSClassInfo* k = Named(L"C");
  image.AddClassInfo(a);
  image.AddClassInfo(b);
  image.AddClassInfo(k);
  Function(*b, L"B::F", P::kVirtual, nullptr);
  k->AddParentClass(new BVSClassInfo::ParentClass{0, a});
  k->AddParentClass(new BVSClassInfo::ParentClass{0, b});
  k->AddCastInfo(L"C", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, k, 0});
  k->AddCastInfo(L"B", new BVSClassInfo::CastInfo{0, 0, -1, 1, 0, b, 8});
  BVSClassInfo::CastInfo* own = k->FindCastInfo(L"C");
  Function(*k, L"C::F", P::kVirtual, own)->Name = L"F";
  Function(*k, L"C::F", P::kVirtual, own)->Name = L"F";  // B's F, overridden by C's

  ASSERT_EQ(c.BuildVirtualFunctionVector(k), nullptr) << c.FirstError();
  BVSExecutionImageCompiler* piece = c.InlineFunctions.FindValue(L"C::<vfvector>");
  ASSERT_NE(piece, nullptr);
  const std::vector<std::uint8_t> code = Code(*piece);
  // Slots, then the gate: an object-mode entry (opcode 4) that loads this (2 1 4 0), moves it
  // by -8 to C's part (24) and reads it as naked memory (26 0).
  ASSERT_GT(code.size(), 32u) << Hex(code);
  const std::string gate = Hex(std::vector<std::uint8_t>(code.begin() + 24, code.end()));
  EXPECT_EQ(gate.rfind("04 ", 0), 0u) << gate;
  EXPECT_NE(gate.find("02 01 04 00 00 00 00 18 F8 FF FF FF 1A 00 "), std::string::npos) << gate;
  EXPECT_EQ(c.Output, &c.ModuleCode);
  EXPECT_EQ(c.NakedMode, 0);
  EXPECT_EQ(c.ControlNests.GetLength(), 0u);
}

TEST(VirtualVectors, NativeGatesCallTheSystemAndUnsupportedGatesStopTheBuild) {
  // A native override pops the return address into the second temporary and calls the
  // system function by name.
  {
    RecordingCompiler c;
    c.BeginModule(nullptr, "m");
    std::unique_ptr<BVSClassInfo> k(Named(L"C"));
    k->AddCastInfo(L"C", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, k.get(), 0});
    Function(*k, L"C::N", P::kVirtual | P::kNakedCall | P::kNative, k->FindCastInfo(L"C"));
    ASSERT_EQ(c.BuildVirtualFunctionVector(k.get()), nullptr);
    const std::vector<std::uint8_t> code = Code(*c.InlineFunctions.FindValue(L"C::<vfvector>"));
    ASSERT_GE(code.size(), 8u);
    BVSExecutionImageCompiler gate;
    gate.EmitPop(17);
    gate.EmitSyscall(L"C::N");
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin() + 8, code.end())), Hex(Code(gate)));
    EXPECT_EQ(c.TempRegisterCount, 0);
  }
  struct Row {
    const char* name;
    std::uint32_t flags;
    const char* message;
  } rows[] = {
      {"naked gate into object mode", P::kVirtual | P::kNakedCall | 0x80,
       "naked モードから object モードへのコールゲートは現在対応していない機能です"},
      {"object-mode gate of a variadic function", P::kVirtual | P::kVariadic | 0x40,
       "仮想関数に可変長引数が指定されています"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BVSExecutionImage image;
    RecordingCompiler c;
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
    BVSClassInfo* k = Named(L"C");
    image.AddClassInfo(k);
    k->AddCastInfo(L"C", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, k, 0});
    Function(*k, L"C::F", row.flags, k->FindCastInfo(L"C"))->Name = L"F";
    const char* result = c.BuildVirtualFunctionVector(k);
    EXPECT_STREQ(result != nullptr ? result : "(built)", row.message);
    EXPECT_EQ(c.Output, &c.ModuleCode);
    EXPECT_EQ(c.NakedMode, 0);
    EXPECT_EQ(c.TempRegisterCount, 0);
    EXPECT_EQ(c.ControlNests.GetLength(), 0u);
  }
}
