/*
 * Drives script objects directly, without running a script, through defining, assigning, removing,
 * resetting and cloning members, and reads many results back as the text an object gives. Calls
 * that hand back a member return a counted reference, which the tests release. A refused change
 * leaves a pending exception in the context, and it is cleared before the next step so that later
 * checks see only their own message.
 */
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMGenericObject;
using Calmeth::CMObject;

class GenericObject : public CalmethTest::CalmethTestBase {
 protected:
  std::string Text(CMObject *value) {
    SSystem::SString text;
    value->ToText(text);
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
};

TEST_F(GenericObject, TheTextListsMembersInOrderWithQuotedStrings) {
  auto *object = new CMGenericObject(nullptr);
  EXPECT_EQ(Text(object), "{}");
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"b", ctx_->NewString(L"x")));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"a", ctx_->NewInteger(1, 7)));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"n", nullptr));
  // b was defined first, yet a is printed first: the text goes by name. n holds no value and is
  // left out, and a comma follows each printed member, the last one too.
  EXPECT_EQ(Text(object), "{a:1,b:\"x\",}");
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"q", ctx_->NewString(L"a\"b")));
  EXPECT_EQ(Text(object), "{a:1,b:\"x\",q:\"a\\\"b\",}");
  ctx_->ReleaseObject(object);
}

TEST_F(GenericObject, AssignmentChangesTheDeclaredValueInPlace) {
  auto *object = new CMGenericObject(nullptr);
  CMObject *value = object->DefineMember(ctx_, L"a", ctx_->NewInt32Number(1));
  // The 5 is written into the number already held, so the result is the same object as value and
  // not the one passed in.
  CMObject *result = object->SetMember(ctx_, L"a", ctx_->NewInt32Number(5));
  EXPECT_EQ(result, value);
  EXPECT_EQ(Text(value), "5");  // another holder of the same value sees it
  ctx_->ReleaseObject(result);

  EXPECT_EQ(object->SetMember(ctx_, L"zz", ctx_->NewInt32Number(2)), nullptr);
  EXPECT_EQ(PendingMessage(), "zz は未定義のメンバです");
  EXPECT_EQ(object->GetMemberCount(), 1u);
  ctx_->ClearPendingException();
  EXPECT_EQ(object->DefineMember(ctx_, L"a", ctx_->NewInt32Number(3)), nullptr);
  EXPECT_EQ(PendingMessage(), "a は二重定義です");
  ctx_->ClearPendingException();
  // Unlike the refusals above, this one still returns the held value along with the exception, so
  // there is a reference to release.
  CMObject *kept = object->SetMember(ctx_, L"a", nullptr);
  EXPECT_EQ(kept, value);
  EXPECT_EQ(PendingMessage(), "null を代入しようとしています");
  ctx_->ReleaseObject(kept);
  ctx_->ClearPendingException();
  // A member declared without a value may be defined again.
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"n", nullptr));
  CMObject *filled = object->DefineMember(ctx_, L"n", ctx_->NewInt32Number(7));
  EXPECT_NE(filled, nullptr);
  EXPECT_EQ(PendingMessage(), "");
  EXPECT_EQ(Text(object), "{a:5,n:7,}");
  ctx_->ReleaseObject(filled);
  ctx_->ReleaseObject(value);
  ctx_->ReleaseObject(object);
}

TEST_F(GenericObject, AMemberLeadingBackIsResetWithoutLooping) {
  auto *first = new CMGenericObject(nullptr);
  auto *second = new CMGenericObject(nullptr);
  // DefineMember takes over the reference it is given, so each object gets one more beforehand;
  // the test's own references keep both alive for the checks after the reset.
  second->AddRef();
  first->AddRef();
  ctx_->ReleaseObject(first->DefineMember(ctx_, L"other", second));
  ctx_->ReleaseObject(second->DefineMember(ctx_, L"other", first));
  first->ResetForReuse(ctx_);  // breaks the cycle from one side
  EXPECT_EQ(first->GetMemberCount(), 0u);
  EXPECT_EQ(second->GetMemberCount(), 0u);
  ctx_->ReleaseObject(first);
  ctx_->ReleaseObject(second);
}

TEST_F(GenericObject, ClonesCopyTheMembersAndTheClass) {
  auto *cls = new Calmeth::CMClass(nullptr, L"Exception");
  auto *object = new CMGenericObject(cls);
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"m", ctx_->NewString(L"s")));
  CMObject *copy = object->CloneDeep(ctx_);
  EXPECT_EQ(copy->GetClassField(), cls);
  EXPECT_EQ(Text(copy), "{m:\"s\",}");
  CMObject *original = object->GetMember(ctx_, L"m");
  CMObject *copied = copy->GetMember(ctx_, L"m");
  EXPECT_NE(original, copied);
  // Removing hands back the same value that GetMember returned, under a reference of its own, so
  // copied and removed are both released below.
  CMObject *removed = copy->RemoveMember(ctx_, L"m");
  EXPECT_EQ(removed, copied);
  EXPECT_EQ(copy->GetElementCount(), 0u);
  for (CMObject *each : {static_cast<CMObject *>(object), copy, original, copied, removed}) {
    ctx_->ReleaseObject(each);
  }
  CMObject::ReleaseDirect(cls);
}

}  // namespace
