// Assignment into structures (by position between structures of one class, by name otherwise,
// from hashes) and the operators a structure does not define. The hooks that a dynamic
// structure's type may define are exercised with a running context in structure_calls_test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

int64_t IntegerOf(BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kInteger
             ? static_cast<BVSInteger *>(object)->GetValue()
             : -999;
}

BVSStructure *Record(std::initializer_list<std::pair<const wchar_t *, int64_t>> members) {
  auto *s = new BVSStructure(L"T");
  for (const auto &[name, value] : members) s->AddMember(name, new BVSInteger(value));
  return s;
}

TEST(StructureAssignment, SameClassCopiesByPositionWithinTheMemberRange) {
  ContextDouble context;
  BVSClassInfo c;
  c.SetFullName(L"C");
  c.AddMemberVariable(L"small", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kUInt8)));
  c.AddMemberVariable(L"text", new BVSTypeInfo(0, new BVSString()));
  BVSStructure target(&c);
  target.Elements().Add(new BVSInteger(0, BVSInteger::kUInt8));
  target.Elements().Add(new BVSString(L"old"));
  auto *source = new BVSStructure(&c);
  source->Elements().Add(new BVSInteger(300));
  auto *text = new BVSString(L"abc def");
  text->Stream().SetPosition(4);
  source->Elements().Add(text);

  ASSERT_EQ(target.Assign(&context, source), nullptr);  // the source goes back to the context
  EXPECT_EQ(IntegerOf(target.FindMember(L"small")), 44);
  auto *copied = static_cast<BVSString *>(target.FindMember(L"text"));
  EXPECT_EQ(std::wstring(copied->GetText()), L"abc def");
  EXPECT_EQ(copied->Stream().GetPosition(), 4u);
}

TEST(StructureAssignment, DynamicStructuresPairByPositionOrByName) {
  ContextDouble context;
  // Two dynamic structures of one type: by position, not by name.
  std::unique_ptr<BVSStructure> ab(Record({{L"a", 0}, {L"b", 0}}));
  ASSERT_EQ(ab->Assign(&context, Record({{L"b", 1}, {L"a", 2}})), nullptr);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"a")), 1);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"b")), 2);

  // A static source of the same type name: by name, unknown names skipped.
  BVSClassInfo c;
  c.SetFullName(L"T");
  c.AddMemberVariable(L"b", new BVSTypeInfo(0, new BVSInteger(0)));
  c.AddMemberVariable(L"z", new BVSTypeInfo(0, new BVSInteger(0)));
  auto *fixed = new BVSStructure(&c);
  fixed->Elements().Add(new BVSInteger(7));
  fixed->Elements().Add(new BVSInteger(8));
  ASSERT_EQ(ab->Assign(&context, fixed), nullptr);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"a")), 1);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"b")), 7);

  // A hash: keys that name members, the rest ignored.
  auto *hash = new BVSHash();
  hash->SetIntegerAt(L"b", 11);
  hash->SetIntegerAt(L"c", 12);
  ASSERT_EQ(ab->Assign(&context, hash), nullptr);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"a")), 1);
  EXPECT_EQ(IntegerOf(ab->FindMember(L"b")), 11);
  EXPECT_EQ(ab->GetCount(), 2u);
}

TEST(StructureAssignment, SourcesThatCannotBeAssigned) {
  ContextDouble context;
  std::unique_ptr<BVSStructure> s(Record({{L"a", 1}}));
  EXPECT_STREQ(s->Assign(&context, nullptr), "代入元のオブジェクトが存在しません。");
  BVSReference nowhere;
  EXPECT_STREQ(s->Assign(&context, &nowhere), "代入元のオブジェクトが存在しません。");
  BVSInteger number(3);
  EXPECT_STREQ(s->Assign(&context, &number), "構造体への定義されていない代入操作です。");
  BVSStructure otherType(L"U");
  EXPECT_STREQ(s->Assign(&context, &otherType), "構造体への定義されていない代入操作です。");

  // A reference to a reference to a structure is followed.
  std::unique_ptr<BVSStructure> source(Record({{L"a", 5}}));
  BVSReference inner(source.get());
  auto *outer = new BVSReference();
  outer->SetReference(&inner, &context);
  ASSERT_EQ(s->Assign(&context, outer), nullptr);
  EXPECT_EQ(IntegerOf(s->FindMember(L"a")), 5);

  // A member that refuses the value stops the assignment with its message.
  std::unique_ptr<BVSStructure> mixed(new BVSStructure(L"M"));
  mixed->AddMember(L"x", new BVSInteger(0));
  mixed->AddMember(L"y", new BVSInteger(0));
  BVSStructure from(L"M");
  from.AddMember(L"x", new BVSInteger(9));
  from.AddMember(L"y", new BVSHash());
  EXPECT_NE(mixed->Assign(&context, &from), nullptr);
  EXPECT_EQ(IntegerOf(mixed->FindMember(L"x")), 9);  // assigned before the failure
}

TEST(StructureAssignment, OperatorsWithoutHooks) {
  ContextDouble context;
  BVSClassInfo c;
  c.SetFullName(L"C");
  BVSStructure fixed(&c);
  BVSInteger one(1);
  int32_t truth = 5;
  EXPECT_STREQ(fixed.UnaryOperation(&context, BVSOp::kNegate), "構造体への定義されていない演算操作です。");
  EXPECT_STREQ(fixed.BinaryOperation(&context, BVSOp::kAdd, &one), "構造体への定義されていない演算操作です。");
  EXPECT_STREQ(fixed.Compare(&context, &truth, BVSOp::kEqual, &one), "構造体への定義されていない比較操作です。");

  // Without a hook a dynamic structure hands the operator to its "parent".
  BVSStructure child(L"T");
  EXPECT_STREQ(child.BinaryOperation(&context, BVSOp::kAdd, &one), "構造体への定義されていない演算操作です。");
  auto *parent = new BVSInteger(40);
  child.AddMember(L"parent", parent);
  ASSERT_EQ(child.BinaryOperation(&context, BVSOp::kAdd, new BVSInteger(2)), nullptr);
  EXPECT_EQ(parent->GetValue(), 42);
  ASSERT_EQ(child.UnaryOperation(&context, BVSOp::kPreIncrement), nullptr);
  EXPECT_EQ(parent->GetValue(), 43);
  ASSERT_EQ(child.Compare(&context, &truth, BVSOp::kLess, &one), nullptr);
  EXPECT_EQ(truth, 0);
}

}  // namespace
