/*
 * Exercises the reference and pointer values of a script context: forwarding operations to a
 * target, typed assignment, const access, cloning, member assignment, binary records and text
 * dumps. Tests build holders with NewReference and NewPointer and look through them with
 * Dereference. A value passed to either call belongs to the new holder from then on, so a test
 * that wants to keep its own reference takes an extra one first. Final releases come after the
 * checks, because those still read through the holders.
 */
#include <cstdio>
#include <vector>

#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth/values/string/cm_string.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMClass;
using Calmeth::CMObject;
using CalmethTest::ProbeLog;
using CalmethTest::ProbeValue;

class ReferenceValues : public CalmethTest::CalmethTestBase {
 protected:
  // The byte array outlives the conversion call, so text kept there stays valid until the return
  // copies it into a std::string. A null conversion result becomes "".
  std::string Text(CMObject *value) {
    SSystem::SString text;
    value->ToText(text);
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
};

TEST_F(ReferenceValues, OperationsReachTheTargetAndEmptyOnesAnswerNothing) {
  CMObject *number = ctx_->NewInt32Number(4);
  // With two levels, Dereference has to reach the number itself, not the inner reference. Each
  // reference takes over what it is given, so releasing the outer one is enough and the number is
  // not in the release list below.
  CMObject *reference = ctx_->NewReference(ctx_->NewReference(number));
  EXPECT_EQ(reference->Dereference(), number);
  // Increment changes the shared target from 4 to 5, and its return value carries a reference that
  // has to be given back. The sum then reads that target on both sides: 5 + 5 = 10.
  ctx_->ReleaseObject(reference->Increment(ctx_));
  EXPECT_EQ(Text(number), "5");
  CMObject *sum = reference->Add(ctx_, reference);
  EXPECT_EQ(Text(sum), "10");
  CMObject *same = number->Equal(ctx_, reference);
  EXPECT_TRUE(same->GetBoolean());

  // A reference without a target prints as undefined and a pointer without one as null, yet the
  // two compare equal whichever stands on the left.
  CMObject *undefined = ctx_->NewReference(nullptr);
  CMObject *null = ctx_->NewPointer(nullptr, nullptr);
  EXPECT_EQ(Text(undefined), "undefined");
  EXPECT_EQ(Text(null), "null");
  // Without a target the operation answers nullptr and raises nothing, so the pending exception
  // cannot tell a caller that it had no effect.
  EXPECT_EQ(undefined->Add(ctx_, number), nullptr);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  EXPECT_TRUE(undefined->Equals(null));
  CMObject *isNull = null->Equal(ctx_, undefined);
  EXPECT_TRUE(isNull->GetBoolean());
  ProbeLog log;
  // SetElement takes over the value even when there is no target to store it in. The single
  // deletion shows that the refused value was not leaked.
  EXPECT_EQ(undefined->SetElement(ctx_, 0, new ProbeValue(Calmeth::kKindOther, nullptr, &log)), nullptr);
  EXPECT_EQ(log.deletions, 1);
  for (CMObject *each : {reference, sum, same, undefined, null, isNull}) ctx_->ReleaseObject(each);
}

TEST_F(ReferenceValues, ATypedPointerTakesDerivedInstancesAndNullOnly) {
  CMClass *meta = ctx_->GetCachedClass(Calmeth::kCachedClass);
  auto *image = new CMClass(meta, L"Image");
  auto *photo = new CMClass(meta, L"Photo");
  image->Initialize(ctx_);
  // Photo derives from Image, so its instance fits a pointer declared for Image.
  photo->SetBaseClass(ctx_, image);
  ProbeLog log;
  auto *instance = new ProbeValue(Calmeth::kKindGenericObject, photo, &log);

  CMObject *pointer = ctx_->NewPointer(nullptr, image);
  // The result is the pointer itself with a reference added for the caller. Releasing the result
  // therefore leaves the pointer usable.
  CMObject *result = pointer->Assign(ctx_, instance);
  EXPECT_EQ(result, pointer);
  EXPECT_EQ(pointer->Dereference(), instance);
  ctx_->ReleaseObject(result);
  CMObject *text = ctx_->NewString(L"x");
  // A refused assignment keeps the old target. The message names the class of the source first and
  // the declared class second.
  EXPECT_EQ(pointer->Assign(ctx_, text), nullptr);
  EXPECT_EQ(PendingMessage(), "String から Image へ型変換できません");
  EXPECT_EQ(pointer->Dereference(), instance);
  ctx_->ClearPendingException();
  CMObject *empty = ctx_->NewReference(nullptr);
  // A reference without a target counts as null, which fits a pointer of this class. The target is
  // cleared while the declared class stays Image.
  ctx_->ReleaseObject(pointer->Assign(ctx_, empty));
  EXPECT_EQ(pointer->Dereference(), nullptr);
  EXPECT_EQ(pointer->GetClass(), image);
  // The pointer held its own reference to the instance and dropped it when it was cleared. The
  // test's reference is thus the last, and releasing it moves the count from 0 to 1.
  EXPECT_EQ(log.deletions, 0);
  ctx_->ReleaseObject(instance);
  EXPECT_EQ(log.deletions, 1);
  for (CMObject *each : {pointer, text, empty}) ctx_->ReleaseObject(each);
  // The classes go after the values that use them, the derived one before its base.
  CMObject::ReleaseDirect(photo);
  CMObject::ReleaseDirect(image);
}

TEST_F(ReferenceValues, MembersReadThroughAConstReferenceStayConst) {
  class Holder : public ProbeValue {
   public:
    Holder(ProbeLog *log, CMObject *member) : ProbeValue(Calmeth::kKindOther, nullptr, log), member_(member) {}
    // The caller releases what GetMember answers, so a reference is added here. The member_ field
    // itself takes none, which is why the test releases the member separately, after the holder is
    // gone.
    CMObject *GetMember(Calmeth::CMContext *, const wchar_t *) override {
      member_->AddRef();
      return member_;
    }
    CMObject *member_;
  };
  ProbeLog log;
  CMObject *member = ctx_->NewInt32Number(1);
  member->SetDeclarationFlags(Calmeth::kDeclPrivate | Calmeth::kDeclStatic);
  auto *holder = new Holder(&log, member);
  CMObject *constant = ctx_->NewReference(holder);
  constant->SetDeclarationFlags(Calmeth::kDeclConst);
  CMObject *read = constant->GetMember(ctx_, L"m");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Dereference(), member);
  // Private carries over from the member, static is dropped, and const comes from the reference
  // the member was read through.
  EXPECT_EQ(read->GetDeclarationFlags(), Calmeth::kDeclPrivate | Calmeth::kDeclConst);
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(constant);
  ctx_->ReleaseObject(member);
}

