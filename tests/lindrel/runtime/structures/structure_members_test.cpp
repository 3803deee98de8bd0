// Members read and written by name: the lenient number readers of string members, the range of
// integer members, members a dynamic structure gains, and what a static one refuses.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

// The reader skips leading blanks, takes an optional sign, then gathers digits. A space between
// digits is passed over, so "1 2" gives 12, while any other character ends the number, so "12-3"
// gives 12. Text without a digit gives INT32_MIN.
TEST(StructureMembers, StringMembersReadAsIntegers) {
  struct Row {
    const wchar_t *text;
    int32_t expected;
  };
  const Row rows[] = {
      {L"  -42abc", -42}, {L"1 2", 12},           {L"xyz", INT32_MIN}, {L"", INT32_MIN},
      {L"-", INT32_MIN},  {L"+7", 7},             {L"12-3", 12},       {L"\t9f", 9},
      {L"4294967297", 1},  // 32-bit arithmetic wraps
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    BVSStructure s(L"T");
    ASSERT_EQ(s.AddMember(L"v", new BVSString(row.text)), nullptr);
    // The default of 5 is in no row's expectation: it stands in for an absent member, not for text
    // that fails to read.
    EXPECT_EQ(s.GetMemberInteger(L"v", 5), row.expected);
  }
}

TEST(StructureMembers, StringMembersReadAsReals) {
  struct Row {
    const wchar_t *text;
    double expected;
  };
  // A second point ends the number and an exponent is not read, so " 2e5" gives 2.0. Unlike the
  // integer reader, empty text gives 0.0, and the default of 9.0 stays unused because the member
  // exists.
  const Row rows[] = {{L"3.25", 3.25}, {L"-.5", -0.5}, {L"1.2.3", 1.2}, {L"", 0.0}, {L" 2e5", 2.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    BVSStructure s(L"T");
    ASSERT_EQ(s.AddMember(L"v", new BVSString(row.text)), nullptr);
    EXPECT_DOUBLE_EQ(s.GetMemberReal(L"v", 9.0), row.expected);
  }
}

// The steps share one structure and build on each other: "byte" goes 0, 44, 3, 31 and "real" goes
// 2.5, -1.5, so moving a write changes what later reads expect.
TEST(StructureMembers, NumbersConvertBothWays) {
  BVSStructure s(L"T");
  ASSERT_EQ(s.AddMember(L"byte", new BVSInteger(0, BVSInteger::kUInt8)), nullptr);
  ASSERT_EQ(s.AddMember(L"real", new BVSReal(2.5)), nullptr);
  ASSERT_EQ(s.AddMember(L"text", new BVSString(L"x")), nullptr);
  // The null still takes a slot, which is why the count below is 4.
  ASSERT_EQ(s.AddMember(L"empty", nullptr), nullptr);

  s.SetMemberInteger(L"byte", 300);  // through the member's range
  // 300 - 256 = 44. Reading the object itself shows that the value was narrowed when stored, not
  // when read.
  EXPECT_EQ(static_cast<BVSInteger *>(s.FindMember(L"byte"))->GetValue(), 44);
  s.SetMemberReal(L"byte", 2.5);  // rounded half away from zero
  EXPECT_EQ(s.GetMemberInteger(L"byte", 0), 3);
  EXPECT_EQ(s.GetMemberInteger(L"real", 0), 3);
  EXPECT_DOUBLE_EQ(s.GetMemberReal(L"byte", 0), 3.0);
  s.SetMemberInteger(L"text", -17);
  EXPECT_EQ(std::wstring(static_cast<BVSString *>(s.FindMember(L"text"))->GetText()), L"-17");
  EXPECT_EQ(std::wstring(s.GetMemberText(L"real", nullptr).GetText()), L"2.5");
  EXPECT_EQ(std::wstring(s.GetMemberText(L"byte", nullptr).GetText()), L"3");
  EXPECT_EQ(std::wstring(s.GetMemberText(L"missing", L"d").GetText()), L"d");

  // Texts into numbers read with radix detection (a radix letter after the digits).
  s.SetMemberText(L"byte", L"1Fh");
  // 1 * 16 + 15 = 31, which fits the member's 8 bits.
  EXPECT_EQ(s.GetMemberInteger(L"byte", 0), 31);
  s.SetMemberText(L"real", L"-1.5");
  EXPECT_DOUBLE_EQ(s.GetMemberReal(L"real", 0), -1.5);

  // A null member is absent for reads; a write puts a new member in its place.
  EXPECT_EQ(s.GetMemberInteger(L"empty", 8), 8);
  s.SetMemberInteger(L"empty", 6);
  EXPECT_EQ(s.GetCount(), 4u);
  EXPECT_EQ(s.GetMemberInteger(L"empty", 0), 6);
}

TEST(StructureMembers, DynamicStructuresGainMembersStaticOnesDoNot) {
  // Each setter creates a missing member of its own kind: integer, real or string.
  BVSStructure dynamic(L"T");
  dynamic.SetMemberInteger(L"x", -5);
  dynamic.SetMemberReal(L"r", 0.25);
  dynamic.SetMemberText(L"s", L"hi");
  ASSERT_EQ(dynamic.GetCount(), 3u);
  auto *x = static_cast<BVSInteger *>(dynamic.FindMember(L"x"));
  ASSERT_EQ(x->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(x->GetValue(), -5);
  // With the full mask the new integer keeps -5 as it is.
  EXPECT_EQ(x->GetMask(), BVSInteger::kFull);
  EXPECT_EQ(dynamic.GetMemberInteger(L"y", 7), 7);
  EXPECT_DOUBLE_EQ(dynamic.GetMemberReal(L"r", 0), 0.25);
  EXPECT_EQ(std::wstring(dynamic.GetMemberText(L"s", nullptr).GetText()), L"hi");

  BVSClassInfo c;
  c.SetFullName(L"C");
  c.AddMemberVariable(L"a", new BVSTypeInfo(0, new BVSInteger(0)));
  BVSStructure fixed(&c);
  // The constructor adds no elements, so the test supplies the one that pairs with "a" by
  // position.
  fixed.Elements().Add(new BVSInteger(1));
  fixed.SetMemberInteger(L"b", 5);
  fixed.SetMemberText(L"c", L"x");
  // Writes to the undeclared "b" and "c" are dropped, and the unchanged count shows it.
  EXPECT_EQ(fixed.GetCount(), 1u);
  fixed.SetMemberInteger(L"a", 9);
  EXPECT_EQ(fixed.GetMemberInteger(L"a", 0), 9);
}

TEST(StructureMembers, InterfaceReachesTheStructure) {
  BVSStructure s(L"T");
  BVSObject *object = &s;
  BVSStructureInterface *face = StructureInterfaceOf(object);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetStructureObject(), object);
  face->SetMemberInteger(L"n", 3);
  // The interface is a view of the same structure, so a write through it is seen in s.
  EXPECT_EQ(s.GetMemberInteger(L"n", 0), 3);
  EXPECT_TRUE(face->IsKindOf(BSL_RUNTIME_CLASS(BVSStructure)));
  BVSInteger plain(1);
  // An object that is no structure gives null, so callers have to check before using the result.
  EXPECT_EQ(StructureInterfaceOf(&plain), nullptr);
}

}  // namespace
