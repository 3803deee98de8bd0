// Destruction records for unwinding, the element loop of array destruction and the delete of
// one naked object.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using Linker = BVSExecutionImageLinker;
using objectstest::AddClass;
using objectstest::AddMember;
using objectstest::Fixture;

namespace {

// A local of the type in the innermost nest's frame.
BVSTypeInfo Local(Fixture& f, BVSObject* type) {
  BVSTypeInfo declared(BVSTypeInfo::kNaked, type);
  return *f.c.AllocateFrameTemporary(f.c.ControlNests.GetAt(f.c.ControlNests.GetLength() - 1), declared, L"x");
}

BVSObject* ArrayOf(BVSObject* element, std::uint32_t size) {
  auto* array = new BVSArray;
  array->SetTemplate(element);
  array->SetDeclaredSize(size);
  return array;
}

// How often the code refers to the symbol's address.
std::uint32_t SymbolUses(BVSExecutionImageCompiler& out, const wchar_t* name) {
  const ImageNumberList* uses = out.GetNamedList(Linker::kSymbolNames).FindValue(name);
  return uses != nullptr ? uses->GetLength() : 0;
}

struct Destructible {
  explicit Destructible(Fixture& f) {
    info = AddClass(f.image, L"D", BVSClassInfo::kNakedClass, 16);
    AddMember(*info, L"<destructor>", true);
  }
  BVSClassInfo* info;
};

}  // namespace

TEST(UnwindRecords, FourObjectsAreUnrolledAndFiveTakeOneLoop) {
  const struct {
    std::uint32_t count;
    std::uint32_t recordWrites;
  } rows[] = {{1, 1}, {4, 4}, {5, 1}, {12, 1}};
  for (const auto& row : rows) {
    Fixture f(true);
    Destructible d(f);
    f.OpenFunction(true);
    const BVSTypeInfo array = Local(f, ArrayOf(new BVSStructure(d.info), row.count));
    const std::uint32_t before = f.c.Output->GetCodeLength();
    f.c.RegisterNakedDestruction(array);
    EXPECT_GT(f.c.Output->GetCodeLength(), before);
    EXPECT_EQ(SymbolUses(*f.c.Output, L"D::<destructor>"), row.recordWrites) << row.count;
    EXPECT_EQ(f.c.TempRegisterCount, 0) << row.count;
    EXPECT_TRUE(f.c.errors.empty());
    // The records live in a frame temporary of 3 words per object.
    const BVSCompiler::EControlNest* nest = f.c.ControlNests.GetAt(1);
    EXPECT_EQ(nest->LocalsSize, static_cast<std::int32_t>(16 * row.count + 24 * row.count)) << row.count;
  }
}

TEST(UnwindRecords, NothingOutsideTryBlocksAndUnmarkedFunctions) {
  Fixture f(true);
  Destructible d(f);
  AddClass(f.image, L"O", 0, 0);
  f.OpenFunction(false);
  const BVSTypeInfo object = Local(f, new BVSStructure(d.info));
  const BVSTypeInfo text = Local(f, new BVSString(L""));
  const std::uint32_t before = f.c.Output->GetCodeLength();
  f.c.RegisterNakedDestruction(object);
  f.c.RegisterNakedDestruction(text);
  EXPECT_EQ(f.c.Output->GetCodeLength(), before);
  EXPECT_EQ(f.c.InlineFunctions.FindValue(L"syscall object_delete"), nullptr);

  // A throw list on the function, or the compiler's flag, turns registration on.
  BVSPrototypeInfo prototype;
  prototype.ThrowList.Add(new EWideString(L"E"));
  f.c.ControlNests.GetAt(0)->Prototype = &prototype;
  f.c.RegisterNakedDestruction(object);
  EXPECT_EQ(SymbolUses(*f.c.Output, L"D::<destructor>"), 1u);
  f.c.ControlNests.GetAt(0)->Prototype = nullptr;
  f.c.UnwindFlag = 1;
  f.c.RegisterNakedDestruction(object);
  EXPECT_EQ(SymbolUses(*f.c.Output, L"D::<destructor>"), 2u);
}

TEST(UnwindRecords, ObjectHoldersShareOneStubFunction) {
  Fixture f(true);
  f.OpenFunction(true);
  for (int i = 0; i < 3; ++i) {
    const BVSTypeInfo text = Local(f, ArrayOf(new BVSString(L""), 2));
    f.c.RegisterNakedDestruction(text);
  }
  EXPECT_EQ(SymbolUses(*f.c.Output, L"syscall object_delete"), 6u);
  BVSExecutionImageCompiler* stub = f.c.InlineFunctions.FindValue(L"syscall object_delete");
  ASSERT_NE(stub, nullptr);
  // pop into a temporary, the release, and back through the temporary.
  BVSExecutionImageCompiler expected;
  expected.AddFunction(L"syscall object_delete", 0, 0);
  expected.EmitPop(16);
  expected.EmitSyscall(L"object_delete");
  expected.EmitJumpIndirect(16);
  EXPECT_EQ(objectstest::Hex(objectstest::CodeFrom(*stub, 0)), objectstest::Hex(objectstest::CodeFrom(expected, 0)));
  EXPECT_EQ(f.c.InlineFunctions.GetLength(), 1u);
}

