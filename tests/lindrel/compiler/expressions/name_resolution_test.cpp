// Names in expressions: locals by frame number (by name inside Catch), storage-class words,
// members of an untyped this, and the undefined-name errors.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CompileExpression;
using compilertest::Compiled;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

struct Function {
  explicit Function(bool naked = false) {
    c.BeginModule(nullptr, "m");
    c.NakedMode = naked ? 1 : 0;
  }
  BVSCompiler::EControlNest* Open(std::int32_t kind) {
    auto* nest = new BVSCompiler::EControlNest;
    nest->Kind = kind;
    c.ControlNests.Add(nest);
    return nest;
  }
  void Local(BVSCompiler::EControlNest* nest, const wchar_t* name, BVSObject* type = new BVSInteger) {
    c.AddLocalVariable(nest, name, new BVSTypeInfo(0, type));
  }
  RecordingCompiler c;
};

}  // namespace

TEST(NameResolution, StorageClassWords) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  const struct {
    const wchar_t* word;
    std::int32_t storage;
  } rows[] = {
      {L"stack", 1}, {L"this", 2},    {L"global", 3}, {L"static", 4}, {L"auto", 5},   {L"This", 0},
      {L"", 0},      {L"s", 0},       {L"st", 0},     {L"sta", 0},    {L"stac", 0},   {L"stacks", 0},
      {L"statics", 0}, {L"globals", 0}, {L"thi", 0},  {L"a", 0},      {L"autos", 0},  {L"gl", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(c.FindStorageClassWord(row.word), row.storage) << row.word;
}

TEST(NameResolution, LocalsAreNumberedThroughTheFunctionsBlocks) {
  Function f;
  BVSCompiler::EControlNest* caller = f.Open(26);
  f.Local(caller, L"hidden");
  BVSCompiler::EControlNest* body = f.Open(26);
  f.Local(body, L"a");
  f.Local(body, L"b");
  BVSCompiler::EControlNest* block = f.Open(30);
  f.Local(block, L"c");
  f.Local(block, L"a");  // shadows the outer a
  EXPECT_EQ(f.c.FindLocalVariable(L"c", nullptr), 2);
  EXPECT_EQ(f.c.FindLocalVariable(L"a", nullptr), 3);
  EXPECT_EQ(f.c.FindLocalVariable(L"b", nullptr), 1);
  EXPECT_EQ(f.c.FindLocalVariable(L"hidden", nullptr), -1) << "the caller's locals are not visible";
}

TEST(NameResolution, LocalsLoadByIndexOrByNameInsideCatch) {
  Function f;
  BVSCompiler::EControlNest* body = f.Open(26);
  f.Local(body, L"a");
  f.Local(body, L"b");
  const Compiled r = CompileExpression(f.c, L"b");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(Hex(r.code), "02 01 04 01 00 00 00 ");
  ASSERT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kReference);
  EXPECT_EQ(SkipTypeReferences(r.operand.TypeObject)->GetKind(), BVSKind::kInteger);

  f.Open(40);
  const Compiled caught = CompileExpression(f.c, L"b");
  ASSERT_EQ(caught.message, "");
  EXPECT_EQ(Hex(caught.code).substr(0, 3 * 7), "02 01 06 00 00 00 80 ");
}

TEST(NameResolution, StorageWordsAndTheirErrors) {
  Function f;
  BVSCompiler::EControlNest* body = f.Open(26);
  f.Local(body, L"x");
  EXPECT_EQ(Hex(CompileExpression(f.c, L"stack.x").code), "02 01 04 00 00 00 00 ");
  EXPECT_EQ(CompileExpression(f.c, L"global.x").message, "定義されていない変数名 'x' が指定されています。");
  EXPECT_EQ(Hex(CompileExpression(f.c, L"global").code), "02 03 01 ");
  EXPECT_EQ(CompileExpression(f.c, L"this").message, "この関数には this オブジェクトは存在しません。");
  Function naked(true);
  EXPECT_EQ(CompileExpression(naked.c, L"static.x").message, "naked モードで 未対応の static 指定です");
  EXPECT_EQ(CompileExpression(naked.c, L"global").message, "naked モードで記憶クラスへの動的参照はサポートされません");
}

