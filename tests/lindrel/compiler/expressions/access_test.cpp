// Members, elements, parent casts and pointer conversions, on classes built by hand: naked
// A and B, and naked C : Public A, Public B with B's part at byte 8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "vm/core/processor_context.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/vm/core/test_machine.h"

using compilertest::CodeFrom;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

constexpr char kOutOfRange[] = "配列の指標が範囲外です。";

BVSClassInfo* AddClass(BVSExecutionImage& image, const wchar_t* name, std::uint32_t flags) {
  auto* info = new BVSClassInfo;
  info->SetFullName(name);
  info->SetName(name);
  info->Flags = flags;
  image.AddClassInfo(info);
  return info;
}

void AddMember(BVSClassInfo* info, const wchar_t* name, std::uint32_t access, std::int32_t offset) {
  info->AddMemberVariable(name, new BVSTypeInfo(access, new BVSInteger));
  while (info->MemberOffsets.GetLength() < info->MemberTypes.GetLength()) info->MemberOffsets.Add(0);
  info->MemberOffsets.SetAt(info->MemberTypes.GetLength() - 1, offset);
}

void AddParent(BVSClassInfo* child, BVSClassInfo* parent, std::int32_t offset, std::int32_t access) {
  auto* entry = new BVSClassInfo::ParentClass;
  entry->Access = static_cast<std::uint32_t>(access);
  entry->Class = parent;
  child->AddParentClass(entry);
  auto* cast = new BVSClassInfo::CastInfo;
  cast->Access = access;
  cast->Class = parent;
  cast->Offset = offset;
  child->AddCastInfo(parent->FullName.GetText(), cast);
}

// A compiler on an image with the classes; its code goes to a scratch writer of its own.
struct Classes {
  explicit Classes(bool naked) {
    a = AddClass(image, L"A", BVSClassInfo::kNakedClass);
    b = AddClass(image, L"B", BVSClassInfo::kNakedClass);
    cls = AddClass(image, L"C", BVSClassInfo::kNakedClass);
    AddMember(a, L"x", 0, 0);
    AddMember(b, L"y", 0, 0);
    AddMember(cls, L"x", 0, 0);
    AddMember(cls, L"y", 0, 8);
    AddMember(cls, L"secret", 0x200, 16);
    AddParent(cls, a, 0, 0);
    AddParent(cls, b, 8, 0);
    c.BeginModule(&image, "m");
    c.NakedMode = naked ? 1 : 0;
    c.Output = &code;
  }
  BVSObject* PointerTo(BVSClassInfo* info) { return MakeTypePointer(new BVSStructure(info), false); }
  std::vector<std::uint8_t> Code() { return CodeFrom(code, 0); }
  BVSExecutionImage image;
  BVSClassInfo* a = nullptr;
  BVSClassInfo* b = nullptr;
  BVSClassInfo* cls = nullptr;
  BVSExecutionImageCompiler code;
  RecordingCompiler c;
};

// Runs the code written so far with r16 set, and gives back r16.
std::uint64_t RunWith(BVSExecutionImageCompiler& out, std::uint64_t r16) {
  std::vector<std::uint8_t> code = CodeFrom(out, 0);
  code.push_back(0xFD);
  ruxal_test::TestMachine machine;
  machine.Load(code);
  machine.registers[16] = r16;
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  return machine.registers[16];
}

BVSTypeInfo InRegister(BVSCompiler& c, BVSObject* type, std::uint32_t flags = BVSTypeInfo::kNaked) {
  BVSTypeInfo x(flags, type);
  OperandLocation::SetInRegister(x, c.AllocTempRegister());
  return x;
}

std::string MessageOf(const char* m) { return m != nullptr ? m : ""; }

}  // namespace

