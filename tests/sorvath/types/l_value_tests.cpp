/*
 * Checks how a value converts by the kind in its type, how expression values are made for
 * constants, and how forms built on other values decide whether they are constant, addressable or
 * reference-counted. A value's bits mean nothing without its type, so the tests set the type
 * before storing a number. Composite values share their operands by shared_ptr, so their answers
 * follow later changes to an operand. The last test follows an object's reference count from
 * creation to release.
 */
#include "sorvath/types/l_expr_value.h"

#include <gtest/gtest.h>

#include "sorvath/types/l_local_var.h"

namespace {

using Sorvath::LExprValue;
using Sorvath::LType;
using Sorvath::LValue;

std::string Utf8Of(const Sorvath::LString &s) {
  std::string out;
  s.ToUtf8(out);
  return out;
}

TEST(SorvathValue, ConversionsByKind) {
  LValue d;
  d.m_type = LType(LType::typeDouble);
  d.SetDouble(2.0);
  EXPECT_EQ(Utf8Of(d.ToString(nullptr)), "2.");
  d.SetDouble(-2.7);
  // The fraction is cut towards zero; rounding down would give -3.
  EXPECT_EQ(d.AsInteger(0), -2);
  d.SetDouble(1e300);
  EXPECT_EQ(d.AsInteger(42), 42);  // beyond the 64-bit range: the default, not undefined
  LValue l;
  l.m_type = LType(LType::typeInt64);
  l.SetInt(-5);
  EXPECT_EQ(Utf8Of(l.ToString(nullptr)), "-5");
  EXPECT_DOUBLE_EQ(l.AsDouble(0), -5.0);
  LValue b;
  b.m_type = LType(LType::typeBoolean);
  b.m_value = 0x100;  // only the low byte counts
  EXPECT_EQ(b.AsInteger(7), 0);
  EXPECT_DOUBLE_EQ(b.AsDouble(7), 0.0);
  // A boolean refuses an integer and must keep its old bits, which is why 0x100 is still there.
  EXPECT_FALSE(b.SetInteger(1));
  EXPECT_EQ(b.m_value, 0x100u);
  LValue f;
  f.m_type = LType(LType::typeFloat);
  // The number is converted to the float's own form, not stored as integer bits, so reading it
  // back as a double gives 3.0.
  EXPECT_TRUE(f.SetInteger(3));
  EXPECT_DOUBLE_EQ(f.GetDouble(), 3.0);
  LValue empty;
  EXPECT_EQ(Utf8Of(empty.ToString(nullptr)), "");
  EXPECT_EQ(Utf8Of(empty.ToString(U"null")), "null");
  // With no number to convert, the caller's default comes back.
  EXPECT_EQ(empty.AsInteger(9), 9);
}

TEST(SorvathValue, MakeIntegerTakesTheSmallestKind) {
  struct Row {
    int64_t v;
    int32_t kind;
  } rows[] = {{-1, 1},     {255, 2},         {256, 4},           {-129, 3},
              {65536, 6},  {4294967296, 7},  {-2147483649ll, 7}, {0, 2},
              {-128, 1},   {-32769, 5},      {0xFFFFFFFFll, 6},  {INT64_MIN, 7},
              {INT32_MIN, 5}, {-32768, 3}};
  for (const Row &row : rows) {
    auto value = LExprValue::MakeInteger(row.v);
    EXPECT_EQ(value->m_type.m_type, row.kind) << row.v;
    EXPECT_EQ(value->GetInt(), row.v);
    EXPECT_TRUE(value->IsConstExpr());
  }
  EXPECT_EQ(LExprValue::MakeFloat(1.5)->m_type.m_type, LType::typeFloat);
  auto null = LExprValue::MakeObject(nullptr);
  EXPECT_EQ(null->m_type.m_type, LType::typeObject);
  EXPECT_EQ(null->m_type.m_pClass, nullptr);
  EXPECT_TRUE(null->m_bConstExpr);
}

TEST(SorvathValue, FormsDecideConstantsAndPlaces) {
  auto member = std::make_shared<LExprValue>();
  member->m_bConstExpr = true;
  auto nonConst = std::make_shared<LExprValue>();
  // The member's own constant flag is not enough: one operand that is not constant, in either
  // position, makes the whole expression not constant.
  member->SetMemberOf(LExprValue::MakeInteger(1), nonConst);
  EXPECT_FALSE(member->IsConstExpr());
  member->SetMemberOf(nonConst, LExprValue::MakeInteger(8));
  EXPECT_FALSE(member->IsConstExpr());
  member->SetMemberOf(LExprValue::MakeInteger(1), LExprValue::MakeInteger(8));
  EXPECT_TRUE(member->IsConstExpr());
  EXPECT_FALSE(member->IsAddressable());

  auto local = std::make_shared<Sorvath::LLocalVar>(LType(LType::typeInt32));
  EXPECT_TRUE(local->IsAddressable());
  // Copying into an LExprValue keeps just the base part of the local, so the copy no longer stands
  // for a place in the frame. A member of the local itself, below, does.
  LExprValue copy(*local);
  EXPECT_FALSE(copy.IsAddressable());
  auto ofLocal = std::make_shared<LExprValue>();
  ofLocal->SetMemberOf(local, LExprValue::MakeInteger(0));
  EXPECT_TRUE(ofLocal->IsAddressable());

  // A structure member reached through a fetch_addr pointer holds no reference.
  auto raw = std::make_shared<LExprValue>();
  raw->m_type = LType(LType::typePointer, LType::modFetchAddr);
  auto field = std::make_shared<LExprValue>();
  field->m_type = LType(LType::typeString);
  field->SetPointerElement(raw, LExprValue::MakeInteger(4));
  EXPECT_FALSE(field->IsCountedObject());
  // The field looks at its pointer's modifiers when asked, so clearing them here changes its
  // answer without setting the element again.
  raw->m_type.m_accMod = 0;
  EXPECT_TRUE(field->IsCountedObject());
  EXPECT_FALSE(LExprValue::MakeInteger(1)->IsCountedObject());
}

class CountingObject : public Sorvath::LObject {
 public:
  // The counter lives outside the object, so it can still be read after the object is gone.
  explicit CountingObject(int *released) : m_pReleased(released) {}
  void OnRelease() noexcept override { ++*m_pReleased; }
  int *m_pReleased;
};

TEST(SorvathValue, ObjectConstantsHoldOneReference) {
  int released = 0;
  {
    Sorvath::LObjPtr object = Sorvath::LObjPtr::Adopt(new CountingObject(&released));
    auto value = LExprValue::MakeObject(object.Get());
    // Adopt takes over the reference the new object starts with, and the constant adds its own,
    // making 2.
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(value->m_value, reinterpret_cast<uintptr_t>(object.Get()));
    LValue clone = value->Clone();
    // The clone holds a different object, so the first one's count stays at 2.
    EXPECT_NE(clone.m_pObject.Get(), object.Get());
    EXPECT_EQ(object->GetRefCount(), 2);
  }
  // Leaving the block drops both references, and the release must run exactly once.
  EXPECT_EQ(released, 1);
}

}  // namespace
