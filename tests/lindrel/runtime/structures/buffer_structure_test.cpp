// Naked-memory structures: numeric members by name at their class's offsets and widths, the
// type name, copies, cast views and the resolution of member functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

// A naked class: flag byte (boolean) at 0, 16-bit at 2, 64-bit at 8, float at 16, double at
// 24, and a member placed past the end of the instance.
struct NakedClass {
  // The gaps between members give the tests bytes to watch for writes that are too wide. With an
  // instance of 32 bytes, the member at 64 exists by name but has no storage.
  NakedClass() {
    info.SetFullName(L"Pack");
    info.Flags = BVSClassInfo::kNakedClass;
    Add(L"flag", new BVSInteger(0, BVSInteger::kBoolean), 0);
    Add(L"half", new BVSInteger(0, BVSInteger::kUInt16), 2);
    Add(L"wide", new BVSInteger(0, BVSInteger::kFull), 8);
    Add(L"single", new BVSReal(0, BVSReal::kFloat), 16);
    Add(L"real", new BVSReal(0, BVSReal::kDouble), 24);
    Add(L"outside", new BVSInteger(0, BVSInteger::kInt32), 64);
    info.InstanceSize = 32;
  }
  void Add(const wchar_t *name, BVSObject *type, int offset) {
    // The variable has to be added first: its offset goes to the last index of MemberTypes, which
    // would otherwise be that of the previous member.
    info.AddMemberVariable(name, new BVSTypeInfo(0, type));
    info.MemberOffsets.SetAt(info.MemberTypes.GetLength() - 1, offset);
  }
  std::unique_ptr<BVSBufferStructure> Instance() {
    // The structure keeps the address of info, so the NakedClass must outlive it; the tests
    // declare pack first for that reason.
    auto s = std::make_unique<BVSBufferStructure>(&info);
    EXPECT_EQ(s->Resize(static_cast<uint32_t>(info.InstanceSize), 0), 0);
    return s;
  }
  BVSClassInfo info;
};

TEST(BufferStructure, NumericMembersByWidthAndCode) {
  NakedClass pack;
  auto s = pack.Instance();
  uint8_t *bytes = s->GetData();

  bytes[0] = 0x02;
  // A nonzero boolean byte reads as -1, here 0x02. Writing stores 0xFF for a nonzero value such as
  // 5 and 0x00 for zero, while a write through the real form leaves the byte unchanged.
  EXPECT_EQ(s->GetMemberInteger(L"flag", 9), -1);
  EXPECT_DOUBLE_EQ(s->GetMemberReal(L"flag", 9), 0.0);  // booleans have no real form
  s->SetMemberReal(L"flag", 0.0);
  EXPECT_EQ(bytes[0], 0x02);
  s->SetMemberInteger(L"flag", 5);
  EXPECT_EQ(bytes[0], 0xFF);
  s->SetMemberInteger(L"flag", 0);
  EXPECT_EQ(bytes[0], 0x00);

  // The write fills bytes 2 and 3 and must stop before byte 4. The member is unsigned, so -1 reads
  // back as 65535.
  s->SetMemberInteger(L"half", -1);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[4], 0x00);
  EXPECT_EQ(s->GetMemberInteger(L"half", 0), 65535);

  // 2^32 + 1 tells the two readers apart: the integer form returns the low 32 bits, 1, and the
  // real form converts the full 64-bit value.
  const uint64_t wide = 0x100000001ull;
  std::memcpy(bytes + 8, &wide, 8);
  EXPECT_EQ(s->GetMemberInteger(L"wide", 0), 1);
  EXPECT_DOUBLE_EQ(s->GetMemberReal(L"wide", 0), 4294967297.0);

  s->SetMemberReal(L"single", 1.5);
  float single = 0;
  std::memcpy(&single, bytes + 16, 4);
  EXPECT_EQ(single, 1.5f);
  EXPECT_EQ(bytes[20], 0);  // four bytes only
  s->SetMemberInteger(L"real", -7);
  EXPECT_DOUBLE_EQ(s->GetMemberReal(L"real", 0), -7.0);
  s->SetMemberReal(L"real", -2.75);
  // Truncation goes toward zero: -2.75 gives -2, where rounding down would give -3.
  EXPECT_EQ(s->GetMemberInteger(L"real", 0), -2);  // truncated

  // Absent members, members outside the bytes and a buffer without class read the default.
  EXPECT_EQ(s->GetMemberInteger(L"missing", 7), 7);
  EXPECT_EQ(s->GetMemberInteger(L"outside", 7), 7);
  // This write has no expectation of its own; it just has to get through without touching memory
  // outside the 32 bytes.
  s->SetMemberInteger(L"outside", 1);
  BVSBufferStructure plain;
  EXPECT_EQ(plain.GetMemberInteger(L"flag", 3), 3);
  EXPECT_EQ(std::wstring(plain.GetTypeName()), L"Buffer");
  // The type name and the type test disagree for a buffer without a class: it is called Buffer,
  // yet it does not answer to that name.
  EXPECT_EQ(plain.IsTypeOf(L"Buffer"), nullptr);
}