TEST(PointerConversions, NakedUpAndDownTheTreeKeepNull) {
  // C* to B* adds 8, B* back to C* subtracts 8; a null pointer stays null both ways.
  const struct {
    bool up;
    std::uint64_t in, out;
  } rows[] = {{true, 0, 0}, {true, 0x1000, 0x1008}, {false, 0, 0}, {false, 0x1008, 0x1000}};
  for (const auto& row : rows) {
    Classes k(true);
    BVSTypeInfo source = InRegister(k.c, k.PointerTo(row.up ? k.cls : k.b));
    const BVSTypeInfo target(BVSTypeInfo::kNaked, k.PointerTo(row.up ? k.b : k.cls));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.ConvertFromPointer(result, target, source, 0, 0), nullptr);
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16);
    EXPECT_EQ(RunWith(k.code, row.in), row.out) << (row.up ? "up " : "down ") << row.in;
    EXPECT_EQ(k.c.TempRegisterCount, 1) << "the scratch registers are given back";
    EXPECT_TRUE(k.c.errors.empty()) << k.c.FirstError();
  }
}

TEST(PointerConversions, PointeeRules) {
  const auto integer = [] { return new BVSInteger(0, BVSInteger::kInt32); };
  const auto real = [] { return new BVSInteger(0, BVSInteger::kInt16); };
  const struct {
    const char* name;
    BVSObject* (*target)();
    BVSObject* (*source)();
    std::uint32_t options;
    const char* message;
  } rows[] = {
      {"unrelated, explicit", [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false); },
       [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt16), false); }, BVSCompiler::ConvertExplicit, ""},
      {"unrelated, implicit", [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false); },
       [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt16), false); }, 0, "ポインタを変換できません"},
      {"from void", [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false); },
       [] { return MakeTypePointer(nullptr, false); }, 0, ""},
      {"array decays", [] { return MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false); },
       [] {
         auto* array = new BVSArray;
         array->SetTemplate(new BVSInteger(0, BVSInteger::kInt32));
         return MakeTypePointer(array, false);
       },
       0, ""},
      {"const drops a level down", [] { return MakeTypePointer(MakeTypePointer(new BVSInteger, false), false); },
       [] { return MakeTypePointer(MakeTypePointer(new BVSInteger, true), false); }, 0, "ポインタを変換できません"},
      {"pointer to Integer", []() -> BVSObject* { return new BVSInteger; },
       [] { return MakeTypePointer(new BVSInteger, false); }, 0, "ポインタ型から変換出来ません"},
  };
  (void)integer;
  (void)real;
  for (const auto& row : rows) {
    Classes k(true);
    BVSTypeInfo source = InRegister(k.c, row.source());
    const BVSTypeInfo target(BVSTypeInfo::kNaked, row.target());
    BVSTypeInfo result;
    EXPECT_EQ(MessageOf(k.c.ConvertFromPointer(result, target, source, row.options, 0)), row.message) << row.name;
    if (row.message[0] == 0) { EXPECT_TRUE(k.Code().empty()) << row.name << ": " << Hex(k.Code()); }
  }
}

// Down the tree to an object class: only an explicit cast in naked code goes through; a naked
// class and an object class never convert into each other.
TEST(PointerConversions, DownToObjectClassesAndAcrossTheKinds) {
  const struct {
    const char* name;
    bool naked;
    std::uint32_t options;
    bool toMixed;  // towards the naked class below an object parent
    const char* message;
  } rows[] = {
      {"explicit, naked code", true, BVSCompiler::ConvertExplicit, false, ""},
      {"implicit, naked code", true, 0, false, "naked でない派生クラスへのポインタ変換はできません"},
      {"explicit, object code", false, BVSCompiler::ConvertExplicit, false,
       "naked でない派生クラスへのポインタ変換はできません"},
      {"naked below object", true, BVSCompiler::ConvertExplicit, true,
       "naked なポインタと object ポインタを相互に変換することはできません"},
  };
  for (const auto& row : rows) {
    Classes k(row.naked);
    BVSClassInfo* base = AddClass(k.image, L"OBase", 0);
    BVSClassInfo* derived = AddClass(k.image, L"ODerived", 0);
    BVSClassInfo* mixed = AddClass(k.image, L"NMixed", BVSClassInfo::kNakedClass);
    AddParent(derived, base, 0, 0);
    AddParent(mixed, base, 0, 0);
    BVSTypeInfo source = InRegister(k.c, k.PointerTo(base), row.naked ? BVSTypeInfo::kNaked : 0);
    const BVSTypeInfo target(row.naked ? BVSTypeInfo::kNaked : 0, k.PointerTo(row.toMixed ? mixed : derived));
    BVSTypeInfo result;
    EXPECT_EQ(MessageOf(k.c.ConvertFromPointer(result, target, source, row.options, 0)), row.message) << row.name;
  }
}

