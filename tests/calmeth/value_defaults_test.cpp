/*
 * Checks what a value does when its class overrides nothing: operators and stores raise a message
 * in the context and return null, equality goes by identity, and the text form is a placeholder.
 * Bare ProbeValue objects on the stack stand in for such a class, and a ProbeLog counts their
 * deletions. Two small subclasses override just enough to drive inherited methods that build on
 * others, namely GetMemberText and MultiplyAssign. A raised error stays pending in the context, so
 * cases that check several in turn clear it in between.
 */
#include "calmeth/values/number/cm_number.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;
using CalmethTest::ProbeLog;
using CalmethTest::ProbeValue;

class ValueDefaults : public CalmethTest::CalmethTestBase {
 protected:
  ProbeLog log_;
};

TEST_F(ValueDefaults, UnsupportedOperatorsRaiseTheirMessage) {
  struct Row {
    const char *name;
    CMObject *(*call)(CMObject *, CMContext *, CMObject *);
    const char *message;
  };
  // Lambdas without captures convert to plain function pointers, which lets unary and binary
  // operators share one signature; the unary rows ignore the last argument.
  const Row rows[] = {
      {"plus", [](CMObject *v, CMContext *c, CMObject *) { return v->UnaryPlus(c); }, "未定義の前置 + 演算子です"},
      {"negate", [](CMObject *v, CMContext *c, CMObject *) { return v->Negate(c); }, "未定義の前置 - 演算子です"},
      {"increment", [](CMObject *v, CMContext *c, CMObject *) { return v->Increment(c); }, "未定義のインクリメント演算子です"},
      {"bitor", [](CMObject *v, CMContext *c, CMObject *o) { return v->BitOr(c, o); }, "未定義の | 演算子です"},
      {"ushr", [](CMObject *v, CMContext *c, CMObject *o) { return v->ShiftRightUnsigned(c, o); }, "未定義の >>> 演算子です"},
      {"less", [](CMObject *v, CMContext *c, CMObject *o) { return v->Less(c, o); }, "未定義の < 演算子です"},
      {"assign", [](CMObject *v, CMContext *c, CMObject *o) { return v->Assign(c, o); }, "未定義の代入演算子です"},
      {"remove", [](CMObject *v, CMContext *c, CMObject *) { return v->RemoveMember(c, L"a"); }, "メンバの削除は禁止されています"},
  };
  ProbeValue value(Calmeth::kKindOther, nullptr, &log_);
  // One operand serves all rows and is released once after the loop, so the operators must only
  // borrow it.
  CMObject *other = ctx_->NewInt32Number(1);
  for (const Row &row : rows) {
    // An error already pending is not replaced by a later one, so without this the second row
    // would still read the message of "plus".
    ctx_->ClearPendingException();
    EXPECT_EQ(row.call(&value, ctx_, other), nullptr) << row.name;
    EXPECT_EQ(PendingMessage(), row.message) << row.name;
    EXPECT_EQ(PendingClassName(), "Exception") << row.name;
  }
  ctx_->ReleaseObject(other);
}

TEST_F(ValueDefaults, ARefusedStoreReleasesTheValueItWasHanded) {
  ProbeValue value(Calmeth::kKindOther, nullptr, &log_);
  ProbeLog stored;
  // The new value's only reference goes to the refused call. Nothing here could release it
  // afterwards, so the refusal itself has to, and the deletion shows in the log.
  EXPECT_EQ(value.SetMember(ctx_, L"a", new ProbeValue(Calmeth::kKindOther, nullptr, &stored)), nullptr);
  EXPECT_EQ(stored.deletions, 1);
  EXPECT_EQ(PendingMessage(), "メンバの変更は禁止されています");
  ctx_->ClearPendingException();
  EXPECT_EQ(value.DefineMember(ctx_, L"a", new ProbeValue(Calmeth::kKindOther, nullptr, &stored)), nullptr);
  // The same log counts on: one deletion from SetMember, one from DefineMember.
  EXPECT_EQ(stored.deletions, 2);
  EXPECT_EQ(PendingMessage(), "メンバの作成は禁止されています");
}

TEST_F(ValueDefaults, TheFirstErrorWins) {
  ctx_->ThrowException(L"first", L"IllegalMonitorStateException");
  // Differs from the first in both message and class, so a mix of the two errors would show as
  // well.
  ctx_->ThrowException(L"second", nullptr);
  EXPECT_EQ(PendingMessage(), "first");
  EXPECT_EQ(PendingClassName(), "IllegalMonitorStateException");
  EXPECT_NE(machine_->FindClass(L"IllegalMonitorStateException"), nullptr);
}

