// The access operators as the parser reads them: ".", "->", "[", ".*", "::=", the word parent,
// and the messages of their misuse.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CompileExpression;
using compilertest::Compiled;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// A member function of class Shape (script class with members "kind" and "size", and one
// parent Base) with locals: s a Shape, t an Array of 4 Integers, d a dynamic reference, p a
// pointer to Integer, n an Integer.
// `parents` and `cast` vary Shape's parents (Base, then Other) and its cast entry for Base.
struct Method {
  explicit Method(bool naked = false, int parents = 1, bool cast = true) {
    base = AddClass(L"Base");
    shape = AddClass(L"Shape");
    shape->AddMemberVariable(L"kind", new BVSTypeInfo(0, new BVSInteger));
    shape->AddMemberVariable(L"size", new BVSTypeInfo(0, new BVSInteger));
    BVSClassInfo* other = parents > 1 ? AddClass(L"Other") : nullptr;
    for (BVSClassInfo* from : {base, other}) {
      if (from == nullptr || parents-- <= 0) continue;
      auto* parent = new BVSClassInfo::ParentClass;
      parent->Class = from;
      shape->AddParentClass(parent);
    }
    if (cast) {
      auto* entry = new BVSClassInfo::CastInfo;
      entry->Class = base;
      shape->AddCastInfo(L"Base", entry);
    }
    c.BeginModule(&image, "m");
    c.NakedMode = naked ? 1 : 0;
    start = c.Output->GetCodeLength();
    auto* nest = new BVSCompiler::EControlNest;
    nest->Kind = 26;
    c.ControlNests.Add(nest);
    c.AddLocalVariable(nest, L"this", new BVSTypeInfo(0, new BVSStructure(shape)));
    c.AddLocalVariable(nest, L"s", new BVSTypeInfo(0, new BVSStructure(shape)));
    auto* array = new BVSArray;
    array->SetTemplate(new BVSInteger);
    array->SetDeclaredSize(4);
    c.AddLocalVariable(nest, L"t", new BVSTypeInfo(0, array));
    c.AddLocalVariable(nest, L"d", new BVSTypeInfo(0, MakeTypeReference(nullptr)));
    c.AddLocalVariable(nest, L"p", new BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger, false)));
    c.AddLocalVariable(nest, L"n", new BVSTypeInfo(0, new BVSInteger));
  }
  BVSClassInfo* AddClass(const wchar_t* name) {
    auto* info = new BVSClassInfo;
    info->SetFullName(name);
    info->SetName(name);
    image.AddClassInfo(info);
    return info;
  }
  Compiled Run(const wchar_t* text) { return CompileExpression(c, text); }
  BVSExecutionImage image;
  BVSClassInfo* base = nullptr;
  BVSClassInfo* shape = nullptr;
  RecordingCompiler c;
  std::uint32_t start = 0;
};

}  // namespace

TEST(AccessOperators, MembersAndElementsInObjectMode) {
  Method m;
  const Compiled member = m.Run(L"s.size");
  ASSERT_EQ(member.message, "");
  EXPECT_EQ(Hex(member.code), "02 01 04 01 00 00 00 0A 04 01 00 00 00 ");
  EXPECT_EQ(SkipTypeReferences(member.operand.TypeObject)->GetKind(), BVSKind::kInteger);

  const Compiled element = m.Run(L"t[2]");
  ASSERT_EQ(element.message, "");
  EXPECT_EQ(Hex(element.code), "02 01 04 02 00 00 00 02 00 04 02 00 00 00 0B ");

  const Compiled postfix = m.Run(L"-s.size");
  ASSERT_EQ(postfix.message, "");
  EXPECT_EQ(Hex(postfix.code).substr(Hex(postfix.code).size() - 6), "0D 01 ") << "the minus applies to the member";

  const Compiled parent = m.Run(L"parent");
  ASSERT_EQ(parent.message, "");
  EXPECT_EQ(Hex(parent.code), "02 02 01 ") << "this; the first parent needs no adjustment";
  EXPECT_EQ(parent.operand.Flags & 0x300u, 0x200u) << "the parent part is reached as from inside";
}

TEST(AccessOperators, MisuseMessages) {
  const struct {
    bool naked;
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {false, L"p.x", "ポインタに対して '.' でメンバが指定されています"},
      {false, L"n->x", "ポインタでないオブジェクトに対し '->' でメンバが指定されています"},
      {false, L"p->x", "'->' で参照されるクラス情報が見つかりません"},
      {false, L"t[1", "'[' に対応する ']' が見つかりません。"},
      {false, L"s.missing", "Shape のメンバに missing 変数が見つかりません。"},
      {false, L"n ::= 3", "::= の左辺式が参照型変数ではありません。"},
      {false, L"s .* n", "object モードで関数の間接呼び出しはできません"},
      {true, L"s.kind", "naked モードで object クラスのメンバ変数の参照は出来ません"},
  };
  for (const auto& row : rows) {
    Method m(row.naked);
    EXPECT_EQ(m.Run(row.text).message, row.message) << static_cast<char>(row.text[0]) << row.naked;
  }
}