TEST(PointerConversions, ToBooleanAndLinearAddress) {
  Classes naked(true);
  BVSTypeInfo pointer = InRegister(naked.c, naked.PointerTo(naked.cls));
  const BVSTypeInfo boolean(0, new BVSInteger(0, BVSInteger::kBoolean));
  BVSTypeInfo result;
  ASSERT_EQ(naked.c.ConvertFromPointer(result, boolean, pointer, BVSCompiler::ConvertExplicit, 0), nullptr);
  EXPECT_EQ(Hex(naked.Code()), "C0 10 F0 ");
  EXPECT_EQ(RunWith(naked.code, 0x1234), ~std::uint64_t{0});

  Classes object(false);
  const BVSTypeInfo objectPointer(0, object.PointerTo(object.cls));
  const BVSTypeInfo integer(0, new BVSInteger);
  EXPECT_STREQ(object.c.ConvertFromPointer(result, integer, objectPointer, BVSCompiler::ConvertExplicit, 0),
               "ポインタをリニアアドレスに変換出来ません");
}

TEST(ParentCasts, AccessOfTheInheritance) {
  const struct {
    std::int32_t entry;
    std::uint32_t granted;
    const char* message;
  } rows[] = {
      {0x100, 0, "protected な親クラスへの型キャストです。"},
      {0x100, 0x100, ""},
      {0x300, 0x200, "private な親クラスへの型キャストです。"},
      {0x200, 0x300, ""},
  };
  for (const auto& row : rows) {
    Classes k(false);
    BVSClassInfo::CastInfo entry;
    entry.Access = row.entry;
    entry.Class = k.a;
    BVSClassInfo object;  // an object class: its first parent needs no adjustment
    const BVSTypeInfo operand(0, MakeTypeReference(new BVSStructure(&object)));
    BVSTypeInfo result;
    EXPECT_EQ(MessageOf(k.c.CastToParentClass(result, entry, &object, operand, row.granted)), row.message)
        << row.entry << " granted " << row.granted;
    EXPECT_TRUE(k.Code().empty());
  }
}