TEST(BufferStructure, TypeCopyAndCastView) {
  NakedClass pack;
  BVSClassInfo base, later;
  // The third value of each entry is its member count and the last is the offset of the cast class
  // within the instance.
  pack.info.AddCastInfo(L"Base", new BVSClassInfo::CastInfo{0, 0, 2, 0, 0, &base, 0});
  pack.info.AddCastInfo(L"Later", new BVSClassInfo::CastInfo{0, 2, 1, 0, 0, &later, 8});
  auto s = pack.Instance();
  EXPECT_EQ(std::wstring(s->GetTypeName()), L"Pack");
  EXPECT_EQ(s->IsTypeOf(L"Pack"), s.get());
  EXPECT_EQ(s->IsTypeOf(L"pack"), nullptr);
  EXPECT_TRUE(s->IsKindOf(BSL_RUNTIME_CLASS(BVSStructureInterface)));
  EXPECT_EQ(StructureInterfaceOf(s.get())->GetStructureObject(), s.get());

  // 513 is 0x0201, so both bytes of the member differ from zero and from each other, and the copy
  // has to carry both.
  s->SetMemberInteger(L"half", 513);
  std::unique_ptr<BVSObject> copy(s->Duplicate());
  auto *twin = static_cast<BVSBufferStructure *>(copy.get());
  ASSERT_EQ(twin->GetLength(), 32);
  EXPECT_EQ(twin->GetCapacity(), 32);
  EXPECT_EQ(twin->GetMemberInteger(L"half", 0), 513);
  // The bytes are copied but the class description is shared, so it must outlive the copy too.
  EXPECT_EQ(twin->GetClassInfo(), &pack.info);

  CastResult view{};
  ASSERT_EQ(s->CastTo(&view, L"Base"), nullptr);
  // A cast makes no new object: the view points at the structure itself and takes its member
  // count, 2, from the entry. Later starts at offset 8 and is refused with the same message as an
  // unknown name.
  EXPECT_EQ(view.object, s.get());
  EXPECT_EQ(view.memberCount, 2);
  EXPECT_STREQ(s->CastTo(&view, L"Later"), "未定義の型変換です");
  EXPECT_STREQ(s->CastTo(&view, L"Unknown"), "未定義の型変換です");
}

TEST(BufferStructure, MemberFunctionResolution) {
  ContextDouble context;
  NakedClass pack;
  BVSClassInfo native, shifted;
  native.Flags = BVSClassInfo::kNative;
  // The entries differ in their class and in the last value, the offset. Functions resolve for a
  // class at offset 0 that is not native; an offset of 8 and a native class are refused with
  // different messages.
  auto *atZero = new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, &pack.info, 0};
  auto *atEight = new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, &shifted, 8};
  auto *nativeCast = new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, &native, 0};
  pack.info.AddCastInfo(L"Pack", atZero);
  pack.info.AddCastInfo(L"Shifted", atEight);
  pack.info.AddCastInfo(L"Native", nativeCast);
  struct Row {
    const wchar_t *name;
    BVSClassInfo::CastInfo *cast;
    const char *expected;
  };
  const Row rows[] = {
      {L"draw", atZero, nullptr},
      {L"move", atEight, "呼び出せないメンバ関数です"},
      {L"blit", nativeCast, "定義されていないメンバ関数の呼び出しです"},
      {L"lost", nullptr, "呼び出せないメンバ関数です"},  // no cast entry: refused, never read
  };
  for (const Row &row : rows) {
    auto *function = new BVSClassInfo::MemberFunction();
    function->Name = row.name;
    function->Cast = row.cast;
    function->Kind = 1;
    function->MemberCount = -1;
    function->FunctionEntry = 0x40;
    pack.info.MemberFunctions.Add(function);
    // The function and its name must be added as a pair: the index found for the name is later
    // used to fetch the function.
    pack.info.MemberFunctionNames.AddTag(row.name);
  }
  auto s = pack.Instance();
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    MemberFunctionHandle byName{}, byIndex{};
    const int index = pack.info.MemberFunctionNames.FindTag(row.name);
    // Lookup by name and by index must agree on every row, for success and for the error text.
    const char *named = s->GetMemberFunction(&context, &byName, row.name);
    const char *indexed = s->GetMemberFunctionAt(&context, &byIndex, index);
    if (row.expected == nullptr) {
      ASSERT_EQ(named, nullptr);
      ASSERT_EQ(indexed, nullptr);
      EXPECT_EQ(byName.kind, 1u);
      // The handle carries the structure itself as the object to call on, and the function's entry
      // value, 0x40, as its index.
      BVSObject *object = byName.Object();
      EXPECT_EQ(object, s.get());
      EXPECT_EQ(byName.functionIndex, 0x40);
      EXPECT_EQ(byIndex.functionIndex, 0x40);
    } else {
      EXPECT_STREQ(named, row.expected);
      EXPECT_STREQ(indexed, row.expected);
    }
  }
  MemberFunctionHandle handle{};
  EXPECT_STREQ(s->GetMemberFunction(&context, &handle, L"nothing"),
               "定義されていないクラスのメンバ関数を呼び出しています。");
  // Four functions are registered, so 99 is past the end and gives the same message as an unknown
  // name.
  EXPECT_STREQ(s->GetMemberFunctionAt(&context, &handle, 99),
               "定義されていないクラスのメンバ関数を呼び出しています。");
  BVSBufferStructure plain;
  // Without a class, the lookup by name, the lookup by index and ResolveMemberFunction each report
  // their own text, so the three messages are not interchangeable.
  EXPECT_STREQ(plain.GetMemberFunction(&context, &handle, L"draw"), "定義されていないメンバ関数の呼び出しです");
  EXPECT_STREQ(plain.GetMemberFunctionAt(&context, &handle, 0),
               "定義されていないクラスのメンバ関数を呼び出しています。");
  int32_t address = -1;
  EXPECT_STREQ(plain.ResolveMemberFunction(&context, &address, L"draw"),
               "定義されていない構造体の関数を呼び出そうとしています");
}

}  // namespace
