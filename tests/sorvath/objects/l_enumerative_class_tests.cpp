// Enumerations: which constant values belong to them, by the kind their constants share.
#include "sorvath/objects/l_enumerative_class.h"

#include <gtest/gtest.h>

#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "../vm/word_assembler.h"

namespace {

using namespace Sorvath;

class Enumerations : public sorvath_test::ScriptFixture {
 protected:
  // The new class's first reference goes to m_held, so the pointer returned here is borrowed and
  // stays good until TearDown clears the list. A test must not release it.
  LEnumerativeClass *Make(const LType &element) {
    auto *cls = new LEnumerativeClass(&vm(), LObjPtr(), vm().m_pClassClass, U"E");
    m_held.push_back(LObjPtr::Adopt(cls));
    cls->m_typeElement = element;
    return cls;
  }
  void TearDown() override {
    // The classes were built on the fixture's VM, so they are let go before the base fixture tears
    // down.
    m_held.clear();
    ScriptFixture::TearDown();
  }
  static LValue Int(int64_t v) {
    LValue value;
    value.m_type = LType(LType::typeInt32);
    value.SetInt(v);
    return value;
  }
  std::vector<LObjPtr> m_held;
};

TEST_F(Enumerations, IntegerConstantsAcceptCombinationsOfTheirBits) {
  LEnumerativeClass *e = Make(LType(LType::typeInt32));
  e->m_nIntegerMask = 1 | 2 | 8;
  // The mask is 1 | 2 | 8 = 11. 0 sets no bit, 3 is 1 | 2, 10 is 2 | 8 and 11 is all three, so
  // they belong; 4 has a bit outside the mask and does not.
  for (int64_t v : {0, 3, 10, 11}) EXPECT_TRUE(e->IsEnumerativeValue(Int(v))) << v;
  EXPECT_FALSE(e->IsEnumerativeValue(Int(4)));
  LValue real;
  real.m_type = LType(LType::typeDouble);
  real.SetDouble(1.0);
  // 1.0 equals a constant in number, but its type is double, so it is refused before the mask can
  // matter.
  EXPECT_FALSE(e->IsEnumerativeValue(real));
  // A clone keeps what the compiler set.
  e->m_bUnqualified = 1;
  LObjPtr clone = LObjPtr::Adopt(e->Clone());
  auto *copy = dynamic_cast<LEnumerativeClass *>(clone.Get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_nIntegerMask, 11u);
  EXPECT_EQ(copy->m_bUnqualified, 1u);
  EXPECT_EQ(copy->m_typeElement.m_type, LType::typeInt32);
}

TEST_F(Enumerations, RealAndTextConstantsMatchOneConstantExactly) {
  LEnumerativeClass *reals = Make(LType(LType::typeDouble));
  LObject *half = new LDoubleObj(vm().m_pDoubleClass, 0.5);
  // SetElementAs gives back what the name held before. That result overwrites half and is
  // released, so half no longer names the stored constant afterwards.
  LObject::ReleaseRef(&(half = reals->SetElementAs(U"HALF", half)));
  LValue value;
  value.m_type = LType(LType::typeDouble);
  value.SetDouble(0.5);
  EXPECT_TRUE(reals->IsEnumerativeValue(value));
  EXPECT_FALSE(reals->IsEnumerativeValue(Int(0)));  // the kinds differ

  LEnumerativeClass *texts = Make(LType(LType::typeString));
  LObject *red = new LStringObj(vm().m_pStringClass, U"Red");
  LObject::ReleaseRef(&(red = texts->SetElementAs(U"RED", red)));
  // This is a second object with the text of the stored one, so a match proves that texts are
  // compared and not addresses. The lower-case one shows that case counts.
  LObjPtr same = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"Red"));
  LObjPtr lower = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"red"));
  EXPECT_TRUE(texts->IsEnumerativeValue(LValue(LType(LType::typeObject, 0, vm().m_pStringClass), same.Get())));
  EXPECT_FALSE(texts->IsEnumerativeValue(LValue(LType(LType::typeObject, 0, vm().m_pStringClass), lower.Get())));
}

}  // namespace