TEST(ParentCasts, WhatEachKindOfClassWrites) {
  BVSClassInfo object;
  BVSClassInfo::CastInfo adjusted;
  adjusted.MemberBase = 2;
  adjusted.MemberCount = 3;
  adjusted.FunctionBase = 4;
  {
    Classes k(false);
    const BVSTypeInfo operand(0, MakeTypeReference(new BVSStructure(&object)));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CastToParentClass(result, adjusted, &object, operand, 0), nullptr);
    EXPECT_EQ(Hex(k.Code()), "10 04 02 00 00 00 03 00 00 00 04 00 00 00 ");
  }
  {
    Classes k(true);
    const BVSTypeInfo operand(0, MakeTypeReference(new BVSStructure(&object)));
    BVSTypeInfo result;
    EXPECT_STREQ(k.c.CastToParentClass(result, adjusted, &object, operand, 0),
                 "naked モードで object クラスのキャストは未対応です");
  }
  {
    // A naked memory operand: the displacement grows, nothing is written.
    Classes k(true);
    BVSTypeInfo operand(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(k.cls)));
    OperandLocation::SetMemory(operand, 9, -1, 0, -32);
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CastToParentClass(result, *k.cls->FindCastInfo(L"B"), k.cls, operand, 0), nullptr);
    EXPECT_EQ(OperandLocation::Displacement(result), -24);
    EXPECT_TRUE(k.Code().empty());
  }
  {
    Classes k(false);
    const BVSTypeInfo operand(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(k.cls)));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CastToParentClass(result, *k.cls->FindCastInfo(L"B"), k.cls, operand, 0), nullptr);
    EXPECT_EQ(Hex(k.Code()), "18 08 00 00 00 1A 00 ") << "AddressOf 8, NakedDereference 0";
  }
  // A native parent: its part is an element of the object, selected by a 32-bit index (the
  // element instruction's operand as the machine reads it); naked code has no such element, and
  // a native source class needs no code at all.
  BVSClassInfo native;
  native.Flags = BVSClassInfo::kNative;
  BVSClassInfo::CastInfo toNative;
  toNative.Class = &native;
  toNative.ObjectIndex = 2;
  for (const bool fromReference : {true, false}) {
    Classes k(false);
    k.c.WarningLevel = 1;
    const BVSTypeInfo operand(0, fromReference ? MakeTypeReference(new BVSStructure(&object))
                                               : static_cast<BVSObject*>(new BVSStructure(&object)));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CastToParentClass(result, toNative, &object, operand, 0), nullptr);
    EXPECT_EQ(Hex(k.Code()), "0A 04 02 00 00 00 ");
    EXPECT_EQ(k.c.warnings.size(), fromReference ? 0u : 1u);
  }
  {
    Classes k(true);
    const BVSTypeInfo operand(0, MakeTypeReference(new BVSStructure(&object)));
    BVSTypeInfo result;
    EXPECT_STREQ(k.c.CastToParentClass(result, toNative, &object, operand, 0),
                 "naked モードで object クラスの native へのキャストは未対応です");
  }
  {
    Classes k(false);
    const BVSTypeInfo operand(0, MakeTypeReference(new BVSStructure(&native)));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CastToParentClass(result, adjusted, &native, operand, 0), nullptr);
    EXPECT_TRUE(k.Code().empty());
  }
}

TEST(MemberAccess, ObjectModeForms) {
  Classes k(false);
  BVSClassInfo* script = AddClass(k.image, L"S", 0);
  AddMember(script, L"first", 0, 0);
  AddMember(script, L"second", 0x100, 0);
  BVSTypeInfo result;

  const BVSTypeInfo dynamic(0, MakeTypeReference(nullptr));
  k.c.Options &= ~BVSCompiler::kStrictType;
  ASSERT_EQ(k.c.CompileMemberReference(result, dynamic, L"anything"), nullptr);
  EXPECT_EQ(Hex(k.Code()).substr(0, 9), "0A 06 00 ") << "Element by name";
  EXPECT_TRUE(k.c.warnings.empty());
  k.c.Options |= BVSCompiler::kStrictType;
  ASSERT_EQ(k.c.CompileMemberReference(result, dynamic, L"anything"), nullptr);
  EXPECT_EQ(k.c.warnings.size(), 1u) << "strict type at warning level 2 warns";

  Classes s(false);
  BVSClassInfo* own = AddClass(s.image, L"S", 0);
  AddMember(own, L"first", 0, 0);
  AddMember(own, L"second", 0, 0);
  const BVSTypeInfo object(BVSTypeInfo::kConst, MakeTypeReference(new BVSStructure(own)));
  ASSERT_EQ(s.c.CompileMemberReference(result, object, L"second"), nullptr);
  EXPECT_EQ(Hex(s.Code()), "0A 04 01 00 00 00 ");
  EXPECT_NE(result.Flags & BVSTypeInfo::kConst, 0u) << "a member of a const object is const";
  EXPECT_STREQ(s.c.CompileMemberReference(result, object, L"third"), "S のメンバに third 変数が見つかりません。");
}

