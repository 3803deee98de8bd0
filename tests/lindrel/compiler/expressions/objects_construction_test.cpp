// Temporary objects, default construction, class images, constructors and the object-mode
// creation of declared variables.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using objectstest::AddClass;
using objectstest::AddMember;
using objectstest::Fixture;

namespace {

const char kNotNakedClass[] = "naked モードで naked クラスでない一時オブジェクトを生成しようとしています";

std::string Hex(BVSExecutionImageCompiler& out) { return objectstest::Hex(objectstest::CodeFrom(out, 0)); }

}  // namespace

TEST(NewVariable, KindBytesFollowTheDeclaredType) {
  const struct {
    std::int64_t range;
    std::uint8_t kind;
  } rows[] = {{BVSInteger::kInt16, 13}, {BVSInteger::kUInt8, 12}, {BVSInteger::kFull, 4}, {BVSInteger::kBoolean, 10}};
  for (const auto& row : rows) {
    Fixture f(false);
    BVSInteger type(0, row.range);
    ASSERT_EQ(f.c.EmitNewVariable(1, L"v", &type), nullptr);
    EXPECT_EQ(f.Code()[2], row.kind) << row.range;
    EXPECT_EQ(f.Code()[1], 1);
  }
}

TEST(NewVariable, StructuresByClassIndexOrByName) {
  Fixture f(false);
  BVSClassInfo* known = AddClass(f.image, L"Known", 0, 0);
  BVSStructure knownType(known);
  ASSERT_EQ(f.c.EmitNewVariable(1, L"k", &knownType), nullptr);
  EXPECT_EQ(f.Bytes().substr(0, 9), "00 01 09 ");
  // class index (relocated), then the name: 3 + 4 + 8 bytes.
  EXPECT_EQ(f.Code().size(), 15u);

  Fixture g(false);
  BVSStructure unknown(L"Later");
  ASSERT_EQ(g.c.EmitNewVariable(3, nullptr, &unknown), nullptr);
  // kind 0, the class name and an empty variable name as string operands.
  EXPECT_EQ(g.Bytes().substr(0, 21), "00 03 00 00 00 00 80 ");
  EXPECT_EQ(g.Bytes().substr(33, 12), "00 00 00 80 ");
  EXPECT_EQ(g.Code().size(), 19u);
}

// Only a local container gets its element type applied after its creation; a global one is
// shaped where it is defined.
TEST(NewVariable, OnlyLocalContainersGetTheirShape) {
  std::size_t sizes[2] = {};
  const std::uint8_t storages[2] = {1, 3};
  for (int k = 0; k < 2; ++k) {
    Fixture f(false);
    BVSHash type;
    type.SetTemplate(new BVSInteger(0, BVSInteger::kInt32));
    ASSERT_EQ(f.c.EmitNewVariable(storages[k], L"h", &type), nullptr);
    sizes[k] = f.Code().size();
  }
  EXPECT_EQ(sizes[1], 11u) << "code, storage, kind and the name";
  EXPECT_GT(sizes[0], sizes[1]) << "the local's element type follows";
}

TEST(FrameTemporaries, EachTakesItsSizeRoundedToEightBelowTheLastOne) {
  Fixture f(true);
  f.OpenFunction(false);
  BVSTypeInfo twelve(BVSTypeInfo::kNaked, new BVSStructure(AddClass(f.image, L"Twelve", BVSClassInfo::kNakedClass, 12)));
  BVSTypeInfo four(BVSTypeInfo::kNaked, new BVSInteger(0, BVSInteger::kInt32));
  const BVSTypeInfo* first = f.c.MakeTemporary(twelve);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.c.ControlNests.GetAt(0)->LocalsSize, 16);
  const BVSTypeInfo* second = f.c.MakeTemporary(four);
  EXPECT_EQ(f.c.ControlNests.GetAt(0)->LocalsSize, 24);
  EXPECT_EQ(OperandLocation::BaseRegister(*first), 9);
  EXPECT_EQ(OperandLocation::Displacement(*first), -16);
  EXPECT_EQ(OperandLocation::Displacement(*second), -24);
}

