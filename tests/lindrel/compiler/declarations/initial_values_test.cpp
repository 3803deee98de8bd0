// Constant initial values: kinds accepted in each mode, string and array lengths of naked
// arrays, nested lengths, naked structure member lists.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

constexpr char kStringTooLong[] = "配列長以上の文字列が初期値に指定されています";
constexpr char kArrayTooLong[] = "初期値配列が境界値を超えているため配列長定義を自動延長します";

BVSTypeInfo Declared(BVSCompiler& c, const wchar_t* type, std::uint32_t flags = BVSTypeInfo::kNaked) {
  BVSTypeInfo record;
  BVSSourceStream stream(type);
  EXPECT_EQ(c.ParseTypeDescription(record, stream), nullptr) << NameToUTF8(type);
  record.Flags |= flags;
  return record;
}

BVSArray* Items(std::initializer_list<BVSObject*> items) {
  auto* array = new BVSArray;
  for (BVSObject* item : items) array->Elements().Add(item);
  return array;
}

std::uint32_t LengthOf(const BVSTypeInfo& t) { return static_cast<BVSArray*>(t.TypeObject)->GetDeclaredSize(); }

std::int64_t IntegerAt(BVSObject* array, std::uint32_t i) {
  BVSObject* item = static_cast<BVSArray*>(array)->Elements().GetAt(i);
  std::int64_t v = -999;
  if (item != nullptr) item->ToInteger(&v);
  return v;
}

}  // namespace

TEST(NakedInitialValues, StringIntoUint16ArraySetsTheLength) {
  const struct {
    const wchar_t* type;
    std::uint32_t length;
    bool warned;
  } rows[] = {{L"Uint16[]", 4, false}, {L"Uint16[3]", 3, false}, {L"Uint16[2]", 4, true}, {L"Uint16[9]", 9, false}};
  for (const auto& row : rows) {
    RecordingCompiler c;
    BVSTypeInfo declared = Declared(c, row.type);
    BVSObject* value = nullptr;
    ASSERT_EQ(c.ConvertNakedInitialValue(&value, declared, new BVSString(L"abc")), nullptr) << NameToUTF8(row.type);
    std::unique_ptr<BVSObject> owned(value);
    EXPECT_EQ(LengthOf(declared), row.length) << NameToUTF8(row.type);
    EXPECT_EQ(c.warnings.size(), row.warned ? 1u : 0u) << NameToUTF8(row.type);
    if (row.warned) {
      EXPECT_EQ(c.warnings[0].message, kStringTooLong);
    }
    ASSERT_EQ(static_cast<BVSArray*>(value)->GetCount(), 3u);
    EXPECT_EQ(IntegerAt(value, 2), 'c');
  }
}

TEST(NakedInitialValues, StringsRefusedOutsideUint16ArraysAndPointers) {
  const struct {
    const wchar_t* type;
    const char* message;
  } rows[] = {
      {L"Uint16*", nullptr},
      {L"Int32*", "文字列の初期値が const uint16 * 型でない変数に指定されています"},
      {L"Int32[4]", "文字列の初期値が uint16[] 型でない変数に指定されています"},
      {L"Integer", "文字列の初期値が const uint16 * でも uint16[] でもない変数に指定されています"},
      {L"Integer&", "naked モードで参照型の初期値に即値が指定されています"},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    BVSTypeInfo declared = Declared(c, row.type);
    BVSObject* value = nullptr;
    const char* m = c.ConvertNakedInitialValue(&value, declared, new BVSString(L"abc"));
    std::unique_ptr<BVSObject> owned(value);
    EXPECT_EQ(std::string(m != nullptr ? m : ""), std::string(row.message != nullptr ? row.message : ""))
        << NameToUTF8(row.type);
    EXPECT_EQ(value != nullptr, row.message == nullptr);
  }
}