TEST(MemberAccess, HashKeysAndParent) {
  Classes k(false);
  BVSClassInfo* hash = AddClass(k.image, L"Hash", BVSClassInfo::kNative);
  (void)hash;
  auto* type = new BVSHash;
  type->SetTemplate(new BVSInteger(0, BVSInteger::kInt16));
  const BVSTypeInfo table(0, MakeTypeReference(type));
  BVSTypeInfo result;
  ASSERT_EQ(k.c.CompileMemberReference(result, table, L"key"), nullptr);
  BVSObject* element = SkipTypeReferences(result.TypeObject);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(static_cast<BVSInteger*>(element)->GetMask(), BVSInteger::kInt16);

  Classes n(true);
  BVSTypeInfo object(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(n.cls)));
  OperandLocation::SetMemory(object, 9, -1, 0, -32);
  n.c.NakedMode = 0;
  EXPECT_STREQ(n.c.CompileMemberReference(result, BVSTypeInfo(0, MakeTypeReference(new BVSStructure(n.cls))), L"parent"),
               "naked メモリ上のメンバ参照でメンバ変数情報が見つかりません") << "naked classes have no parent member";
}

TEST(MemberAccess, NakedMembersAndAccess) {
  Classes k(true);
  BVSTypeInfo object(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(k.cls)));
  OperandLocation::SetMemory(object, 9, -1, 0, -32);
  BVSTypeInfo result;
  ASSERT_EQ(k.c.CompileMemberReference(result, object, L"y"), nullptr);
  EXPECT_EQ(OperandLocation::Displacement(result), -24);
  EXPECT_TRUE(k.Code().empty()) << "a member in memory writes no code";

  EXPECT_STREQ(k.c.CompileMemberReference(result, object, L"secret"), "private なメンバ変数へアクセスできません。");
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 26;
  nest->ScopeName = L"C";
  k.c.ControlNests.Add(nest);
  EXPECT_EQ(k.c.CompileMemberReference(result, object, L"secret"), nullptr) << "the class itself may";
}

TEST(MemberAccess, ProtectedFromDerivedPrivateFromFriends) {
  Classes k(false);
  BVSClassInfo* base = AddClass(k.image, L"Base", 0);
  AddMember(base, L"kept", 0x100, 0);
  AddMember(base, L"hidden", 0x200, 0);
  BVSClassInfo* derived = AddClass(k.image, L"Derived", 0);
  AddParent(derived, base, 0, 0);
  BVSClassInfo* pal = AddClass(k.image, L"Pal", 0);
  (void)pal;
  base->AddFriendClass(L"Pal");
  const BVSTypeInfo object(0, MakeTypeReference(new BVSStructure(base)));
  const auto from = [&](const wchar_t* scope, const wchar_t* member) {
    k.c.ControlNests.RemoveAll();
    if (scope != nullptr) {
      auto* nest = new BVSCompiler::EControlNest;
      nest->Kind = 26;
      nest->ScopeName = scope;
      k.c.ControlNests.Add(nest);
    }
    BVSTypeInfo result;
    return MessageOf(k.c.CompileMemberReference(result, object, member));
  };
  EXPECT_EQ(from(nullptr, L"kept"), "protected なメンバ変数へアクセスできません。");
  EXPECT_EQ(from(L"Derived", L"kept"), "");
  EXPECT_EQ(from(L"Derived", L"hidden"), "private なメンバ変数へアクセスできません。");
  EXPECT_EQ(from(L"Pal", L"hidden"), "");
}

TEST(ElementAccess, ConstantIndexIntoAConstantArray) {
  const struct {
    std::int64_t index;
    const char* message;
  } rows[] = {{4, kOutOfRange}, {-1, kOutOfRange}, {3, ""}, {0, ""}};
  for (const auto& row : rows) {
    Classes k(false);
    auto* array = new BVSArray;
    array->SetTemplate(new BVSInteger);
    array->SetDeclaredSize(4);
    const BVSTypeInfo container(BVSTypeInfo::kConstant, array);
    const BVSTypeInfo index(BVSTypeInfo::kConstant, new BVSInteger(row.index));
    BVSTypeInfo result;
    EXPECT_EQ(MessageOf(k.c.CompileElementReference(result, container, index)), row.message) << row.index;
    if (row.message[0] == 0) { EXPECT_EQ(Hex(k.Code()), "0B ") << row.index; }
  }
}