TEST(FrameTemporaries, OutsideFunctionsAndDuringTrials) {
  Fixture f(true);
  BVSTypeInfo type(BVSTypeInfo::kNaked, new BVSInteger(0));
  EXPECT_EQ(f.c.MakeTemporary(type), nullptr);
  ASSERT_EQ(f.c.errors.size(), 1u);
  EXPECT_EQ(f.c.errors[0].message, "naked 関数内部でなければ、一時オブジェクトを生成することは出来ません");

  f.OpenFunction(false);
  BVSCompiler::EExpressionState snapshot;
  f.c.TakeExpressionState(snapshot);
  const BVSTypeInfo* trial = f.c.MakeTemporary(type);
  ASSERT_NE(trial, nullptr);
  EXPECT_EQ(OperandLocation::Displacement(*trial), 0);
  EXPECT_EQ(f.c.ControlNests.GetAt(0)->LocalsSize, 0);
  EXPECT_EQ(f.c.TrialTemporaries.GetLength(), 1u);
  f.c.RestoreExpressionState(snapshot);
  EXPECT_EQ(f.c.TrialTemporaries.GetLength(), 0u);
}

TEST(ClassImageCopy, SmallClassesTakeWordMovesAndOthersMemmove) {
  // 24 bytes: three 8-byte loads from the image and three stores; the copy's temporaries
  // start at an even register (r16 holds the object, so r17 is skipped).
  Fixture f(true);
  BVSClassInfo* small = AddClass(f.image, L"S", BVSClassInfo::kNakedClass, 24);
  f.c.AllocTempRegister();
  f.c.InitializeFromClassImage(small);
  BVSExecutionImageCompiler expected;
  expected.EmitMoveSymbolAddress(0, L"S::<image>");
  for (std::int32_t w = 0; w < 3; ++w) {
    std::int32_t reg = 18 + w;
    expected.EncodeMemoryOperand(false, w != 0 ? 1 : 0, 0, reg, 0, 8 * w, -1, 0, false);
  }
  for (std::int32_t w = 0; w < 3; ++w) {
    std::int32_t reg = 18 + w;
    expected.EncodeMemoryOperand(true, w != 0 ? 1 : 0, 0, reg, 16, 8 * w, -1, 0, false);
  }
  EXPECT_EQ(f.Bytes(), Hex(expected));
  EXPECT_EQ(f.c.TempRegisterCount, 1);

  for (const std::int32_t size : {72, 20}) {
    Fixture g(true);
    BVSClassInfo* other = AddClass(g.image, L"L", BVSClassInfo::kNakedClass, size);
    g.c.AllocTempRegister();
    g.c.InitializeFromClassImage(other);
    BVSExecutionImageCompiler call;
    call.EmitMove(17, 16);
    call.EmitMoveSymbolAddress(18, L"L::<image>");
    call.EmitAddImmediate(19, 240, size);
    call.EmitPushRange(17, 3);
    call.EmitSyscall(L"memmove");
    call.EmitAddSP(24);
    EXPECT_EQ(g.Bytes(), Hex(call)) << size;
  }
}

TEST(ClassImageCopy, ObjectModeCallsMemmoveOnTheNewObject) {
  Fixture f(false);
  f.c.InitializeFromClassImage(AddClass(f.image, L"S", BVSClassInfo::kNakedClass, 24));
  const std::string bytes = f.Bytes();
  EXPECT_EQ(bytes.substr(0, 21), "02 01 04 FF FF FF FF ");   // the new object
  EXPECT_NE(bytes.find("19 02 00 04 18 00 00 00 1D 03 00 00 00 "), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "01 ");          // the call's result dropped
}

TEST(TemporaryObjects, NakedModeRefusals) {
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"", "naked モードでオブジェクトの構築構文が指定されています"},
      {L"(5", "'(' に対応する ')' が見つかりません。"},
  };
  for (const auto& row : rows) {
    Fixture f(true);
    BVSTypeInfo operand(0, new BVSInteger(0));
    BVSSourceStream stream(row.text);
    EXPECT_STREQ(f.c.CompileTemporaryObject(operand, stream), row.message);
  }
  Fixture f(true);
  f.OpenFunction(false);
  BVSTypeInfo object(0, new BVSStructure(AddClass(f.image, L"Plain", 0, 0)));
  BVSSourceStream stream(L"()");
  EXPECT_STREQ(f.c.CompileTemporaryObject(object, stream), kNotNakedClass);
  EXPECT_EQ(f.Bytes(), "");
  BVSTypeInfo none;
  EXPECT_STREQ(f.c.CompileTemporaryObject(none, stream), kNotNakedClass);
}

TEST(TemporaryObjects, NakedTemporaryBecomesAFrameReference) {
  Fixture f(true);
  f.OpenFunction(false);
  BVSClassInfo* point = AddClass(f.image, L"Point", BVSClassInfo::kNakedClass, 16);
  BVSTypeInfo operand(BVSTypeInfo::kNaked, new BVSStructure(point));
  BVSSourceStream stream(L"");
  ASSERT_EQ(f.c.CompileTemporaryObject(operand, stream), nullptr);
  EXPECT_EQ(operand.TypeObject->GetKind(), BVSKind::kReference);
  EXPECT_TRUE(OperandLocation::IsMemory(operand));
  EXPECT_EQ(OperandLocation::BaseRegister(operand), 9);
  EXPECT_EQ(OperandLocation::Displacement(operand), -16);
  // The address register of the construction is given back when no constructor runs.
  EXPECT_EQ(f.c.TempRegisterCount, 0);
}

