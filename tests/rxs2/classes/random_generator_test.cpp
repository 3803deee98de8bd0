#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "class_test_support.h"
#include "rxs2/classes/rxs_class_clock.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_random_generator.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

struct Vector {
  int64_t seed;
  uint32_t first[3];
  uint32_t draw625, draw1249;
};
const Vector kVectors[] = {
#include "mt19937_vectors.inc"
};

class RxsRandomGenerator : public ::testing::Test {
 protected:
  void SetUp() override { cls_ = new tRXSNC_RandomGenerator; }
  void TearDown() override { cls_->Release(); }
  // A new instance made with `args`, as `new Math.RandomGenerator(args)`.
  iRXSDispatch2 *Make(std::initializer_list<tRXSVariant> args) {
    std::vector<tRXSVariant> values(args);
    std::vector<tRXSVariant *> ptrs;
    for (auto &v : values) ptrs.push_back(&v);
    iRXSDispatch2 *g = nullptr;
    EXPECT_EQ(cls_->CreateNew(0, nullptr, nullptr, &g, int32_t(ptrs.size()), ptrs.data(), cls_), Ok);
    return g;
  }
  static int64_t Draw(iRXSDispatch2 *g, const char16_t *member) {
    tRXSVariant r;
    EXPECT_EQ(Call(g, member, {}, &r), Ok);
    return r.Integer();
  }
  tRXSNC_RandomGenerator *cls_ = nullptr;
};

TEST_F(RxsRandomGenerator, NumberSeedsFollowTheReferenceGenerator) {
  iRXSDispatch2 *g = Make({Int(5)});
  for (const Vector &v : kVectors) {
    ASSERT_EQ(Call(g, u"randomize", {Int(v.seed)}), Ok);
    for (uint32_t expected : v.first) EXPECT_EQ(Draw(g, u"random32"), int64_t(expected)) << v.seed;
    for (int i = 3; i < 624; ++i) Draw(g, u"random32");
    EXPECT_EQ(Draw(g, u"random32"), int64_t(v.draw625)) << v.seed;
    for (int i = 625; i < 1248; ++i) Call(g, u"random32", {});  // unused draws still advance
    EXPECT_EQ(Draw(g, u"random32"), int64_t(v.draw1249)) << v.seed;
  }
  g->Release();
}

TEST_F(RxsRandomGenerator, ArgumentsThatSeedAlike) {
  struct Row {
    const char *name;
    tRXSVariant a, b;
  } rows[] = {{"void = 0", tRXSVariant(), Int(0)},
              {"1.9 = 1", tRXSVariant::FromReal(1.9), Int(1)},
              {"-1.9 = -1", tRXSVariant::FromReal(-1.9), Int(-1)},
              {"'12' = 12", Text(u"12"), Int(12)},
              {"'' = 0", Text(u""), Int(0)}};
  for (Row &row : rows) {
    iRXSDispatch2 *x = Make({row.a, Int(99)});
    iRXSDispatch2 *y = Make({row.b});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Draw(x, u"random32"), Draw(y, u"random32")) << row.name;
    x->Release();
    y->Release();
  }
}

TEST_F(RxsRandomGenerator, ConversionsOfDraws) {
  iRXSDispatch2 *g = Make({Int(0)});
  tRXSVariant r;
  ASSERT_EQ(Call(g, u"random", {}, &r), Ok);
  EXPECT_EQ(r.Real(), 0.6198627001926929);
  Call(g, u"randomize", {Int(0)});
  EXPECT_EQ(Draw(g, u"random63"), 6704147858952906729LL);
  Call(g, u"randomize", {Int(0)});
  EXPECT_EQ(Draw(g, u"random64"), 6704147858952906729LL);
  Call(g, u"randomize", {Int(0)});
  Call(g, u"random", {});  // two draws, the value unused
  EXPECT_EQ(Draw(g, u"random32"), int64_t(kVectors[0].first[2]));
  g->Release();
}