TEST(NakedInitialValues, ArrayLengthsExtendAndNestedLengthsReachTheType) {
  const struct {
    const wchar_t* type;
    std::uint32_t length;
    bool warned;
  } rows[] = {{L"Integer[]", 3, false}, {L"Integer[2]", 3, true}, {L"Integer[5]", 5, false}};
  for (const auto& row : rows) {
    RecordingCompiler c;
    BVSTypeInfo declared = Declared(c, row.type);
    BVSObject* value = nullptr;
    ASSERT_EQ(c.ConvertNakedInitialValue(&value, declared,
                                         Items({new BVSInteger(1), new BVSInteger(2), new BVSInteger(3)})),
              nullptr);
    std::unique_ptr<BVSObject> owned(value);
    EXPECT_EQ(LengthOf(declared), row.length) << NameToUTF8(row.type);
    EXPECT_EQ(c.warnings.size(), row.warned ? 1u : 0u);
    if (row.warned) {
      EXPECT_EQ(c.warnings[0].message, kArrayTooLong);
    }
    EXPECT_EQ(static_cast<BVSArray*>(value)->GetCount(), 3u);
  }

  // Rows longer than the declared inner length extend it, in the variable's type.
  RecordingCompiler c;
  BVSTypeInfo declared = Declared(c, L"Integer[2][2]");
  BVSObject* value = nullptr;
  ASSERT_EQ(c.ConvertNakedInitialValue(
                &value, declared,
                Items({Items({new BVSInteger(1), new BVSInteger(2), new BVSInteger(3)}), Items({new BVSInteger(4)})})),
            nullptr);
  std::unique_ptr<BVSObject> owned(value);
  auto* outer = static_cast<BVSArray*>(declared.TypeObject);
  EXPECT_EQ(outer->GetDeclaredSize(), 2u);
  EXPECT_EQ(static_cast<BVSArray*>(outer->GetTemplate())->GetDeclaredSize(), 3u);
}

TEST(NakedInitialValues, StructureMembersInOrderAndRefusals) {
  BVSClassInfo point;
  point.SetFullName(L"Point");
  point.Flags |= BVSClassInfo::kNakedClass;
  point.AddMemberVariable(L"x", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSInteger(0, BVSInteger::kInt32)));
  point.AddMemberVariable(L"y", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSInteger(0, BVSInteger::kInt32)));
  {
    RecordingCompiler c;
    BVSTypeInfo declared(BVSTypeInfo::kNaked, new BVSStructure(&point));
    BVSObject* value = nullptr;
    ASSERT_EQ(c.ConvertNakedInitialValue(&value, declared, Items({new BVSInteger(7)})), nullptr);
    std::unique_ptr<BVSObject> owned(value);
    ASSERT_EQ(static_cast<BVSArray*>(value)->GetCount(), 2u);
    EXPECT_EQ(IntegerAt(value, 0), 7);
    EXPECT_EQ(static_cast<BVSArray*>(value)->Elements().GetAt(1), nullptr) << "the member keeps its default";
  }
  {
    RecordingCompiler c;
    BVSTypeInfo declared(BVSTypeInfo::kNaked, new BVSStructure(&point));
    BVSObject* value = nullptr;
    EXPECT_STREQ(c.ConvertNakedInitialValue(&value, declared,
                                            Items({new BVSInteger(1), new BVSInteger(2), new BVSInteger(3)})),
                 "クラスの初期値要素が多すぎます");
    EXPECT_EQ(value, nullptr);
  }
  {
    RecordingCompiler c;
    BVSTypeInfo declared = Declared(c, L"Integer");
    BVSObject* value = nullptr;
    EXPECT_STREQ(c.ConvertNakedInitialValue(&value, declared, Items({new BVSInteger(1)})),
                 "配列でない変数の初期値に配列が指定されています");
  }
}

