/*
 * Checks a dispatch base class through Probe, a subclass that implements just the named read and
 * write of a member and counts its own end. The reference tests drive AddRef and Release, then
 * read the counts from a Lifetime the test owns. The others call the base class's by-number and
 * Operation entries, which reach Probe's PropGet and PropSet, so the recorded names and the stored
 * value show what the base did.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::U8;

namespace {

// Lives in the test, outside the Probe, so the counts can still be read once the Probe has been
// deleted.
struct Lifetime {
  int prepared = 0;
  int destroyed = 0;
  bool keepOnce = false;
  iRXSDispatch2 *kept = nullptr;
};

class Probe : public tRXSDispatch {
 public:
  explicit Probe(Lifetime *life) : life_(life) {}
  ~Probe() override { ++life_->destroyed; }
  void PrepareDestruction() override {
    ++life_->prepared;
    if (life_->keepOnce) {
      life_->keepOnce = false;
      AddRef();
      life_->kept = this;
    }
  }
  // One member "m" holding a value, read-only under the name "r" too; records the names it
  // is asked for.
  int32_t PropGet(uint32_t, const char16_t *name, uint32_t *, tRXSVariant *result, iRXSDispatch2 *) override {
    asked.push_back(name ? U8(name) : "(null)");
    if (!name || (std::u16string(name) != u"m" && std::u16string(name) != u"r")) return MemberNotFound;
    if (result) result->Assign(value);
    return Ok;
  }
  int32_t PropSet(uint32_t, const char16_t *name, uint32_t *, const tRXSVariant *param, iRXSDispatch2 *) override {
    // Lets Operation's read of "r" succeed and its write fail.
    if (name && std::u16string(name) == u"r") return AccessDenied;
    if (!name || std::u16string(name) != u"m") return MemberNotFound;
    value.Assign(*param);
    return Ok;
  }
  std::vector<std::string> asked;
  tRXSVariant value = tRXSVariant::FromInteger(10);

 private:
  Lifetime *life_;
};

TEST(RxsDispatch, ReleaseRunsPrepareDestructionOnce) {
  Lifetime life;
  auto *p = new Probe(&life);
  EXPECT_EQ(p->AddRef(), 2u);
  EXPECT_EQ(p->Release(), 1u);
  EXPECT_EQ(life.prepared, 0);
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(life.prepared, 1);
  EXPECT_EQ(life.destroyed, 1);
}

TEST(RxsDispatch, AHookTakingAReferenceKeepsTheObject) {
  Lifetime life;
  life.keepOnce = true;
  auto *p = new Probe(&life);
  // The hook's AddRef leaves one reference, so the object survives until kept is released, and
  // that release doesn't run the hook a second time.
  EXPECT_EQ(p->Release(), 1u);
  EXPECT_EQ(life.destroyed, 0);
  EXPECT_EQ(life.kept->Release(), 0u);
  EXPECT_EQ(life.prepared, 1);
  EXPECT_EQ(life.destroyed, 1);
}

TEST(RxsDispatch, DefaultsAndNumberNames) {
  Lifetime life;
  auto *p = new Probe(&life);
  tRXSVariant r;
  EXPECT_EQ(p->FuncCall(0, u"x", nullptr, &r, 0, nullptr, nullptr), MemberNotFound);
  EXPECT_EQ(p->FuncCall(0, nullptr, nullptr, &r, 0, nullptr, nullptr), NotImplemented);
  int32_t count;
  EXPECT_EQ(p->GetCount(&count, u"x", nullptr, nullptr), NotImplemented);
  EXPECT_EQ(p->Reserved1(), NotImplemented);
  p->PropGetByNum(0, -5, &r, nullptr);
  p->PropGetByNum(0, 0, &r, nullptr);
  // INT32_MIN has no positive int32_t counterpart, so its digits can't come from a plain negation.
  p->PropGetByNum(0, INT32_MIN, &r, nullptr);
  EXPECT_EQ(p->asked, (std::vector<std::string>{"-5", "0", "-2147483648"}));
  p->Release();
}

TEST(RxsDispatch, OperationReadsModifiesWrites) {
  Lifetime life;
  auto *p = new Probe(&life);
  tRXSVariant two = tRXSVariant::FromInteger(2), r;
  for (uint32_t code : {0u, 17u, 31u}) EXPECT_EQ(p->Operation(code, u"m", nullptr, &r, &two, nullptr), InvalidParam);
  EXPECT_TRUE(p->asked.empty()) << "refused before any member access";
  EXPECT_EQ(p->Operation(5, u"m", nullptr, &r, nullptr, nullptr), InvalidParam);
  EXPECT_EQ(p->Operation(9, u"m", nullptr, &r, &two, nullptr), Ok);
  EXPECT_EQ(r.Integer(), 20);
  // Code 15 needs no operand: the 20 stored by code 9 (10 * 2) becomes 21.
  EXPECT_EQ(p->Operation(15, u"m", nullptr, &r, nullptr, nullptr), Ok);
  EXPECT_EQ(p->value.Integer(), 21);
  EXPECT_EQ(p->Operation(5 | MemberFlag::MemberEnsure, u"none", nullptr, &r, &two, nullptr), MemberNotFound);
  r = tRXSVariant::FromInteger(99);
  // The read gives 21 and the write is refused, so the 99 set just before must stay.
  EXPECT_EQ(p->Operation(5, u"r", nullptr, &r, &two, nullptr), AccessDenied) << "the write's refusal";
  EXPECT_EQ(r.Integer(), 99) << "no result from a refused write";

  // Each code applies its own operator: m op= 3 from m = -8.
  struct Row {
    uint32_t code;
    // Code 14 shifts as unsigned: -8 is 2^64 - 8, and shifting right by 3 gives 2^61 - 1, where
    // code 12 keeps the sign and gives -1. Codes 15 and 16 ignore the 3.
    int64_t expected;
  } const rows[] = {{4, -11}, {5, -5}, {9, -24}, {12, -1}, {13, -64}, {14, 2305843009213693951}, {15, -7}, {16, -9}};
  tRXSVariant three = tRXSVariant::FromInteger(3);
  for (const Row &row : rows) {
    // Operation stores its result in value, so every row has to start again from -8.
    p->value = tRXSVariant::FromInteger(-8);
    ASSERT_EQ(p->Operation(row.code, u"m", nullptr, &r, &three, nullptr), Ok) << row.code;
    EXPECT_EQ(p->value.Integer(), row.expected) << row.code;
  }
  p->Release();
}

}  // namespace