TEST(ElementAccess, DynamicContainersAndStrictType) {
  Classes k(false);
  auto* dynamic = new BVSStructure(L"Thing");
  const BVSTypeInfo container(0, dynamic);
  const BVSTypeInfo index(BVSTypeInfo::kConstant, new BVSInteger(1));
  BVSTypeInfo result;
  EXPECT_STREQ(k.c.CompileElementReference(result, container, index), "不正な要素参照です。");
  k.c.Options &= ~BVSCompiler::kStrictType;
  EXPECT_EQ(k.c.CompileElementReference(result, container, index), nullptr);
  k.c.Options |= BVSCompiler::kStrictType;
  EXPECT_EQ(k.c.CompileElementReference(result, BVSTypeInfo(0, MakeTypeReference(nullptr)), index), nullptr)
      << "an untyped reference is indexed at run time under strict type too";

  const BVSTypeInfo text(0, new BVSStructure(L"Thing"));
  auto* array = new BVSArray;
  array->SetTemplate(new BVSInteger);
  EXPECT_STREQ(k.c.CompileElementReference(result, BVSTypeInfo(0, array), BVSTypeInfo(0, MakeTypeReference(new BVSArray))),
               "Array への指標が Integer ではありません。");
}

TEST(ElementAccess, PointersScaleByThePointee) {
  Classes k(false);
  const BVSTypeInfo bytes(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger(0, BVSInteger::kUInt8), false));
  const BVSTypeInfo index(0, new BVSInteger);
  BVSTypeInfo result;
  ASSERT_EQ(k.c.CompileElementReference(result, bytes, index), nullptr);
  EXPECT_EQ(Hex(k.Code()), "0C 00 1A 0C ") << "no multiplication for one-byte elements";

  Classes w(false);
  const BVSTypeInfo words(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false));
  ASSERT_EQ(w.c.CompileElementReference(result, words, index), nullptr);
  EXPECT_EQ(Hex(w.Code()), "02 00 04 04 00 00 00 0C 02 0C 00 1A 0F ");
}

TEST(ElementAccess, StructureClassesByMemberNumber) {
  Classes k(false);
  BVSClassInfo* record = AddClass(k.image, L"Record", BVSClassInfo::kStructure);
  AddMember(record, L"first", 0, 0);
  AddMember(record, L"second", 0, 0);
  const BVSTypeInfo container(0, MakeTypeReference(new BVSStructure(record)));
  BVSTypeInfo result;
  EXPECT_EQ(k.c.CompileElementReference(result, container, BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(1))),
            nullptr);
  EXPECT_STREQ(k.c.CompileElementReference(result, container, BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(2))),
               "構造体への指標が範囲外です。");
}

