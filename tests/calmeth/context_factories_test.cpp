/*
 * Checks what the context's factories hand back: integers cut to a kind, numbers in place of
 * integers under an option, and booleans reused after release. A last test counts the references a
 * second context takes on its owner. Each object made here is released by the test that made it.
 */
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMObject;

class ContextFactories : public CalmethTest::CalmethTestBase {};

TEST_F(ContextFactories, IntegersAreNarrowedToTheirKind) {
  const struct {
    int64_t value;
    int32_t kind;
    // The kind's low bits, read back signed or unsigned: 300 in kind 1 is 300 - 256 = 44, and
    // 65535 is -1 in kind 3 but itself in kind 4. Kind 0 keeps one signed bit, so 3 gives -1 and 2
    // gives 0.
    int64_t stored;
  } rows[] = {
      {300, 1, 44},  {200, 1, -56},        {65535, 3, -1},          {65535, 4, 65535},
      {3, 0, -1},    {2, 0, 0},            {0x1FF, 2, 0xFF},        {0x80000000LL, 5, INT32_MIN},
      {-1, 6, 0xFFFFFFFFLL}, {INT64_MIN, 7, INT64_MIN}, {300, 99, 300},
  };
  for (const auto &row : rows) {
    CMObject *value = ctx_->NewInteger(row.value, row.kind);
    ASSERT_EQ(value->GetKind(), Calmeth::kKindInteger);
    int64_t out = 0;
    EXPECT_TRUE(value->GetInteger(out));
    EXPECT_EQ(out, row.stored) << row.value << " kind " << row.kind;
    EXPECT_EQ(value->GetClassField(), ctx_->GetCachedClass(Calmeth::kCachedInteger));
    ctx_->ReleaseObject(value);
  }
}

TEST_F(ContextFactories, NumberOnlyMakesNumbersInTheFormThatHoldsThem) {
  ctx_->SetOptions(Calmeth::CMContext::kOptionNumberOnly);
  const struct {
    int64_t value;
    // True just within the signed 32-bit range; one step past either end is held as a double.
    bool integerForm;
  } rows[] = {{2147483648LL, false}, {-2147483648LL, true}, {2147483647LL, true}, {-2147483649LL, false}};
  for (const auto &row : rows) {
    CMObject *value = ctx_->NewInteger(row.value, 7);
    auto *number = BSLCast<Calmeth::CMNumber>(value);
    ASSERT_NE(number, nullptr) << row.value;
    EXPECT_EQ(value->GetKind(), Calmeth::kKindNumber);
    EXPECT_EQ(number->IsIntegerForm(), row.integerForm) << row.value;
    EXPECT_EQ(number->AsDouble(), static_cast<double>(row.value));
    ctx_->ReleaseObject(value);
  }
}

TEST_F(ContextFactories, BooleansCarryTheBooleanClass) {
  CMObject *yes = ctx_->NewBoolean(true);
  EXPECT_EQ(yes->GetKind(), Calmeth::kKindBoolean);
  EXPECT_TRUE(yes->GetBoolean());
  EXPECT_EQ(yes->GetClassField(), ctx_->GetCachedClass(Calmeth::kCachedBoolean));
  ctx_->ReleaseObject(yes);
  CMObject *no = ctx_->NewBoolean(false);
  EXPECT_EQ(no, yes);  // recycled
  // The reused object held true before, so this shows its value is set anew.
  EXPECT_FALSE(no->GetBoolean());
  ctx_->ReleaseObject(no);
}

TEST_F(ContextFactories, OwnerAndMachineAreHeldForTheContextsLife) {
  CMObject *owner = ctx_->NewInt32Number(7);
  auto *other = new Calmeth::CMContext(machine_, owner);
  EXPECT_EQ(owner->GetReferenceCount(), 2);
  other->SetOwner(nullptr);
  EXPECT_EQ(owner->GetReferenceCount(), 1);
  // Taken again so that the delete has a reference to drop, from 2 back to 1.
  other->SetOwner(owner);
  delete other;
  EXPECT_EQ(owner->GetReferenceCount(), 1);
  ctx_->ReleaseObject(owner);
}

}  // namespace