TEST(UnwindRecords, InheritedDestructorGetsTheParentPartsAddress) {
  Fixture f(true);
  BVSClassInfo* parent = AddClass(f.image, L"P", BVSClassInfo::kNakedClass, 8);
  BVSClassInfo* child = AddClass(f.image, L"C", BVSClassInfo::kNakedClass, 24);
  AddMember(*child, L"<destructor>", true, L"P");
  auto* cast = new BVSClassInfo::CastInfo;
  cast->Class = parent;
  cast->Offset = 16;
  child->AddCastInfo(L"P", cast);
  f.OpenFunction(true);
  const BVSTypeInfo object = Local(f, new BVSStructure(child));
  f.c.RegisterNakedDestruction(object);
  EXPECT_EQ(SymbolUses(*f.c.Output, L"P::<destructor>"), 1u);

  // Registers: I 16, A 17 (the object), L 18, then D 19 and O 20 = A + 16.
  BVSExecutionImageCompiler expected;
  expected.EmitAddImmediate(20, 17, 16);
  const std::string added = objectstest::Hex(objectstest::CodeFrom(expected, 0));
  EXPECT_NE(objectstest::Hex(objectstest::CodeFrom(*f.c.Output, 0)).find(added), std::string::npos) << added;
}

TEST(UnwindRecords, MissingDestructorWarnsAndWritesNothing) {
  Fixture f(true);
  BVSClassInfo* parent = AddClass(f.image, L"W", BVSClassInfo::kNakedClass, 8);
  auto* member = new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSString(L""));
  parent->MemberTypes.Add(member);  // a String member makes it need destruction
  f.OpenFunction(true);
  const BVSTypeInfo object = Local(f, new BVSStructure(parent));
  const std::uint32_t before = f.c.Output->GetCodeLength();
  f.c.RegisterNakedDestruction(object);
  EXPECT_EQ(f.c.Output->GetCodeLength(), before);
  ASSERT_EQ(f.c.warnings.size(), 1u);
  EXPECT_EQ(f.c.warnings[0].message, "W クラスにデストラクタが見つかりませんでした");
}

TEST(ArrayDestruction, CountIsTestedBeforeTheFirstDestructorCall) {
  for (const bool naked : {false, true}) {
    Fixture f(naked);
    Destructible d(f);
    if (!naked) d.info = AddClass(f.image, L"O", 0, 8);  // an object class: the destructor is the delete
    if (naked) {
      f.c.AllocTempRegister();  // the first element's address
      f.c.AllocTempRegister();  // the count
    }
    ASSERT_EQ(f.c.EmitArrayDestruction(d.info), nullptr);
    const std::string code = f.Bytes();
    if (!naked) {
      // copy of the count, 0, greater-than, then the exit branch on false before anything else
      EXPECT_EQ(code.substr(0, 54), "02 01 04 FF FF FF FF 02 00 04 00 00 00 00 0E 04 07 00 ");
      // the two values are dropped at the end
      EXPECT_EQ(code.substr(code.size() - 6), "01 01 ");
    } else {
      EXPECT_EQ(f.c.TempRegisterCount, 0);
    }
  }
}

// A statement's naked temporary that is an array of strings or hashes holds a pointer per
// element: one loop releases each through "object_delete", stepping 8 bytes. An array of
// integers has nothing to end and only gives its address register back.
TEST(ArrayDestruction, NakedTemporaryArraysOfHeldObjectsReleaseEachElement) {
  struct Row {
    const char* name;
    BVSObject* element;
    bool released;
  } rows[] = {
      {"String", new BVSString(L""), true},
      {"Hash", new BVSHash, true},
      {"Integer", new BVSInteger(0, BVSInteger::kFull), false},
  };
  for (const Row& row : rows) {
    Fixture f(true);
    f.OpenFunction(false);
    f.c.NakedTemporaries.Add(new BVSTypeInfo(Local(f, ArrayOf(row.element, 3))));
    f.c.EmitObjectStackFree(-1);
    EXPECT_TRUE(f.c.errors.empty()) << row.name << ": " << (f.c.errors.empty() ? "" : f.c.errors[0].message);
    EXPECT_TRUE(f.c.warnings.empty()) << row.name;
    EXPECT_EQ(f.c.TempRegisterCount, 0) << row.name;
    // The release as the loop body writes it: the element's address in the third temporary.
    Fixture release(true);
    for (int i = 0; i < 3; ++i) release.c.AllocTempRegister();
    release.c.EmitObjectDelete();
    Fixture step(true);
    step.c.Output->EmitAddImmediate(16, 16, 8);
    const std::string code = f.Bytes();
    const auto count = [&code](const std::string& part) {
      std::size_t n = 0;
      for (std::size_t at = code.find(part); at != std::string::npos; at = code.find(part, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(release.Bytes()), row.released ? 1u : 0u) << row.name;
    EXPECT_EQ(count(step.Bytes()), row.released ? 1u : 0u) << row.name;
  }
}

TEST(DeleteCall, NakedClassOwnDeleteTakesOverAndTwoAreAnError) {
  Fixture f(true);
  BVSClassInfo* two = AddClass(f.image, L"T", BVSClassInfo::kNakedClass, 8);
  AddMember(*two, L"<delete>", true);
  AddMember(*two, L"<delete>", true)->FullName = L"T::<delete>#2";
  f.c.AllocTempRegister();
  bool own = true;
  EXPECT_STREQ(f.c.EmitDeleteCall(two, &own), "T クラスにデストラクタが複数あります");
  EXPECT_FALSE(own);

  BVSClassInfo* one = AddClass(f.image, L"U", BVSClassInfo::kNakedClass, 8);
  AddMember(*one, L"<delete>", true);
  f.c.EmitDeleteCall(one, &own);
  EXPECT_TRUE(own);
}