// parent needs exactly one parent class with its cast entry, and a naked class in naked mode.
TEST(AccessOperators, ParentMisuseMessages) {
  const struct {
    const char* name;
    bool naked;
    int parents;
    bool cast;
    const char* message;
  } rows[] = {
      {"two parents", false, 2, true, "複数派生のクラスで parent は使用できません。"},
      {"no parent", false, 0, true, "parent が見つかりません。"},
      {"no cast entry", false, 1, false, "親クラスへのキャスト情報が見つかりません"},
      {"an object class in naked mode", true, 1, true, "naked モードで naked でないクラスの parent 指定です"},
  };
  for (const auto& row : rows) {
    Method m(row.naked, row.parents, row.cast);
    EXPECT_EQ(m.Run(L"parent").message, row.message) << row.name;
  }
}

TEST(AccessOperators, DynamicObjectsByName) {
  Method m;
  m.c.Options &= ~BVSCompiler::kStrictType;
  const Compiled member = m.Run(L"d.anything");
  ASSERT_EQ(member.message, "");
  EXPECT_EQ(Hex(member.code).substr(21, 6), "0A 06 ");
  const Compiled call = m.Run(L"d.Touch(1, 2)");
  ASSERT_EQ(call.message, "") << m.c.FirstError();
  const std::string code = Hex(call.code);
  EXPECT_NE(code.find("08 02 03 00 00 00 "), std::string::npos) << "Call kind 2, the object and two arguments: " << code;

  const Compiled bound = m.Run(L"d ::= n");
  ASSERT_EQ(bound.message, "") << m.c.FirstError();
  EXPECT_EQ(Hex(bound.code).substr(Hex(bound.code).size() - 6), "0F 02 ") << "ExOperate 2 binds the reference";
}

// ".parent" on an object takes its single parent's part; the messages name the object's class.
TEST(AccessOperators, MemberParentNeedsOneParentAndItsCast) {
  const struct {
    const char* name;
    int parents;
    bool cast;
    const char* message;
  } rows[] = {
      {"one parent with its cast", 1, true, ""},
      {"two parents", 2, true, "Shape は複数の親クラスがあります。"},
      {"no parent", 0, true, "Shape の親クラスはありません。"},
      {"no cast entry", 1, false, "Shape の親クラスキャストが見つかりません。"},
  };
  for (const auto& row : rows) {
    Method m(false, row.parents, row.cast);
    const Compiled parent = m.Run(L"s.parent");
    EXPECT_EQ(parent.message, row.message) << row.name;
    if (parent.message.empty()) {
      BVSObject* part = SkipTypeReferences(parent.operand.TypeObject);
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->GetClassInfo(), m.base) << "the part is the parent's";
    }
  }
}

// The right side of ".*" and "->*" in naked code must be a member function's pointer.
TEST(AccessOperators, PointerToMemberNeedsAFunctionOnTheRight) {
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"s .* n", "'.*' 演算子の右項が関数ポインタではありません"},
      {L"p ->* n", "'->*' 演算子の右項が関数ポインタではありません"},
  };
  for (const auto& row : rows) {
    Method m(true);
    EXPECT_EQ(m.Run(row.text).message, row.message) << static_cast<char>(row.text[2]);
  }
}

// The function a member pointer calls must belong to the object's class or to one the object
// casts to; a part at a byte offset moves the this address by that many bytes.
TEST(AccessOperators, PointerToMemberTakesTheObjectsClassOrOneItCastsTo) {
  enum Owner { kShape, kNone, kOther, kBase };
  const struct {
    const char* name;
    Owner owner;
    std::int32_t baseOffset;
    const char* message;
  } rows[] = {
      {"the object's own class", kShape, 0, ""},
      {"no class", kNone, 0, "thiscall でない関数ポインタです"},
      {"a class the object does not cast to", kOther, 0, "thiscall のクラスが一致しません"},
      {"a parent at byte 0", kBase, 0, ""},
      {"a parent at byte 8", kBase, 8, ""},
  };
  std::size_t unmoved = 0;
  for (const auto& row : rows) {
    Method m(true, 2);
    BVSClassInfo* other = m.image.FindClassInfo(L"Other");
    m.shape->FindCastInfo(L"Base")->Offset = row.baseOffset;
    auto* function = new BVSFunction;
    function->SetOwningClass(row.owner == kShape ? m.shape : row.owner == kOther ? other : row.owner == kBase ? m.base : nullptr);
    m.c.AddLocalVariable(m.c.ControlNests.GetAt(0), L"f",
                         new BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypePointer(function, false)));
    const Compiled call = m.Run(L"s .* f");
    EXPECT_EQ(call.message, row.message) << row.name;
    if (row.owner == kBase && row.baseOffset == 0) unmoved = call.code.size();
    if (row.owner == kBase && row.baseOffset != 0) {
      EXPECT_GT(call.code.size(), unmoved) << row.name;
    }
  }
}
