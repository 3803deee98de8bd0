// Naked frame slots of locals, the class of the current code, and the names a class scope
// makes visible.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

using Nest = BVSCompiler::EControlNest;

Nest* Push(BVSCompiler& c, std::int32_t kind) {
  auto* nest = new Nest;
  nest->Kind = kind;
  c.ControlNests.Add(nest);
  return nest;
}

BVSTypeInfo* Declared(BVSCompiler& c, const wchar_t* type) {
  auto* record = new BVSTypeInfo;
  BVSSourceStream stream(type);
  EXPECT_EQ(c.ParseTypeDescription(*record, stream), nullptr) << NameToUTF8(type);
  return record;
}

std::vector<std::string> Visible(const Nest& nest) {
  std::vector<std::string> out;
  for (const EWideString* name : nest.UsingNamespaces) out.push_back(NameToUTF8(name->GetText()));
  return out;
}

}  // namespace

TEST(LocalVariables, NakedLocalsTakeRoundedSlotsBelowTheFrameBase) {
  RecordingCompiler c;
  c.NakedMode = 1;
  Nest* function = Push(c, 26);
  function->SavedNakedMode = 1;
  BVSTypeInfo* a = Declared(c, L"Integer");
  BVSTypeInfo* b = Declared(c, L"Integer");
  c.AddLocalVariable(function, L"a", a);
  c.AddLocalVariable(function, L"b", b);
  EXPECT_EQ(OperandLocation::BaseRegister(*a), 9);
  EXPECT_EQ(OperandLocation::IndexRegister(*a), -1);
  EXPECT_EQ(OperandLocation::Displacement(*a), -8);
  EXPECT_EQ(OperandLocation::Displacement(*b), -16);

  Nest* block = Push(c, 28);
  BVSTypeInfo* twelve = Declared(c, L"Int32[3]");
  c.AddLocalVariable(block, L"t", twelve);
  EXPECT_EQ(block->FrameBase, -16);
  EXPECT_EQ(OperandLocation::Displacement(*twelve), -32);  // 12 bytes take 16
  EXPECT_EQ(function->FrameSize, 32);

  // A later sibling block reuses the space; the frame keeps the deepest sum.
  c.CloseControlNest(nullptr);
  Nest* sibling = Push(c, 28);
  BVSTypeInfo* d = Declared(c, L"Int8");
  c.AddLocalVariable(sibling, L"d", d);
  EXPECT_EQ(OperandLocation::Displacement(*d), -24);
  EXPECT_EQ(function->FrameSize, 32);
  EXPECT_EQ(sibling->LocalNames.FindTag(L"d"), 0);
  EXPECT_EQ(sibling->LocalObjects.GetLength(), 1u);
}

// Handles of held objects take 8 bytes each, for every element of an array of them: the
// start of a block stores one handle per element.
TEST(LocalVariables, NakedLocalsHoldingObjectsTakeASlotPerHandle) {
  RecordingCompiler c;
  c.NakedMode = 1;
  Nest* function = Push(c, 26);
  function->SavedNakedMode = 1;
  BVSTypeInfo* one = Declared(c, L"String");
  BVSTypeInfo* three = Declared(c, L"String[3]");
  BVSTypeInfo* after = Declared(c, L"Integer");
  c.AddLocalVariable(function, L"one", one);
  c.AddLocalVariable(function, L"three", three);
  c.AddLocalVariable(function, L"after", after);
  EXPECT_EQ(OperandLocation::Displacement(*one), -8);
  EXPECT_EQ(OperandLocation::Displacement(*three), -32);
  EXPECT_EQ(OperandLocation::Displacement(*after), -40);
  EXPECT_EQ(function->FrameSize, 40);
}

TEST(LocalVariables, ObjectModeLocalsGetNoSlot) {
  RecordingCompiler c;
  Nest* function = Push(c, 26);
  BVSTypeInfo* a = Declared(c, L"Integer");
  c.AddLocalVariable(function, L"a", a);
  EXPECT_FALSE(OperandLocation::IsMemory(*a));
  EXPECT_EQ(function->LocalsSize, 0);
  EXPECT_EQ(function->LocalNames.FindTag(L"a"), 0);
}

TEST(ClassScopes, CurrentScopeNameStopsAtATemplate) {
  RecordingCompiler c;
  EXPECT_EQ(c.GetCurrentScopeName(), L"");
  Push(c, 14)->ScopeName = L"N::C";
  Push(c, 26)->ClassName = L"N::C";
  Push(c, 28);
  EXPECT_EQ(c.GetCurrentScopeName(), L"N::C");
  Push(c, 54);
  EXPECT_EQ(c.GetCurrentScopeName(), L"");
}

TEST(ClassScopes, EnclosingNamespacesSkipTemplateArguments) {
  Nest nest;
  nest.AddEnclosingNamespaces(L"A::B::C");
  nest.AddEnclosingNamespaces(L"A::D");
  nest.AddEnclosingNamespaces(L"X<A::B>::C");
  EXPECT_EQ(Visible(nest), (std::vector<std::string>{"A::B", "A", "X<A::B>"}));
}

TEST(ClassScopes, ParentsAndTheirQualifiersOnceEachEvenInACycle) {
  BVSClassInfo c, d, e, self;
  c.SetFullName(L"N::C");
  d.SetFullName(L"N::D");
  e.SetFullName(L"M::E");
  self.SetFullName(L"N::C");
  c.AddParentClass(new BVSClassInfo::ParentClass{0, &d});
  c.AddParentClass(new BVSClassInfo::ParentClass{0, &e});
  c.AddParentClass(new BVSClassInfo::ParentClass{0, &self});      // named like the class
  c.AddParentClass(new BVSClassInfo::ParentClass{0x300, &e});     // not an inherited scope
  d.AddParentClass(new BVSClassInfo::ParentClass{0, &c});         // a re-opened class closes a cycle

  Nest nest;
  nest.AddEnclosingNamespaces(c.FullName.GetText());
  nest.AddParentClasses(&c);
  EXPECT_EQ(Visible(nest), (std::vector<std::string>{"N", "N::D", "N::C", "M::E", "M"}));
}
