/*
 * Fixes how PSB values behave when read through the property accessor: what a missing member
 * gives, how list indices wrap, and how each kind of value converts to a boolean, integer or real.
 * Documents are written as JSON and converted by PsbVariantFromJson, then read back by name or
 * index.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/player/rxb_prop_accessor.h"
#include "motion/psb/psb_value_dispatch.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

using motion_test::PsbVariantFromJson;

TEST(PsbValueDispatch, DictionaryAndListReads) {
  rxbPropAccessor doc(PsbVariantFromJson(R"({"a": 5, "list": [1, 2, 3]})"));
  RXS::tRXSVariant v;
  uint32_t hint = 0;
  // Without the must-exist flag a missing member succeeds and yields void; with the flag the same
  // read fails. Probe tells the two cases apart for its caller.
  EXPECT_EQ(doc.object()->PropGet(0, u"missing", &hint, &v, nullptr), RXS::Ok);
  EXPECT_EQ(v.Type(), RXS::tRXSVariant::kVoid);
  EXPECT_EQ(doc.object()->PropGet(PSB::kMemberMustExist, u"missing", &hint, &v, nullptr), RXS::MemberNotFound);
  EXPECT_FALSE(doc.Probe(u"missing", nullptr, v));
  ASSERT_TRUE(doc.Probe(u"a", nullptr, v));
  EXPECT_EQ(v.AsInteger(), 5);

  rxbPropAccessor list(doc.Read(u"list", 0, nullptr));
  EXPECT_EQ(list.ReadCount(), 3);
  EXPECT_EQ(list.ReadAt(0).AsInteger(), 1);
  // The count is added once: -1 becomes 2, the last element, while -4 becomes -1 and is still
  // outside, so it reads as void.
  EXPECT_EQ(list.ReadAt(-1).AsInteger(), 3) << "negative indices count from the end";
  EXPECT_EQ(list.ReadAt(3).Type(), RXS::tRXSVariant::kVoid);
  EXPECT_EQ(list.ReadAt(-4).Type(), RXS::tRXSVariant::kVoid);
  EXPECT_EQ(list.object()->PropGetByNum(PSB::kMemberMustExist, 3, &v, nullptr), RXS::MemberNotFound);
}

TEST(RxbPropAccessor, MemberConversions) {
  rxbPropAccessor doc(PsbVariantFromJson(R"({
      "s1": "1", "s0": "0", "half": 0.5, "zero": 0.0, "one": 1, "type": 1.9, "neg": -1.9,
      "scale": "2.5", "word": "abc", "obj": {"x": 1}, "oct": {"$octet": [1, 2]}, "big": 1e300})"));
  // Text is judged by its number, so "0" and "abc" are false. A real is tested before it is cut:
  // 0.5 is true although its integer is 0. Cutting goes towards zero, so -1.9 gives -1.
  const struct {
    const char16_t *name;
    bool truthy;
    int32_t integer;
    double real;
  } rows[] = {
      {u"s1", true, 1, 1.0},      {u"s0", false, 0, 0.0},   {u"half", true, 0, 0.5},
      {u"zero", false, 0, 0.0},   {u"one", true, 1, 1.0},   {u"type", true, 1, 1.9},
      {u"neg", true, -1, -1.9},   {u"scale", true, 2, 2.5}, {u"word", false, 0, 0.0},
      {u"absent", false, 0, 0.0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.name, r.name + std::char_traits<char16_t>::length(r.name)));
    EXPECT_EQ(doc.ReadBool(r.name, 0, nullptr), r.truthy);
    EXPECT_EQ(doc.ReadInt(r.name, 0, nullptr), r.integer);
    EXPECT_EQ(doc.ReadReal(r.name, 0, nullptr), r.real);
  }
  // Objects and octets count as true but have no numeric value, so the numeric reads throw.
  EXPECT_TRUE(doc.ReadBool(u"obj", 0, nullptr));
  EXPECT_TRUE(doc.ReadBool(u"oct", 0, nullptr));
  EXPECT_THROW(doc.ReadReal(u"oct", 0, nullptr), RXS::eRXSVariantError);
  EXPECT_THROW(doc.ReadInt(u"obj", 0, nullptr), RXS::eRXSVariantError);
  // An accessor needs an object: void and a plain number are both refused when it is built.
  EXPECT_THROW(rxbPropAccessor(doc.Read(u"absent", 0, nullptr)), RXS::eRXSVariantError);
  EXPECT_THROW(rxbPropAccessor(doc.Read(u"one", 0, nullptr)), RXS::eRXSVariantError);
  // A real beyond every integer range saturates before the 32-bit cut: no undefined conversion.
  (void)doc.ReadInt(u"big", 0, nullptr);

  rxbPropAccessor nanDoc(PsbVariantFromJson(R"({"n": 1})"));
  // JSON text has no NaN, so the value is made directly.
  EXPECT_TRUE(RXS::tRXSVariant::FromReal(std::nan("")).AsBoolean()) << "a NaN is true";
}

}  // namespace
