// Dynamic objects: members held through Pointers, placeholders for absent members, frozen and
// locked tables, converted and defaulted members.
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/reference/cm_placeholder.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMDynamicObject;
using Calmeth::CMObject;

// Drives CMDynamicObject straight from C++: members are stored with SetMember, read with
// GetMember, and the whole table is compared through its text. Set() also releases what SetMember
// returns, while objects a test holds itself are released through ctx_ at its end. A refused store
// leaves an exception pending in ctx_, which the tests clear before they go on.
class DynamicObjects : public CalmethTest::CalmethTestBase {
 protected:
  void Set(CMObject *object, const wchar_t *name, CMObject *value) {
    ctx_->ReleaseObject(object->SetMember(ctx_, name, value));
  }
};

TEST_F(DynamicObjects, MembersArePointersThatStoresRetarget) {
  auto *object = new CMDynamicObject(nullptr);
  Set(object, L"a", ctx_->NewInteger(1, 7));
  CMObject *member = object->GetMember(ctx_, L"a");
  ASSERT_EQ(member->GetKind(), Calmeth::kKindPointer);
  CMObject *text = ctx_->NewString(L"x");
  CMObject *stored = object->SetMember(ctx_, L"a", text);
  // The member keeps its Pointer; only the target changed.
  EXPECT_EQ(stored, member);
  EXPECT_EQ(member->Dereference(), text);
  EXPECT_EQ(object->GetElementCount(), 1u);
  // Storing null makes a member whose value is null; it does not remove one.
  Set(object, L"n", nullptr);
  EXPECT_EQ(TextOf(object), "{a:\"x\",n:null,}");

  // An absent member reads as a placeholder; assigning through it creates the member.
  CMObject *absent = object->GetMember(ctx_, L"b");
  ASSERT_NE(BSLCast<Calmeth::CMReferenceMember>(absent), nullptr);
  // Still a and n: reading b did not add it.
  EXPECT_EQ(object->GetElementCount(), 2u);
  CMObject *five = ctx_->NewString(L"5");
  ctx_->ReleaseObject(absent->Assign(ctx_, five));
  CMObject *b = object->GetMember(ctx_, L"b");
  EXPECT_EQ(b->Dereference(), five);
  // The placeholder does not turn into the member it created, so b had to be read again.
  EXPECT_EQ(TextOf(absent), "undefined");

  CMObject *copy = object->CloneDeep(ctx_);
  EXPECT_EQ(copy->GetKind(), Calmeth::kKindDynamicObject);
  EXPECT_EQ(TextOf(copy), "{a:\"x\",b:\"5\",n:null,}");
  // member and stored are one object held twice, so it is released twice. five is released because
  // the test still holds it after Assign; text was handed over to SetMember and is not in the
  // list.
  for (CMObject *each : {member, stored, absent, five, b, copy, static_cast<CMObject *>(object)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(DynamicObjects, ChangeModesRefuseNewOrAnyMembers) {
  auto *object = new CMDynamicObject(nullptr);
  Set(object, L"k", ctx_->NewInteger(1, 7));
  object->SetChangeMode(CMDynamicObject::kFrozen);
  // k already exists, so a frozen table takes the store and 1 becomes 2.
  Set(object, L"k", ctx_->NewInteger(2, 7));
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  // With additions refused, an absent member reads as null, not as a placeholder.
  EXPECT_EQ(object->GetMember(ctx_, L"new"), nullptr);
  Set(object, L"new", ctx_->NewInteger(3, 7));
  EXPECT_EQ(PendingMessage(), "メンバの追加は禁止されています");
  ctx_->ClearPendingException();
  object->SetChangeMode(CMDynamicObject::kLocked);
  Set(object, L"k", ctx_->NewInteger(4, 7));
  EXPECT_EQ(PendingMessage(), "メンバの変更は禁止されています");
  ctx_->ClearPendingException();
  EXPECT_EQ(TextOf(object), "{k:2,}");
  ctx_->ReleaseObject(object);
}

TEST_F(DynamicObjects, AMemberClassConvertsStoresAndADefaultFillsReads) {
  auto *map = new CMDynamicObject(nullptr);
  map->SetMemberValueClass(ctx_->GetCachedClass(Calmeth::kCachedString));
  Set(map, L"s", ctx_->NewString(L"ok"));
  // The integer is refused, not turned into a text, and no member i is left behind.
  Set(map, L"i", ctx_->NewInteger(1, 7));
  EXPECT_EQ(PendingMessage(), "String へ型変換できません");
  ctx_->ClearPendingException();
  EXPECT_EQ(TextOf(map), "{s:\"ok\",}");

  auto *counters = new CMDynamicObject(nullptr);
  counters->SetDefaultMemberValue(ctx_, ctx_->NewInteger(0, 7));
  CMObject *fresh = counters->GetMember(ctx_, L"hits");
  EXPECT_EQ(TextOf(fresh), "0");
  // Reading hits added it with the default value, whereas without a default a read leaves the
  // count alone.
  EXPECT_EQ(counters->GetElementCount(), 1u);
  for (CMObject *each : {static_cast<CMObject *>(map), fresh, static_cast<CMObject *>(counters)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(DynamicObjects, ASavedMapReadsBackAsADynamicObject) {
  auto *object = new CMDynamicObject(nullptr);
  Set(object, L"a", ctx_->NewInteger(1, 7));
  Set(object, L"t", ctx_->NewString(L"x"));
  const std::vector<uint8_t> bytes = WriteRecord(object);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 13);
  CMObject *read = ReadRecord(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetKind(), Calmeth::kKindDynamicObject);
  EXPECT_EQ(TextOf(read), "{a:1,t:\"x\",}");
  EXPECT_EQ(WriteRecord(read), bytes);
  // A map reads into an emptied table: members the saved form does not name are gone.
  auto *target = new CMDynamicObject(nullptr);
  Set(target, L"old", ctx_->NewInteger(9, 7));
  // ReadBinary is given the members alone, so the record's first byte is skipped.
  std::vector<uint8_t> members(bytes.begin() + 1, bytes.end());
  SSystem::SMemoryReferenceFile file(members.data(), members.size());
  EXPECT_EQ(target->ReadBinary(ctx_, &file), 0);
  EXPECT_EQ(TextOf(target), "{a:1,t:\"x\",}");
  ctx_->ReleaseObject(target);
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(object);
}

}  // namespace
