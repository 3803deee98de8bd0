#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

// Records the order of releases.
struct Counted : tRXSDispatch {
  explicit Counted(std::vector<std::string> *log, std::string name) : log(log), name(std::move(name)) {}
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    log->push_back(name);
    return --refs;
  }
  std::vector<std::string> *log;
  std::string name;
  uint32_t refs = 1;
};

TEST(RxsVariant, CopiesAndSelfAssignmentKeepHolders) {
  tRXSVariant s = tRXSVariant::FromText(u"text");
  tRXSVariant copy = s;
  EXPECT_EQ(copy.StringRecord(), s.StringRecord());
  const auto &sameS = s;  // self-assignment through aliases
  const auto &sameCopy = copy;
  s = sameS;
  copy = sameCopy;
  EXPECT_EQ(U8(s.AsStringValue()), "text");

  std::vector<std::string> log;
  Counted obj(&log, "object"), ctx(&log, "context");
  tRXSVariant o;
  o.SetObject(&obj, &ctx);
  EXPECT_EQ(obj.refs, 2u);
  const auto &sameO = o;
  o = sameO;
  EXPECT_EQ(obj.refs, 2u);
  tRXSVariant o2 = o;
  EXPECT_EQ(ctx.refs, 3u);
  o2.Clear();
  o.Clear();
  EXPECT_EQ(o.Type(), tRXSVariant::kVoid);
  EXPECT_EQ(log, (std::vector<std::string>{"object", "context", "object", "context"}));
  EXPECT_EQ(obj.refs, 1u);
}

TEST(RxsVariant, Conversions) {
  EXPECT_EQ(U8(tRXSVariant::FromInteger(-5).AsStringValue()), "-5");
  EXPECT_EQ(U8(tRXSVariant::FromReal(2.0).AsStringValue()), "2");
  EXPECT_EQ(tRXSVariant().AsString(), nullptr);
  EXPECT_EQ(tRXSVariant::FromText(u"abc").AsInteger(), 0);
  EXPECT_EQ(tRXSVariant::FromText(u"7").AsInteger(), 7);
  EXPECT_EQ(tRXSVariant::FromReal(-2.7).AsInteger(), -2);
  EXPECT_EQ(tRXSVariant::FromText(u"0x1p2").AsReal(), 4.0);
  EXPECT_FALSE(tRXSVariant::FromText(u"abc").AsBoolean());
  EXPECT_FALSE(tRXSVariant::FromText(u"0.5").AsBoolean());
  EXPECT_TRUE(tRXSVariant::FromText(u"2").AsBoolean());
  EXPECT_TRUE(tRXSVariant::FromReal(NAN).AsBoolean());
  EXPECT_FALSE(tRXSVariant::Null().AsBoolean());
}

TEST(RxsVariant, RealsOutsideTheIntegerRange) {
  struct Row {
    double real;
    int64_t integer;
  } rows[] = {{NAN, 0}, {INFINITY, INT64_MAX}, {-INFINITY, INT64_MIN}, {1e19, INT64_MAX},
              {-1e19, INT64_MIN}, {9223372036854775807.0, INT64_MAX}, {-9223372036854775808.0, INT64_MIN}};
  for (const Row &row : rows) EXPECT_EQ(tRXSVariant::FromReal(row.real).AsInteger(), row.integer) << row.real;
  EXPECT_EQ(tRXSVariant::FromText(u"1e999").AsInteger(), INT64_MAX);
  EXPECT_EQ(tRXSVariant::FromText(u"NaN").AsInteger(), 0);
}

TEST(RxsVariant, ToNumber) {
  struct Row {
    const char16_t *text;
    tRXSVariant::Tag tag;
    double value;
  } rows[] = {{u"0x10", tRXSVariant::kInteger, 16}, {u"1e3", tRXSVariant::kReal, 1000},
              {u"x", tRXSVariant::kInteger, 0}, {u"", tRXSVariant::kInteger, 0}};
  for (const Row &row : rows) {
    tRXSVariant v = tRXSVariant::FromText(row.text);
    v.ToNumber();
    ASSERT_EQ(v.Type(), row.tag) << U8(row.text);
    EXPECT_EQ(row.tag == tRXSVariant::kReal ? v.Real() : double(v.Integer()), row.value);
  }
  tRXSVariant nothing;  // void becomes the int 0, as into another value
  tRXSVariant into = tRXSVariant::FromText(u"7");
  nothing.ToNumberInto(into);
  EXPECT_EQ(into.Type(), tRXSVariant::kInteger);
  EXPECT_EQ(into.Integer(), 0);
  nothing.ToNumber();
  EXPECT_EQ(nothing.Type(), tRXSVariant::kInteger);
  std::vector<std::string> log;
  Counted obj(&log, "o");
  tRXSVariant o;
  o.SetObject(&obj, nullptr);
  std::string text = ErrorText<eRXSVariantError>([&] { o.ToNumber(); });
  EXPECT_NE(text.find("to int/real)"), std::string::npos) << text;
  EXPECT_EQ(o.Object(), &obj) << "a failed conversion leaves the value";
  o.Clear();
}

TEST(RxsVariant, ConvertErrors) {
  tRXSOctetBlock *b = tRXSOctetBlock::Create(reinterpret_cast<const uint8_t *>("\x01\xAB"), 2);
  tRXSVariant octet;
  octet.SetOctet(b);
  EXPECT_EQ(ErrorText<eRXSVariantError>([&] { octet.AsString(); }),
            "Cannot convert the variable type ((octet)<% 01 AB %> to string)");

  std::u16string long600(600, u'q');
  tRXSVariant s = tRXSVariant::FromText(long600.c_str());
  std::string text = ErrorText<eRXSVariantError>([&] {
    iRXSDispatch2 *o, *c;
    s.AsObject(o, c);
  });
  const std::string head = "Cannot convert the variable type (";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  std::string quoted = text.substr(head.size(), text.size() - head.size() - std::string(" to Object)").size());
  EXPECT_EQ(quoted.size(), 512u);
  EXPECT_EQ(quoted.substr(0, 9), "(string)\"");
  EXPECT_EQ(quoted.substr(509), "...");
}

TEST(RxsVariant, NegateFlipsTheSignBit) {
  tRXSVariant v = tRXSVariant::FromReal(NAN);
  v.Negate();
  EXPECT_TRUE(std::signbit(v.Real()));
  tRXSVariant m = tRXSVariant::FromInteger(INT64_MIN);
  m.Negate();
  EXPECT_EQ(m.Integer(), INT64_MIN);
  tRXSVariant t = tRXSVariant::FromText(u"2.5");
  t.Negate();
  EXPECT_EQ(t.Real(), -2.5);
}

}  // namespace