TEST_F(RxsRandomGenerator, SerializedStateContinuesTheSequence) {
  iRXSDispatch2 *g = Make({Int(7)});
  tRXSVariant saved;
  ASSERT_EQ(Call(g, u"serialize", {}, &saved), Ok);
  EXPECT_EQ(Get(saved.Object(), u"left").Integer(), 1);
  EXPECT_EQ(Get(saved.Object(), u"next").Integer(), 0);
  EXPECT_EQ(U8(Get(saved.Object(), u"state").AsStringValue()).substr(0, 8), "80000000");
  for (int i = 0; i < 700; ++i) Call(g, u"random32", {});
  ASSERT_EQ(Call(g, u"serialize", {}, &saved), Ok);
  EXPECT_EQ(Get(saved.Object(), u"left").Integer(), 625 - 76);
  EXPECT_EQ(Get(saved.Object(), u"next").Integer(), 76);
  iRXSDispatch2 *copy = Make({saved});
  // The state in upper case restores the same generator.
  std::string upper = U8(Get(saved.Object(), u"state").AsStringValue());
  for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  tRXSVariant upperText;
  upperText.SetStringRecord(AllocVariantStringFromNarrow(upper.c_str()));
  saved.Object()->PropSet(0, u"state", nullptr, &upperText, saved.Object());
  iRXSDispatch2 *fromUpper = Make({saved});
  for (int i = 0; i < 1000; ++i) {
    int64_t expected = Draw(g, u"random32");
    ASSERT_EQ(Draw(copy, u"random32"), expected) << i;
    ASSERT_EQ(Draw(fromUpper, u"random32"), expected) << i;
  }
  copy->Release();
  fromUpper->Release();
  g->Release();
}

TEST_F(RxsRandomGenerator, RefusedStatesLeaveTheGeneratorAsItWas) {
  iRXSDispatch2 *g = Make({Int(3)});
  tRXSVariant saved;
  ASSERT_EQ(Call(g, u"serialize", {}, &saved), Ok);
  std::u16string good = Get(saved.Object(), u"state").AsStringValue().ToU16();
  struct Row {
    const char *name;
    std::u16string state;
    tRXSVariant left, next;
    const char *error;
  } rows[] = {
      {"4991 characters", good.substr(1), Int(1), Int(0), "Cannot reconstruct random seeds"},
      {"4993 characters", good + u"0", Int(1), Int(0), "Cannot reconstruct random seeds"},
      {"not hexadecimal", u"g" + good.substr(1), Int(1), Int(0), "Cannot reconstruct random seeds"},
      {"left 0", good, Int(0), Int(0), "Cannot reconstruct random seeds"},
      {"left 625", good, Int(625), Int(0), "Cannot reconstruct random seeds"},
      {"next past the end", good, Int(2), Int(624), "Cannot reconstruct random seeds"},
      {"next negative", good, Int(1), Int(-1), "Cannot reconstruct random seeds"},
      {"left an object", good, tRXSVariant::Null(), Int(0), "Cannot convert the variable type ((object)(object (nil):(nil)) to int)"},
      {"no left", good, tRXSVariant(), Int(0), "Member does not exist"},
  };
  for (Row &row : rows) {
    iRXSDispatch2 *d = CreateDictionaryObject();
    tRXSVariant s;
    s.SetString(row.state.c_str());
    d->PropSet(0x200, u"state", nullptr, &s, d);
    if (std::string(row.name) != "no left") d->PropSet(0x200, u"left", nullptr, &row.left, d);
    d->PropSet(0x200, u"next", nullptr, &row.next, d);
    tRXSVariant dv;
    dv.SetObject(d, d);
    d->Release();
    EXPECT_EQ(ErrorText([&] { Call(g, u"randomize", {dv}); }), row.error) << row.name;
  }
  EXPECT_EQ(Draw(g, u"random32"), 3249545470) << "still the generator seeded by 3 (the reference's first draw)";
  EXPECT_EQ(ErrorText([&] { Call(g, u"randomize", {tRXSVariant::Null()}); }), "Accessing to nullptr object");
  g->Release();
}

TEST_F(RxsRandomGenerator, NoArgumentSeedsFromTheClock) {
  SetClassClock([]() -> int64_t { return 0x100000005LL; });
  iRXSDispatch2 *g = Make({});
  tRXSMersenneTwister reference(5u);
  EXPECT_EQ(Draw(g, u"random32"), int64_t(reference.NextUInt32())) << "the low 32 bits of the clock, one word";
  SetClassClock(nullptr);
  tRXSVariant r;
  auto *plain = new tRXSCustomObject;
  tRXSVariant m = Get(g, u"random32", MemberFlag::IgnoreProperty);
  EXPECT_EQ(m.Object()->FuncCall(0, nullptr, nullptr, &r, 0, nullptr, plain), NativeClassCrash);
  plain->Release();
  m.Clear();
  g->Release();
}

}  // namespace