TEST(NameResolution, AnUntypedThisResolvesUnknownNamesAtRunTime) {
  Function f;
  BVSCompiler::EControlNest* body = f.Open(26);
  f.Local(body, L"this", MakeTypeReference(nullptr));
  const Compiled r = CompileExpression(f.c, L"width");
  ASSERT_EQ(r.message, "");
  ASSERT_EQ(f.c.warnings.size(), 1u);
  EXPECT_EQ(f.c.warnings[0].message,
            "定義されていない変数名 'width' が指定されていますが、動的に名前を解決します。this "
            "オブジェクトのメンバであれば明示してください。");
  EXPECT_EQ(Hex(r.code).substr(0, 9), "02 02 06 ");

  Function naked(true);
  BVSCompiler::EControlNest* nakedBody = naked.Open(26);
  naked.Local(nakedBody, L"this", MakeTypeReference(nullptr));
  EXPECT_EQ(CompileExpression(naked.c, L"width").message, "naked モードで動的メンバ参照です");
}

// Naked code addresses a variable through its type: one declared without a type has nothing
// to address, in object mode it is an untyped reference.
TEST(NameResolution, AVariableWithoutATypeIsRefusedInNakedMode) {
  Function object;
  object.Local(object.Open(26), L"v", nullptr);
  const Compiled loaded = CompileExpression(object.c, L"v");
  ASSERT_EQ(loaded.message, "");
  EXPECT_EQ(Hex(loaded.code), "02 01 04 00 00 00 00 ");

  Function naked(true);
  naked.Local(naked.Open(26), L"v", nullptr);
  EXPECT_EQ(CompileExpression(naked.c, L"v").message, "naked モードで型情報のない変数参照です");
  EXPECT_EQ(CompileExpression(naked.c, L"stack.v").message, "naked モードで型情報のない変数参照です");
}

TEST(NameResolution, LocalsTakePartInOperators) {
  Function f;
  BVSCompiler::EControlNest* body = f.Open(26);
  f.Local(body, L"a");
  const Compiled r = CompileExpression(f.c, L"a * 2 + a");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(Hex(r.code), "02 01 04 00 00 00 00 02 00 04 02 00 00 00 0C 02 02 01 04 00 00 00 00 0C 00 ");
}

TEST(NameResolution, NamedConstantsLoadAsConstants) {
  Function f;
  f.c.Define(L"K", 7);
  const Compiled r = CompileExpression(f.c, L"K + 1");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(Hex(r.code), "02 00 04 07 00 00 00 02 00 04 01 00 00 00 0C 00 ");
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"K[0]", "定数式の参照している配列要素がありません。"},
      {L"K[1.5]", "指標に整数でも文字列でもないオブジェクトが指定されています。"},
  };
  for (const auto& row : rows) EXPECT_EQ(CompileExpression(f.c, row.text).message, row.message);
}