TEST(TemporaryObjects, ObjectModeValueConstruction) {
  Fixture f(false);
  BVSTypeInfo operand(0, new BVSInteger(0));
  BVSSourceStream stream(L"(5)");
  ASSERT_EQ(f.c.CompileTemporaryObject(operand, stream), nullptr);
  // A new Integer, the value, a plain store into it.
  EXPECT_EQ(f.Bytes(), "02 00 04 00 00 00 00 02 00 04 05 00 00 00 03 FF ");

  Fixture abstract(false);
  BVSClassInfo* shape = AddClass(abstract.image, L"Shape", 0x4, 0);
  BVSTypeInfo shapeType(0, new BVSStructure(shape));
  BVSSourceStream empty(L"");
  EXPECT_STREQ(abstract.c.CompileTemporaryObject(shapeType, empty), "Shape 抽象クラスを生成しようとしています。");
}

TEST(DefaultConstruction, ClassWithoutDefaultConstructor) {
  Fixture f(false);
  BVSClassInfo* plain = AddClass(f.image, L"Plain", 0, 0);
  BVSTypeInfo operand(0, new BVSStructure(plain));
  BVSSourceStream stream(L"");
  ASSERT_EQ(f.c.CompileTemporaryObject(operand, stream), nullptr);
  EXPECT_EQ(f.Code().size(), 7u);  // the new object only
  EXPECT_FALSE(f.c.HasDefaultConstructor(plain));
  EXPECT_STREQ(f.c.CallDefaultConstructor(plain, true), "Plain クラスのデフォルトコンストラクタは定義されていません");
  // Basic and native classes need none and succeed without code.
  BVSClassInfo* integer = AddClass(f.image, L"Integer", BVSClassInfo::kNative, 0);
  EXPECT_EQ(f.c.CallDefaultConstructor(integer, true), nullptr);
}

TEST(DefaultConstruction, OneConstructorPerBackEndIsNoAmbiguity) {
  Fixture f(false);
  BVSClassInfo* both = AddClass(f.image, L"Both", 0, 0);
  AddMember(*both, L"Both", false);
  AddMember(*both, L"Both", true);
  EXPECT_TRUE(f.c.HasDefaultConstructor(both));
  BVSStructure type(both);
  EXPECT_TRUE(f.c.NeedsDefaultConstruction(&type));
  AddMember(*both, L"Both", false)->FullName = L"Both::Both#2";
  EXPECT_FALSE(f.c.HasDefaultConstructor(both));
}

TEST(Constructors, NakedCopyOfAPlainClassIsAMemoryCopy) {
  Fixture f(true);
  BVSClassInfo* plain = AddClass(f.image, L"P", BVSClassInfo::kNakedClass, 40);
  f.c.AllocTempRegister();  // the new object
  f.c.AllocTempRegister();  // the argument
  EObjArray<BVSTypeInfo> arguments;
  arguments.Add(new BVSTypeInfo(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(plain))));
  ASSERT_EQ(f.c.ConstructObject(plain, arguments), nullptr);
  BVSExecutionImageCompiler expected;
  expected.EmitMoveImmediate(18, 40);
  expected.EmitPushRange(16, 3);
  expected.EmitSyscall(L"memmove");
  expected.EmitAddSP(24);
  EXPECT_EQ(f.Bytes(), Hex(expected));
  EXPECT_EQ(f.c.TempRegisterCount, 0);

  // A virtual member, or another class, has no such copy.
  BVSClassInfo* other = AddClass(f.image, L"Q", BVSClassInfo::kNakedClass, 40);
  EXPECT_STREQ(f.c.ConstructObject(other, arguments), "Q クラスに適合する構築関数が見つかりませんでした。");
  AddMember(*plain, L"f", true)->Flags |= BVSPrototypeInfo::kVirtual;
  EXPECT_STREQ(f.c.ConstructObject(plain, arguments), "P クラスに適合する構築関数が見つかりませんでした。");
}