TEST_F(ReferenceValues, ClonesOfPointersShareOrCopyTheTarget) {
  CMObject *text = ctx_->NewString(L"t");
  CMObject *pointer = ctx_->NewPointer(text, nullptr);
  CMObject *shallow = pointer->Clone(ctx_);
  // The shallow clone shares the target, while the deep one holds another object with the same
  // text.
  CMObject *deep = pointer->CloneDeep(ctx_);
  EXPECT_EQ(shallow->Dereference(), text);
  EXPECT_NE(deep->Dereference(), text);
  EXPECT_EQ(Text(deep), "t");
  for (CMObject *each : {pointer, shallow, deep}) ctx_->ReleaseObject(each);
}

// Taking another value's members makes the reference point at a copy of that value.
TEST_F(ReferenceValues, AssigningMembersPointsAtACopyOfTheSource) {
  auto *source = new Calmeth::CMGenericObject(ctx_->GetCachedClass(Calmeth::kCachedObject));
  ctx_->ReleaseObject(source->DefineMember(ctx_, L"n", ctx_->NewInteger(1, 7)));
  // One holder starts with the value 9 and the other with no target. Both must end up at a new
  // copy.
  for (CMObject *holder : {ctx_->NewReference(ctx_->NewInteger(9, 7)), ctx_->NewPointer(nullptr, nullptr)}) {
    EXPECT_EQ(holder->AssignMembers(ctx_, source), 0);
    CMObject *copy = holder->Dereference();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(TextOf(copy), TextOf(source));
    // Changing the copy leaves the source as it was.
    CMObject *member = copy->GetMember(ctx_, L"n");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->SetInteger(2), 0);
    ctx_->ReleaseObject(member);
    CMObject *kept = source->GetMember(ctx_, L"n");
    EXPECT_EQ(TextOf(kept), "1");
    ctx_->ReleaseObject(kept);
    ctx_->ReleaseObject(holder);
  }
  ctx_->ReleaseObject(source);
}