TEST(NameResolution, GlobalsSharedVariablesAndExternNames) {
  Function f;
  ASSERT_EQ(f.c.DefineGlobalVariable(L"g", BVSTypeInfo(0, new BVSInteger), nullptr), nullptr);
  ASSERT_EQ(f.c.DefineSharedVariable(L"s", BVSTypeInfo(0, new BVSInteger), nullptr), nullptr);
  f.c.ExternNames.AddTag(L"outside");
  BVSCompiler::EControlNest* body = f.Open(26);
  const std::uint32_t at = f.c.Output->GetCodeLength();
  const Compiled global = CompileExpression(f.c, L"g");
  ASSERT_EQ(global.message, "");
  EXPECT_EQ(Hex(global.code), "02 03 04 00 00 00 00 ");
  // The linker learns where the index stands.
  const ImageNumberList* uses = f.c.ModuleCode.GetNamedList(BVSExecutionImageLinker::kNamed32First).FindValue(L"g");
  ASSERT_NE(uses, nullptr);
  EXPECT_EQ(uses->GetAt(uses->GetLength() - 1), at + 3);

  EXPECT_EQ(Hex(CompileExpression(f.c, L"static.s").code), "02 04 04 00 00 00 00 ");
  EXPECT_EQ(Hex(CompileExpression(f.c, L"outside").code).substr(0, 9), "02 03 06 ");
  // A local of the same name hides the global; "global." reaches it.
  f.Local(body, L"g");
  EXPECT_EQ(Hex(CompileExpression(f.c, L"g").code), "02 01 04 00 00 00 00 ");
  EXPECT_EQ(Hex(CompileExpression(f.c, L"global.g").code), "02 03 04 00 00 00 00 ");
  EXPECT_EQ(CompileExpression(f.c, L"stack.A::g").message, "名前空間の指定が不正です");
  EXPECT_EQ(CompileExpression(f.c, L"static.A::g").message, "名前空間の指定が不正です");
  // "stack." reads locals only: the global g is not one.
  Function locals;
  ASSERT_EQ(locals.c.DefineGlobalVariable(L"g", BVSTypeInfo(0, new BVSInteger), nullptr), nullptr);
  locals.Open(26);
  EXPECT_EQ(CompileExpression(locals.c, L"stack.g").message, "定義されていない変数名 'g' が指定されています。");
  // A scoped name never means a local of its last part.
  ASSERT_EQ(f.c.DefineGlobalVariable(L"N::g", BVSTypeInfo(0, new BVSInteger), nullptr), nullptr);
  EXPECT_EQ(Hex(CompileExpression(f.c, L"N::g").code), "02 03 04 01 00 00 00 ");
  ASSERT_EQ(f.c.DefineSharedVariable(L"N::s", BVSTypeInfo(0, new BVSInteger), nullptr), nullptr);
  EXPECT_EQ(Hex(CompileExpression(f.c, L"N::s").code), "02 04 04 01 00 00 00 ");
}

TEST(NameResolution, MembersOfATypedThis) {
  BVSClassInfo naked;
  naked.SetName(L"C");
  naked.SetFullName(L"C");
  naked.Flags = BVSClassInfo::kNakedClass;
  naked.MemberNames.AddTag(L"w");
  naked.MemberTypes.Add(new BVSTypeInfo(0, new BVSInteger));
  naked.MemberOffsets.Add(8);

  Function f(true);
  BVSCompiler::EControlNest* body = f.Open(26);
  f.c.AddLocalVariable(body, L"this", new BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypePointer(new BVSStructure(&naked), false)));
  const Compiled member = CompileExpression(f.c, L"this.w");
  ASSERT_EQ(member.message, "");
  EXPECT_TRUE(OperandLocation::IsMemory(member.operand));
  EXPECT_EQ(OperandLocation::BaseRegister(member.operand), 10);
  EXPECT_EQ(OperandLocation::Displacement(member.operand), 8);
  EXPECT_EQ(CompileExpression(f.c, L"this.zz").message, "C クラスにzz メンバ変数が見つかりません。");
  EXPECT_EQ(CompileExpression(f.c, L"this.P::w").message, "P は親クラスではありません");
  // A private member is refused by either search; a const this makes its members const.
  naked.MemberNames.AddTag(L"hidden");
  naked.MemberTypes.Add(new BVSTypeInfo(0x300, new BVSInteger));
  naked.MemberOffsets.Add(16);
  EXPECT_EQ(CompileExpression(f.c, L"this.hidden").message, "private なメンバへアクセスできません。");
  EXPECT_EQ(CompileExpression(f.c, L"hidden").message, "private なメンバへアクセスできません。");
  Function constant(true);
  BVSCompiler::EControlNest* constBody = constant.Open(26);
  constant.c.AddLocalVariable(constBody, L"this",
                              new BVSTypeInfo(BVSTypeInfo::kNaked | BVSTypeInfo::kConst,
                                              MakeTypePointer(new BVSStructure(&naked), false)));
  const Compiled read = CompileExpression(constant.c, L"this.w");
  ASSERT_EQ(read.message, "");
  EXPECT_NE(read.operand.Flags & BVSTypeInfo::kConst, 0u);

  // An object class: its members load by index in object mode and are refused in naked mode.
  BVSClassInfo object;
  object.SetName(L"O");
  object.SetFullName(L"O");
  object.MemberNames.AddTag(L"a");
  object.MemberNames.AddTag(L"b");
  object.MemberTypes.Add(new BVSTypeInfo(0, new BVSInteger));
  object.MemberTypes.Add(new BVSTypeInfo(0, new BVSInteger));
  Function o;
  BVSCompiler::EControlNest* method = o.Open(26);
  o.c.AddLocalVariable(method, L"this", new BVSTypeInfo(0, MakeTypeReference(new BVSStructure(&object))));
  EXPECT_EQ(Hex(CompileExpression(o.c, L"b").code), "02 02 04 01 00 00 00 ");
  o.c.NakedMode = 1;
  EXPECT_EQ(CompileExpression(o.c, L"this.b").message, "naked モードで object のメンバを参照しようとしています");
}

