// Instance images of naked classes: member defaults by width, nested classes and arrays of
// classes, vector pointers of each class part, and writes kept inside the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using Linker = BVSExecutionImageLinker;

namespace {

void Member(BVSClassInfo& c, BVSObject* type, std::int32_t offset) {
  c.MemberTypes.Add(new BVSTypeInfo(BVSTypeInfo::kNaked, type));
  c.MemberNames.AddTag(L"m");
  c.MemberOffsets.Add(offset);
}

void Virtual(BVSClassInfo& c) {
  auto* f = new BVSClassInfo::MemberFunction;
  f->Flags = BVSPrototypeInfo::kVirtual;
  c.MemberFunctions.Add(f);
}

BVSClassInfo* Naked(const wchar_t* name, std::int32_t size) {
  auto* c = new BVSClassInfo;
  c->SetName(name);
  c->SetFullName(name);
  c->Flags = BVSClassInfo::kNakedClass;
  c->InstanceSize = size;
  return c;
}

std::string ImageOf(BVSCompiler& c, const wchar_t* name) {
  BVSExecutionImageCompiler* piece = c.InlineFunctions.FindValue(name);
  return piece != nullptr ? Hex(Code(*piece)) : "none";
}

}  // namespace

TEST(ClassImages, MemberDefaultsByWidth) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSClassInfo* k = Naked(L"K", 16);
  Member(*k, new BVSInteger(7, BVSInteger::kInt32), 0);
  Member(*k, new BVSReal(0.1, BVSReal::kFloat), 4);
  Member(*k, new BVSInteger(2, BVSInteger::kBoolean), 8);
  Member(*k, new BVSInteger(-1, BVSInteger::kUInt16), 10);
  Member(*k, new BVSInteger(300, BVSInteger::kInt8), 12);
  Member(*k, new BVSString(L"ignored"), 13);
  std::unique_ptr<BVSClassInfo> owner(k);
  ASSERT_EQ(c.BuildClassImage(k), nullptr);
  EXPECT_EQ(ImageOf(c, L"K::<image>"), "07 00 00 00 CD CC CC 3D FF 00 FF FF 2C 00 00 00 ");
  const FunctionEntry* entry = c.InlineFunctions.FindValue(L"K::<image>")->FindFunction(L"K::<image>");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->entry.size, 16u);
  EXPECT_EQ(entry->entry.flags, 0x11u);
  // Built once.
  EXPECT_EQ(c.BuildClassImage(k), nullptr);
}

// A real too large for a float member goes in as the run-time store puts it: infinity of its
// sign, not an undefined narrowing.
TEST(ClassImages, RealsPastAFloatsRangeAreInfinite) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSClassInfo* k = Naked(L"F", 8);
  Member(*k, new BVSReal(1e300, BVSReal::kFloat), 0);
  Member(*k, new BVSReal(-1e300, BVSReal::kFloat), 4);
  std::unique_ptr<BVSClassInfo> owner(k);
  ASSERT_EQ(c.BuildClassImage(k), nullptr);
  EXPECT_EQ(ImageOf(c, L"F::<image>"), "00 00 80 7F 00 00 80 FF ");
}

TEST(ClassImages, NestedClassesArraysAndVectorPointers) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  std::unique_ptr<BVSClassInfo> inner(Naked(L"In", 4));
  Member(*inner, new BVSInteger(9, BVSInteger::kInt16), 0);
  std::unique_ptr<BVSClassInfo> a(Naked(L"A", 8));
  Virtual(*a);
  std::unique_ptr<BVSClassInfo> b(Naked(L"B", 8));
  Virtual(*b);
  Virtual(*b);
  std::unique_ptr<BVSClassInfo> x(Naked(L"X", 40));
  Virtual(*x);
  x->AddParentClass(new BVSClassInfo::ParentClass{0, a.get()});
  x->AddParentClass(new BVSClassInfo::ParentClass{0, b.get()});
  x->AddCastInfo(L"A", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, a.get(), 0});
  x->AddCastInfo(L"B", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, b.get(), 8});
  auto* array = new BVSArray;
  array->SetTemplate(new BVSStructure(inner.get()));
  array->SetDeclaredSize(2);
  auto* rows = new BVSArray;
  rows->SetTemplate(array);
  rows->SetDeclaredSize(2);
  Member(*x, rows, 16);                               // In[2][2]: four images, 4 bytes apart
  Member(*x, new BVSStructure(inner.get()), 36);      // one more in place
  Member(*x, new BVSStructure(inner.get()), 39);      // would run past the image: not written

  ASSERT_EQ(c.BuildClassImage(x.get()), nullptr);
  EXPECT_EQ(ImageOf(c, L"X::<image>"),
            "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 "
            "09 00 00 00 09 00 00 00 09 00 00 00 09 00 00 00 "
            "00 00 00 00 09 00 00 00 ");
  const ImageNumberList* own =
      c.InlineFunctions.FindValue(L"X::<image>")->GetNamedList(Linker::kSymbolNames).FindValue(L"X::<vfvector>");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetAt(0), 0u);
  // B's part points past X's own entry and A's.
  const ImageNumberList* second =
      c.InlineFunctions.FindValue(L"X::<image>")->GetNamedList(Linker::kSymbolNames).FindValue(L"X::<vfvector>+16");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetAt(0), 8u);
  // The first parent's part starts where X's own pointer is: it gets none of its own.
  EXPECT_EQ(c.InlineFunctions.FindValue(L"X::<image>")->GetNamedList(Linker::kSymbolNames).FindValue(L"X::<vfvector>+8"),
            nullptr);
}