TEST(Constructors, NativeClassesTakeOneValueByStore) {
  Fixture f(false);
  BVSClassInfo* native = AddClass(f.image, L"N", BVSClassInfo::kNative, 0);
  BVSClassInfo::MemberFunction* constructor = AddMember(*native, L"N", false);
  constructor->AddArgument(new BVSTypeInfo(0, new BVSInteger(0)), L"v");
  EObjArray<BVSTypeInfo> arguments;
  arguments.Add(new BVSTypeInfo(0, new BVSInteger(0)));
  EXPECT_STREQ(f.c.ConstructObject(native, arguments), "Native なクラスの構築関数の引数が複数指定されています。");

  Fixture g(false);
  BVSClassInfo* integer = AddClass(g.image, L"Integer", BVSClassInfo::kNative, 0);
  AddMember(*integer, L"Integer", false)->AddArgument(new BVSTypeInfo(0, new BVSInteger(0)), L"v");
  const BVSTypeInfo value(0, new BVSInteger(0));
  ASSERT_EQ(g.c.ConvertByConstructor(integer, value), nullptr);
  // A new Integer below the value, then the value stored into it.
  EXPECT_EQ(g.Bytes(), "02 00 04 00 00 00 00 15 00 00 00 00 00 01 00 00 00 03 FF ");
}

TEST(Constructors, ConstructorWithAResultTypeStillCompilesWithAWarning) {
  Fixture f(false);
  BVSClassInfo* w = AddClass(f.image, L"W", 0, 0);
  f.c.Output->AddClassName(L"W");
  AddMember(*w, L"W", false)->SetResultType(BVSTypeInfo(0, new BVSInteger(0)));
  BVSTypeInfo operand(0, new BVSStructure(w));
  BVSSourceStream stream(L"");
  EXPECT_EQ(f.c.CompileTemporaryObject(operand, stream), nullptr) << f.c.FirstError();
  ASSERT_EQ(f.c.warnings.size(), 1u);
  EXPECT_EQ(f.c.warnings[0].message, "デフォルトの構築関数に返り値が定義されています。");
  // The call's value is dropped: the code ends with Free.
  EXPECT_EQ(f.Bytes().substr(f.Bytes().size() - 3), "01 ");
}

namespace {

// A native class "N" whose one constructor takes a Real.
BVSClassInfo* NativeWithRealConstructor(BVSExecutionImage& image) {
  BVSClassInfo* native = AddClass(image, L"N", BVSClassInfo::kNative, 0);
  AddMember(*native, L"N", false)->AddArgument(new BVSTypeInfo(0, new BVSReal(0)), L"v");
  return native;
}

}  // namespace

TEST(TemporaryObjects, ANativeClassTakesOneValueItsConstructorAccepts) {
  struct Row {
    const char* name;
    const wchar_t* source;
    const char* message;  // null: stored
  } rows[] = {
      {"a value the constructor takes", L"(5)", nullptr},
      {"a value no constructor takes", L"(\"text\")", "N 型の適合する構築関数がみつかりません。"},
      {"no closing parenthesis", L"(5", "'(' に対応する ')' が見つかりません。"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f(false);
    BVSTypeInfo operand(0, new BVSStructure(NativeWithRealConstructor(f.image)));
    BVSSourceStream stream(row.source);
    const char* message = f.c.CompileTemporaryObject(operand, stream);
    if (row.message == nullptr) {
      EXPECT_EQ(message, nullptr);
      EXPECT_EQ(f.Bytes().substr(f.Bytes().size() - 6), "03 FF ") << "the value stored into the new object";
    } else {
      EXPECT_STREQ(message, row.message);
    }
  }
}

TEST(Constructors, AConstructorCalledWithArgumentsThatHasAResultWarnsAndDropsIt) {
  for (bool naked : {false, true}) {
    SCOPED_TRACE(naked ? "naked" : "object");
    Fixture f(naked);
    f.OpenFunction(false);
    BVSClassInfo* w = AddClass(f.image, L"W", naked ? BVSClassInfo::kNakedClass : 0, 8);
    f.c.Output->AddClassName(L"W");
    BVSClassInfo::MemberFunction* constructor = AddMember(*w, L"W", naked);
    constructor->AddArgument(new BVSTypeInfo(0, new BVSInteger(0)), L"v");
    constructor->SetResultType(BVSTypeInfo(0, new BVSInteger(0)));
    BVSTypeInfo operand(0, new BVSStructure(w));
    BVSSourceStream stream(L"(5)");
    EXPECT_EQ(f.c.CompileTemporaryObject(operand, stream), nullptr) << f.c.FirstError();
    ASSERT_EQ(f.c.warnings.size(), 1u);
    EXPECT_EQ(f.c.warnings[0].message, "構築関数の返り値が定義されています。");
    if (!naked) {
      EXPECT_EQ(f.Bytes().substr(f.Bytes().size() - 3), "01 ") << "the result is freed";
    }
  }
}