// Unary "*": an array's address is its first element's, a naked pointee is read as its bytes,
// and an object behind the pointer is reached whole.
TEST(Dereference, WhatThePointeeIs) {
  auto arrayOf = [](BVSObject* element) {
    auto* array = new BVSArray;
    array->SetTemplate(element);
    array->SetDeclaredSize(4);
    return array;
  };
  {
    Classes k(false);
    const BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(arrayOf(new BVSInteger), false));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileDereference(result, pointer), nullptr);
    BVSObject* type = SkipTypeReferences(result.TypeObject);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->GetKind(), BVSKind::kPointer) << "a pointer to the elements, not an array";
    BVSObject* element = static_cast<BVSReference*>(type)->GetTarget();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetKind(), BVSKind::kInteger);
    EXPECT_TRUE(k.Code().empty()) << "no code for an array's address";
    EXPECT_TRUE(k.c.warnings.empty());
  }
  {
    Classes k(false);
    const BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(arrayOf(nullptr), false));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileDereference(result, pointer), nullptr);
    ASSERT_EQ(k.c.warnings.size(), 1u);
    EXPECT_EQ(k.c.warnings[0].message, "void 配列を参照しています");
  }
  {
    Classes k(false);
    const BVSTypeInfo pointer(0, MakeTypePointer(new BVSStructure(k.cls), false));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileDereference(result, pointer), nullptr);
    EXPECT_NE(result.Flags & BVSTypeInfo::kNaked, 0u) << "a naked class lies in naked memory";
  }
  {
    Classes k(false);
    const BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger, false));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileDereference(result, pointer), nullptr);
    EXPECT_NE(result.Flags & BVSTypeInfo::kNaked, 0u);
    const std::vector<std::uint8_t> code = k.Code();
    ASSERT_EQ(code.size(), 2u);
    EXPECT_EQ(code[0], 0x1A);
    EXPECT_NE(code[1], 0) << "an integer is read as its bytes";
    EXPECT_EQ(result.Flags & BVSTypeInfo::kConst, 0u);
    const BVSTypeInfo toConst(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger, true));
    ASSERT_EQ(k.c.CompileDereference(result, toConst), nullptr);
    EXPECT_NE(result.Flags & BVSTypeInfo::kConst, 0u) << "what a const pointer points to is const";
  }
  {
    Classes k(false);
    BVSClassInfo* script = AddClass(k.image, L"S", 0);
    const BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(new BVSStructure(script), false));
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileDereference(result, pointer), nullptr);
    EXPECT_EQ(result.Flags & BVSTypeInfo::kNaked, 0u) << "an object class is reached as an object";
    EXPECT_EQ(Hex(k.Code()), "1A 00 ");
  }
  Classes k(false);
  BVSTypeInfo result;
  EXPECT_EQ(MessageOf(k.c.CompileDereference(result, BVSTypeInfo(0, new BVSInteger))),
            "参照がポインタに対するものではありません");
  EXPECT_EQ(MessageOf(k.c.CompileDereference(result, BVSTypeInfo(0, MakeTypePointer(nullptr, false)))),
            "void ポインタを参照しています");
}

// The forms that carry or refuse what "." and "->" meet: a Hash key without an element type
// is an untyped reference and drops the object's constness, a naked member keeps it, an object
// class refuses naked memory, and naked code refuses "->" into an object class.
TEST(MemberAccess, ConstnessAndRefusalsOfTheOtherForms) {
  {
    Classes k(false);
    AddClass(k.image, L"Hash", BVSClassInfo::kNative);
    BVSTypeInfo result;
    ASSERT_EQ(k.c.CompileMemberReference(result, BVSTypeInfo(BVSTypeInfo::kConst, MakeTypeReference(new BVSHash)), L"key"),
              nullptr);
    EXPECT_EQ(result.Flags, 0u);
    ASSERT_NE(result.TypeObject, nullptr);
    ASSERT_EQ(result.TypeObject->GetKind(), BVSKind::kReference);
    EXPECT_EQ(static_cast<BVSReference*>(result.TypeObject)->GetTarget(), nullptr) << "an untyped reference";
  }
  {
    Classes k(false);
    BVSTypeInfo result;
    const BVSTypeInfo object(BVSTypeInfo::kConst, MakeTypeReference(new BVSStructure(k.cls)));
    ASSERT_EQ(k.c.CompileMemberReference(result, object, L"y"), nullptr);
    EXPECT_NE(result.Flags & BVSTypeInfo::kConst, 0u) << "a member of a const naked object is const";
    EXPECT_NE(result.Flags & BVSTypeInfo::kNaked, 0u);
  }
  {
    Classes k(false);
    BVSClassInfo* script = AddClass(k.image, L"S", 0);
    AddMember(script, L"v", 0, 0);
    BVSTypeInfo result;
    EXPECT_EQ(MessageOf(k.c.CompileMemberReference(
                  result, BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(script))), L"v")),
              "naked メモリへの不正なメンバ参照です");
  }
  {
    Classes k(true);
    BVSClassInfo* script = AddClass(k.image, L"S", 0);
    AddMember(script, L"v", 0, 0);
    BVSTypeInfo result;
    const BVSTypeInfo pointer = InRegister(k.c, MakeTypePointer(new BVSStructure(script), false));
    EXPECT_EQ(MessageOf(k.c.CompileArrowMemberReference(result, pointer, L"v")),
              "naked モードで naked でないクラスのメンバを参照しています");
  }
}