// A scoped member names a parent of this' class: the parent's member at the parent's offset,
// and only for a naked parent that is reachable, in naked mode.
TEST(NameResolution, ScopedMembersOfAParentClass) {
  const auto member = [](BVSClassInfo& info, const wchar_t* name, std::uint32_t offset) {
    info.MemberNames.AddTag(name);
    info.MemberTypes.Add(new BVSTypeInfo(0, new BVSInteger));
    info.MemberOffsets.Add(offset);
  };
  BVSClassInfo parent, objected, child;
  parent.SetName(L"P");
  parent.SetFullName(L"P");
  parent.Flags = BVSClassInfo::kNakedClass;
  member(parent, L"w", 4);
  objected.SetName(L"R");
  objected.SetFullName(L"R");
  member(objected, L"w", 0);
  child.SetName(L"C");
  child.SetFullName(L"C");
  child.Flags = BVSClassInfo::kNakedClass;
  member(child, L"w", 0);
  const auto cast = [&](const wchar_t* name, BVSClassInfo* info, std::int32_t access, std::int32_t offset) {
    auto* entry = new BVSClassInfo::CastInfo;
    entry->Class = info;
    entry->Access = access;
    entry->Offset = offset;
    child.AddCastInfo(name, entry);
  };
  cast(L"P", &parent, 0, 16);
  cast(L"Q", &parent, 0x300, 32);
  cast(L"R", &objected, 0, 48);

  const struct {
    const char* name;
    bool naked;
    const wchar_t* text;
    const char* message;
    std::int32_t displacement;  // of the member operand, when there is no message
  } rows[] = {
      {"the parent's member at the parent's offset", true, L"this.P::w", "", 20},
      {"a private parent", true, L"this.Q::w", "private な親クラスへアクセスできません。", 0},
      {"an objected parent", true, L"this.R::w", "objected なクラスのメンバ指定に名前空間を指定する事は出来ません", 0},
      {"a scoped member in object form", false, L"this.P::w", "P::w は naked モードでなければ許可されない記述です", 0},
  };
  for (const auto& row : rows) {
    Function f(row.naked);
    BVSCompiler::EControlNest* body = f.Open(26);
    f.c.AddLocalVariable(body, L"this", new BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypePointer(new BVSStructure(&child), false)));
    const Compiled compiled = CompileExpression(f.c, row.text);
    EXPECT_EQ(compiled.message, row.message) << row.name;
    if (row.message[0] == 0) {
      EXPECT_EQ(OperandLocation::BaseRegister(compiled.operand), 10) << row.name;
      EXPECT_EQ(OperandLocation::Displacement(compiled.operand), row.displacement) << row.name;
    }
  }
}