TEST_F(ValueDefaults, IdentityEqualityAndAbstractText) {
  ProbeValue value(Calmeth::kKindOther, nullptr, &log_);
  CMObject *same = value.Equal(ctx_, &value);
  // Null is a valid operand and simply differs from the value; the answer is a Boolean object to
  // release, not a null pointer.
  CMObject *none = value.Equal(ctx_, nullptr);
  CMObject *differs = value.NotEqual(ctx_, nullptr);
  EXPECT_TRUE(same->GetBoolean());
  EXPECT_FALSE(none->GetBoolean());
  EXPECT_TRUE(differs->GetBoolean());
  for (CMObject *each : {same, none, differs}) ctx_->ReleaseObject(each);

  SSystem::SString text;
  // The false return comes with a filled text. GetMemberText below reports such a member as
  // missing and still hands out this placeholder.
  EXPECT_FALSE(value.ToText(text));
  EXPECT_EQ(text.Compare(L"<abstract object>"), 0);
  EXPECT_EQ(value.GetScriptClassName(), nullptr);
  // The probe was made with a null class, so both instance tests answer with a null pointer rather
  // than a false Boolean.
  EXPECT_EQ(value.IsInstanceOfName(L"Object"), nullptr);
  EXPECT_EQ(value.IsInstanceOf(ctx_->GetCachedClass(Calmeth::kCachedObject)), nullptr);
}

// A member that has no text form reports missing and keeps the default.
class OneMember : public ProbeValue {
 public:
  OneMember(ProbeLog *log, CMObject *member) : ProbeValue(Calmeth::kKindOther, nullptr, log), member_(member) {}
  CMObject *GetMember(CMContext *, const wchar_t *name) override {
    if (SSystem::CompareWideText(name, L"m") != 0 || member_ == nullptr) return nullptr;
    // The caller releases what it gets, so each read hands out a reference of its own; member_
    // itself is held without one.
    member_->AddRef();
    return member_;
  }

 private:
  CMObject *member_;
};

TEST_F(ValueDefaults, MemberTextReportsMissingMembers) {
  ProbeValue abstract(Calmeth::kKindOther, nullptr, &log_);
  abstract.AddRef();  // the test's own reference outlives every read
  OneMember holder(&log_, &abstract);
  bool missing = false;
  SSystem::SString text = CMObject::GetMemberText(&holder, ctx_, L"m", L"fallback", &missing);
  EXPECT_TRUE(missing);
  EXPECT_EQ(text.Compare(L"<abstract object>"), 0);
  text = CMObject::GetMemberText(&holder, ctx_, L"absent", L"fallback", &missing);
  EXPECT_TRUE(missing);
  EXPECT_EQ(text.Compare(L"fallback"), 0);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

// Multiply succeeds or raises by the row; Assign records whether it ran.
class CompoundProbe : public ProbeValue {
 public:
  CompoundProbe(ProbeLog *log, bool multiplies) : ProbeValue(Calmeth::kKindOther, nullptr, log), multiplies_(multiplies) {}
  CMObject *Multiply(CMContext *ctx, CMObject *other) override {
    if (!multiplies_) return CMObject::Multiply(ctx, other);
    return ctx->NewInt32Number(6);
  }
  // Leaves its operand alone, so releasing the product stays with MultiplyAssign. The result is a
  // new reference to this object.
  CMObject *Assign(CMContext *, CMObject *) override {
    ++assigns;
    AddRef();
    return this;
  }
  int assigns = 0;

 private:
  bool multiplies_;
};

TEST_F(ValueDefaults, ACompoundAssignmentAssignsOnlyAResult) {
  CompoundProbe raising(&log_, false);
  EXPECT_EQ(raising.MultiplyAssign(ctx_, nullptr), nullptr);
  EXPECT_EQ(raising.assigns, 0);
  EXPECT_EQ(PendingMessage(), "未定義の * 演算子です");
  ctx_->ClearPendingException();

  CompoundProbe multiplying(&log_, true);
  // Keeps a release of the returned reference, or of this object, from deleting something that
  // lives on the stack.
  multiplying.AddRef();
  CMObject *result = multiplying.MultiplyAssign(ctx_, nullptr);
  EXPECT_EQ(result, &multiplying);
  EXPECT_EQ(multiplying.assigns, 1);
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindNumber), 1);  // the product went back
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

}  // namespace