TEST_F(ReferenceValues, ASavedTargetIsReadWithinItsRecordedLength) {
  CMObject *reference = ctx_->NewReference(ctx_->NewInteger(5, 7));
  CMObject *pointer = ctx_->NewPointer(ctx_->NewString(L"ab"), nullptr);
  for (CMObject *value : {reference, pointer}) {
    const std::vector<uint8_t> bytes = WriteRecord(value);
    // One kind byte and four length bytes come first, so a size above five shows that something
    // was written after them.
    ASSERT_GT(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], value->GetKind());
    CMObject *read = ReadRecord(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(TextOf(read), TextOf(value));
    // Writing the value again must give identical bytes, which catches a loss that the text
    // comparison would not show.
    EXPECT_EQ(WriteRecord(read), bytes);
    ctx_->ReleaseObject(read);
  }
  // A length longer than the record: the reader ends after the recorded length.
  std::vector<uint8_t> padded = {5, 5, 0, 0, 0, 0xFF, 1, 2, 3, 4, 0xAA};
  SSystem::SMemoryReferenceFile file(padded.data(), padded.size());
  CMObject *read = Calmeth::CMContext::ReadObjectBinary(ctx_, &file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Dereference(), nullptr);
  // Five leading bytes plus the recorded length of 5 give position 10, so the trailing 0xAA stays
  // unread.
  EXPECT_EQ(file.GetPosition(), 10u);
  for (CMObject *each : {reference, pointer, read}) ctx_->ReleaseObject(each);
}

TEST_F(ReferenceValues, TheDumpFollowsTargetsOnlyAsDeepAsAsked) {
  auto *object = new Calmeth::CMGenericObject(nullptr);
  CMObject *five = ctx_->NewInteger(5, 7);
  // NewReference takes over the first reference. This extra one is the test's own and is released
  // at the end.
  five->AddRef();
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"r", ctx_->NewReference(five)));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"s", ctx_->NewString(L"a\"b")));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"z", nullptr));
  char address[32];
  std::snprintf(address, sizeof address, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(five)));
  const std::string head = "\r\nr = Integer : --> Integer (#" + std::string(address) + ") : ";
  // A quote inside a string is written without an escape, and a null member has an empty type
  // name.
  const std::string tail = "\r\ns = String : \"a\"b\"\r\nz =  : null";
  struct Row {
    // With depth 1 the dump goes on to the target's value, 5. With depth 0 it stops after the type
    // and address.
    int64_t depth;
    std::string expected;
  } rows[] = {{1, head + "5" + tail}, {0, head + tail}};
  for (const Row &row : rows) {
    std::vector<uint8_t> bytes(4096);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    object->DumpText(&file, row.depth, L"");
    // The position marks the end of the written text; the unused zero bytes of the buffer must not
    // enter the comparison.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(file.GetPosition())),
              row.expected)
        << row.depth;
  }
  ctx_->ReleaseObject(five);
  ctx_->ReleaseObject(object);
}

}  // namespace