TEST(NakedInitialValues, StructuresThatConstructDestructOrDispatchTakeNoMemberList) {
  const auto member = [](BVSClassInfo& info, const wchar_t* name, std::uint32_t flags) {
    BVSPrototypeInfo f;
    f.Flags = BVSPrototypeInfo::kMember | flags;
    f.SetName(name);
    f.SetFullName((std::wstring(info.FullName.GetText()) + L"::" + name).c_str());
    ASSERT_EQ(info.DefineMemberFunction(f), nullptr);
  };
  BVSClassInfo named, closing, dispatching;
  const std::pair<BVSClassInfo*, const wchar_t*> classes[] = {
      {&named, L"Named"}, {&closing, L"Closing"}, {&dispatching, L"Dispatching"}};
  for (const auto& [info, name] : classes) {
    info->SetName(name);
    info->SetFullName(name);
    info->Flags |= BVSClassInfo::kNakedClass;
    info->BuildInheritance();
    info->AddMemberVariable(L"x", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSInteger(0, BVSInteger::kInt32)));
  }
  named.AddMemberVariable(L"s", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSString(L"")));  // made at the start
  member(closing, L"~Closing", 0);
  member(dispatching, L"Go", BVSPrototypeInfo::kVirtual);
  const struct {
    BVSClassInfo* info;
    const char* message;
  } rows[] = {
      {&named, "コンストラクタの定義されたクラスに初期値が指定されています"},
      {&closing, "デストラクタの定義されたクラスに初期値が指定されています"},
      {&dispatching, "仮想関数をメンバに持つクラスの初期値が指定されています"},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    BVSTypeInfo declared(BVSTypeInfo::kNaked, new BVSStructure(row.info));
    BVSObject* value = nullptr;
    EXPECT_STREQ(c.ConvertNakedInitialValue(&value, declared, Items({new BVSInteger(1)})), row.message)
        << NameToUTF8(row.info->FullName.GetText());
    EXPECT_EQ(value, nullptr);
  }
}

TEST(NakedInitialValues, PointersTakeNullOrZeroAndNumbersConvert) {
  RecordingCompiler c;
  BVSTypeInfo pointer = Declared(c, L"Int32*");
  BVSObject* value = nullptr;
  ASSERT_EQ(c.ConvertNakedInitialValue(&value, pointer, MakeTypeReference(nullptr)), nullptr);
  std::unique_ptr<BVSObject> null(value);
  EXPECT_EQ(value->GetKind(), BVSKind::kReference);
  ASSERT_EQ(c.ConvertNakedInitialValue(&value, pointer, new BVSInteger(0)), nullptr);
  std::unique_ptr<BVSObject> zero(value);
  EXPECT_EQ(value->GetKind(), BVSKind::kInteger);
  EXPECT_STREQ(c.ConvertNakedInitialValue(&value, pointer, new BVSInteger(5)), "初期値が naked 変数の型と一致しません。");

  BVSTypeInfo integer = Declared(c, L"Integer");
  ASSERT_EQ(c.ConvertNakedInitialValue(&value, integer, new BVSReal(2.0)), nullptr);
  std::unique_ptr<BVSObject> converted(value);
  EXPECT_EQ(value->GetKind(), BVSKind::kInteger);
}

TEST(ObjectInitialValues, KindsMustAgreeExceptForReferencesInsideFunctions) {
  const struct {
    std::int32_t block;
    const wchar_t* type;
    BVSObject* (*make)();
    const char* message;
    bool value;
  } rows[] = {
      {-1, L"Integer", [] { return static_cast<BVSObject*>(new BVSInteger(5)); }, nullptr, true},
      {-1, L"Integer", [] { return static_cast<BVSObject*>(new BVSReal(1.5)); }, "参照型変数に不正な初期値が指定されています。", false},
      {14, L"Integer", [] { return static_cast<BVSObject*>(new BVSReal(1.5)); }, "参照型変数に不正な初期値が指定されています。", false},
      {26, L"Integer", [] { return static_cast<BVSObject*>(new BVSReal(1.5)); }, "初期値が変数の型と一致しません。", false},
      {26, L"Integer&", [] { return static_cast<BVSObject*>(new BVSInteger(5)); }, nullptr, false},
      {-1, L"Integer&", [] { return static_cast<BVSObject*>(new BVSInteger(5)); }, "参照型変数に不正な初期値が指定されています。", false},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.CurrentBlock = row.block;
    BVSTypeInfo declared = Declared(c, row.type, 0);
    BVSObject* value = nullptr;
    const char* m = c.ConvertInitialValue(&value, declared, row.make());
    std::unique_ptr<BVSObject> owned(value);
    EXPECT_EQ(std::string(m != nullptr ? m : ""), std::string(row.message != nullptr ? row.message : ""))
        << NameToUTF8(row.type) << " in block " << row.block;
    EXPECT_EQ(value != nullptr, row.value) << NameToUTF8(row.type) << " in block " << row.block;
  }
}
