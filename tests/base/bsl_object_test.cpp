#include "base/bsl_object.h"

#include <gtest/gtest.h>

namespace {

// A small hierarchy with a secondary base: Derived : Primary (: BSLObject), Secondary
// (: BSLObject). Both bases put BSLObject on two paths.
class Primary : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(Primary)
 public:
  int p = 1;
};
class Secondary : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(Secondary)
 public:
  int s = 2;
};
class Derived : public Primary, public Secondary {
  BSL_DECLARE_RUNTIME_CLASS(Derived)
 public:
  int d = 3;
};
class Unrelated : public Primary {
  BSL_DECLARE_RUNTIME_CLASS(Unrelated)
};
// Declares no run-time class of its own: reports its base's identity.
class Undeclared : public Derived {};

BSL_IMPLEMENT_RUNTIME_CLASS(Primary, "Test::Primary", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(Secondary, "Test::Secondary", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(Derived, "Test::Derived", Primary, Secondary)
BSL_IMPLEMENT_RUNTIME_CLASS(Unrelated, "Test::Unrelated", Primary)

TEST(BSLObjectTest, RootAnswersForItself) {
  BSLObject o;
  EXPECT_EQ(o.GetRuntimeClass(), &BSLObject::kClassRecord);
  EXPECT_STREQ(o.GetClassName(), "BSLObject");
  EXPECT_EQ(BSLObject::kClassRecord.base, nullptr);
  EXPECT_TRUE(o.IsKindOf(&BSLObject::kClassRecord));
  EXPECT_FALSE(o.IsKindOf(nullptr));
  EXPECT_EQ(o.DynamicCast(&BSLObject::kClassRecord), &o);
  EXPECT_EQ(o.DynamicCast(nullptr), nullptr);
  EXPECT_EQ(o.DynamicCast(&Primary::kClassRecord), nullptr);
}

TEST(BSLObjectTest, RecordsChainThroughPrimaryBases) {
  EXPECT_EQ(Derived::kClassRecord.base, &Primary::kClassRecord);
  EXPECT_EQ(Primary::kClassRecord.base, &BSLObject::kClassRecord);
  EXPECT_EQ(Derived::kClassRecord.create, nullptr);
}

TEST(BSLObjectTest, IsKindOfFollowsPrimaryAndSecondaryBases) {
  Derived d;
  BSLObject* asPrimary = static_cast<Primary*>(&d);
  EXPECT_STREQ(asPrimary->GetClassName(), "Test::Derived");
  EXPECT_TRUE(asPrimary->IsKindOf(&Derived::kClassRecord));
  EXPECT_TRUE(asPrimary->IsKindOf(&Primary::kClassRecord));
  EXPECT_TRUE(asPrimary->IsKindOf(&Secondary::kClassRecord));
  EXPECT_TRUE(asPrimary->IsKindOf(&BSLObject::kClassRecord));
  // Shares the base Primary, still unrelated.
  EXPECT_FALSE(asPrimary->IsKindOf(&Unrelated::kClassRecord));
  Unrelated u;
  BSLObject* other = &u;
  EXPECT_FALSE(other->IsKindOf(&Derived::kClassRecord));
  EXPECT_TRUE(other->IsKindOf(&Primary::kClassRecord));
  EXPECT_EQ(other->DynamicCast(&Secondary::kClassRecord), nullptr);
  EXPECT_STREQ(other->GetClassName(), "Test::Unrelated");
  EXPECT_FALSE(asPrimary->IsKindOf(nullptr));
  // Asked through the secondary part, the answer is the same object's.
  BSLObject* asSecondary = static_cast<Secondary*>(&d);
  EXPECT_TRUE(asSecondary->IsKindOf(&Primary::kClassRecord));
  EXPECT_EQ(asSecondary->GetRuntimeClass(), &Derived::kClassRecord);
}

TEST(BSLObjectTest, DynamicCastToSecondaryBaseGivesItsPart) {
  Derived d;
  BSLObject* obj = static_cast<Primary*>(&d);
  void* secondary = obj->DynamicCast(&Secondary::kClassRecord);
  ASSERT_NE(secondary, nullptr);
  EXPECT_EQ(secondary, static_cast<void*>(static_cast<Secondary*>(&d)));
  EXPECT_NE(secondary, static_cast<void*>(&d));
  EXPECT_EQ(static_cast<Secondary*>(secondary)->s, 2);
  // Primary chain and BSLObject: the object's own address, though BSLObject is on two paths.
  EXPECT_EQ(obj->DynamicCast(&Derived::kClassRecord), static_cast<void*>(&d));
  EXPECT_EQ(obj->DynamicCast(&Primary::kClassRecord), static_cast<void*>(&d));
  EXPECT_EQ(obj->DynamicCast(&BSLObject::kClassRecord), static_cast<void*>(&d));
  EXPECT_EQ(obj->DynamicCast(&Unrelated::kClassRecord), nullptr);
  EXPECT_EQ(obj->DynamicCast(nullptr), nullptr);
  // Typed helper.
  EXPECT_EQ(BSLCast<Secondary>(obj), static_cast<Secondary*>(&d));
  EXPECT_EQ(BSLCast<Derived>(obj), &d);
  EXPECT_EQ(BSLCast<Unrelated>(obj), nullptr);
  EXPECT_EQ(BSLCast<Derived>(static_cast<BSLObject*>(nullptr)), nullptr);
}

TEST(BSLObjectTest, UndeclaredClassReportsItsBase) {
  Undeclared u;
  EXPECT_STREQ(u.GetClassName(), "Test::Derived");
  EXPECT_EQ(u.GetRuntimeClass(), &Derived::kClassRecord);
  EXPECT_TRUE(u.IsKindOf(&Derived::kClassRecord));
}

TEST(BSLObjectTest, IsKindOfNameWalksOnlyThePrimaryChain) {
  Derived d;
  struct Row {
    const char* name;
    bool expected;
  } rows[] = {
      {"Test::Derived", true},    {"Test::Primary", true},   {"BSLObject", true},
      {"Test::Secondary", false},  // secondary bases are not linked by name
      {"test::derived", false},   {"", false},               {nullptr, false},
      {"Test::Unrelated", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<Primary&>(d).IsKindOfName(r.name), r.expected) << (r.name ? r.name : "(null)");
  }
}

}  // namespace
